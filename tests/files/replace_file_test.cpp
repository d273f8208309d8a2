// Saving a file under its name: the name holds the old file or the whole new
// one, an existing file is replaced only when asked, and no failure or signal
// leaves a temporary file. The program's save (tests/toolpath/save_test.cpp)
// covers the same routine through the generation run.
#include "files/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using Scratch = testing_support::ScratchFolder;

void Write(const std::string& path, const std::string& bytes) {
  testing_support::WriteBytes(path, bytes);
}

std::string Read(const std::string& path) { return testing_support::ReadBytes(path); }

int Fail(int error) {
  errno = error;
  return -1;
}

bool IsFolder(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// The two ways of saving: an unnamed file, or a named temporary file where the
// file system has no unnamed files.
enum class Via { Unnamed, Named };

const char* WayName(Via via) {
  return via == Via::Unnamed ? "unnamed file" : "named temporary file";
}

bool UnnamedFilesWork(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The calls the way `via` takes; false when this system cannot go that way.
bool CallsVia(Via via, const Scratch& folder, files::SaveCalls& calls) {
  calls = files::SaveCalls::System();
  if (via == Via::Unnamed) return UnnamedFilesWork(folder.path());
  calls.openUnnamed = [](const char*) { return Fail(EOPNOTSUPP); };
  return true;
}

// What stands at the target name before the save.
enum class Before {
  Nothing,
  File,          // "out" holding "old"
  Link,          // "out" a symbolic link to "elsewhere", which holds "old"
  DanglingLink,  // "out" a symbolic link to "elsewhere", which does not exist
};

TEST(SaveFile, NameHoldsTheOldFileOrTheWholeNewOne) {
  using files::Existing;
  struct Case {
    const char* name;
    Existing existing;
    Before before;
    std::function<void(files::SaveCalls&)> inject;
    const char* message;  // "" for a save; "Cannot create file" for that message
    const char* reason;
    std::vector<std::string> entries;  // afterwards
    const char* content;               // of "out" afterwards; nullptr: not a file
  };
  const Case cases[] = {
      {"new file, never replace",
       Existing::Refuse,
       Before::Nothing,
       nullptr,
       "",
       "",
       {"out"},
       "new"},
      {"new file, replace", Existing::Replace, Before::Nothing, nullptr, "", "", {"out"}, "new"},
      {"existing file replaced", Existing::Replace, Before::File, nullptr, "", "", {"out"}, "new"},
      {"existing file never replaced",
       Existing::Refuse,
       Before::File,
       nullptr,
       "Cannot create file",
       "File exists",
       {"out"},
       "old"},
      {"link at the target is replaced, not followed",
       Existing::Replace,
       Before::Link,
       nullptr,
       "",
       "",
       {"elsewhere", "out"},
       "new"},
      {"link at the target counts as taken",
       Existing::Refuse,
       Before::Link,
       nullptr,
       "Cannot create file",
       "File exists",
       {"elsewhere", "out"},
       "old"},
      {"link that leads nowhere counts as taken",
       Existing::Refuse,
       Before::DanglingLink,
       nullptr,
       "Cannot create file",
       "File exists",
       {"out"},
       nullptr},
      {"disk full while writing",
       Existing::Replace,
       Before::File,
       [](files::SaveCalls& c) {
         c.write = [](int, const void*, std::size_t) -> ssize_t { return Fail(ENOSPC); };
       },
       "No space left on device",
       "",
       {"out"},
       "old"},
      {"write error reported at sync",
       Existing::Replace,
       Before::File,
       [](files::SaveCalls& c) { c.fsync = [](int) { return Fail(EIO); }; },
       "Input/output error",
       "",
       {"out"},
       "old"},
      {"rename refused",
       Existing::Replace,
       Before::File,
       [](files::SaveCalls& c) {
         c.rename = [](const char*, const char*) { return Fail(EACCES); };
       },
       "Cannot create file",
       "Permission denied",
       {"out"},
       "old"},
      {"final no-replace step refused",
       Existing::Refuse,
       Before::Nothing,
       [](files::SaveCalls& c) {
         c.linkUnnamed = [](int, const char*) { return Fail(EPERM); };
         c.renameNoReplace = [](const char*, const char*) { return Fail(EPERM); };
       },
       "Cannot create file",
       "Operation not permitted",
       {},
       nullptr},
      {"folder that cannot be synced: saved all the same",
       Existing::Replace,
       Before::File,
       [](files::SaveCalls& c) {
         c.fsync = [](int fd) { return IsFolder(fd) ? Fail(EINVAL) : ::fsync(fd); };
       },
       "",
       "",
       {"out"},
       "new"},
  };
  for (const Case& c : cases) {
    for (const Via via : {Via::Unnamed, Via::Named}) {
      SCOPED_TRACE(std::string(c.name) + ", " + WayName(via));
      Scratch folder;
      files::SaveCalls calls;
      if (!CallsVia(via, folder, calls)) continue;
      if (c.inject) c.inject(calls);
      const std::string target = folder / "out";
      if (c.before == Before::File) Write(target, "old");
      if (c.before == Before::Link) Write(folder / "elsewhere", "old");
      if (c.before == Before::Link || c.before == Before::DanglingLink) {
        fs::create_symlink("elsewhere", target);
      }

      const std::optional<files::Failure> failure =
          files::SaveFile(target, "new", c.existing, nullptr, calls);

      if (*c.message == '\0') {
        EXPECT_FALSE(failure) << failure->message << ": " << failure->reason;
      } else {
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message, c.message == std::string("Cannot create file")
                                        ? "Cannot create file " + target
                                        : std::string(c.message));
        EXPECT_EQ(failure->reason, c.reason);
      }
      EXPECT_EQ(folder.Entries(), c.entries);
      if (c.content != nullptr) {
        EXPECT_EQ(Read(target), c.content);
      }
      if (c.before == Before::Link) {
        EXPECT_EQ(Read(folder / "elsewhere"), "old");
        EXPECT_EQ(fs::is_symlink(target), c.existing == Existing::Refuse);
      }
    }
  }
}

TEST(SaveFile, ReadOnlyFolderTakesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  for (const files::Existing existing : {files::Existing::Refuse, files::Existing::Replace}) {
    SCOPED_TRACE(existing == files::Existing::Refuse ? "never replace" : "replace");
    Scratch folder;
    Write(folder / "out", "old");
    fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const std::optional<files::Failure> failure = files::SaveFile(folder / "out", "new", existing);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "Cannot create file " + folder / "out");
    EXPECT_EQ(failure->reason, "Permission denied");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out"});
    EXPECT_EQ(Read(folder / "out"), "old");
  }
}

TEST(SaveFile, ReplacementTakesTheOldFilesMode) {
  Scratch folder;
  const std::string target = folder / "out";
  Write(target, "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  struct stat old {};
  ASSERT_EQ(::stat(target.c_str(), &old), 0);
  const mode_t previous = ::umask(077);
  const std::optional<files::Failure> failure =
      files::SaveFile(target, "new", files::Existing::Replace, &old);
  ::umask(previous);
  EXPECT_FALSE(failure);
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A signal that ends the process while a temporary file has a name removes
// it first, and still ends the process by that signal; the old file stays.
// The signal is raised from inside the step, so nothing depends on timing.
TEST(SaveFileDeathTest, SignalDuringTheSaveLeavesNoTemporaryFile) {
  struct Case {
    const char* name;
    Via via;
    std::function<void(files::SaveCalls&, int signal)> inject;
  };
  const Case cases[] = {
      {"while writing the named temporary file", Via::Named,
       [](files::SaveCalls& c, int signal) {
         c.write = [signal](int, const void*, std::size_t) -> ssize_t {
           ::raise(signal);
           return Fail(EIO);
         };
       }},
      {"just before the renamed unnamed file takes the name", Via::Unnamed,
       [](files::SaveCalls& c, int signal) {
         c.rename = [signal](const char*, const char*) {
           ::raise(signal);
           return Fail(EIO);
         };
       }},
  };
  for (const Case& c : cases) {
    for (const int signal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(c.name) + ", " + strsignal(signal));
      Scratch folder;
      files::SaveCalls calls;
      if (!CallsVia(c.via, folder, calls)) continue;
      c.inject(calls, signal);
      const std::string target = folder / "out";
      Write(target, "old");
      EXPECT_EXIT(
          {
            (void)files::SaveFile(target, "new", files::Existing::Replace, nullptr, calls);
            _exit(4);  // the signal did not end the process
          },
          testing::KilledBySignal(signal), "");
      EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out"});
      EXPECT_EQ(Read(target), "old");
    }
  }
}

}  // namespace

// Saving: the program reaches its name complete or not at all, an existing
// file is never replaced, and failures carry the right message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "tests/toolpath/test_support.h"
#include "toolpath/generate.h"
#include "toolpath/internal/output_file.h"

namespace {

using namespace testing_support;

const std::vector<std::string> kFailedSaveStatuses{"Checking image brightness values",
                                                   "Writing toolpath", "Saving File"};

toolpath::RunResult GenerateWith(const std::string& outputName, const toolpath::SaveCalls& calls,
                                 RecordingObserver& observer) {
  params::Job texts = WorkedExampleTexts();
  texts.outputName = outputName;
  return toolpath::Generate(texts, WorkedExamplePicture(), observer, calls);
}

int Fail(int error) {
  errno = error;
  return -1;
}

TEST(SaveProgram, FailureLeavesNothingAtTheName) {
  struct Case {
    const char* name;
    std::string output;  // relative to the scratch folder
    std::function<void(toolpath::SaveCalls&, const std::string& output)> inject;
    const char* error;  // "" for "Cannot create file <output>"
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"folder does not exist", "no-such-folder/out.nc", nullptr, "", {}},
      {"folder is a regular file", "plain-file/out.nc", nullptr, "", {"plain-file"}},
      {"name ends in a slash", "out/", nullptr, "", {}},
      {"disk full while writing",
       "out.nc",
       [](toolpath::SaveCalls& c, const std::string&) {
         c.write = [](int, const void*, std::size_t) -> ssize_t { return Fail(ENOSPC); };
       },
       "No space left on device",
       {}},
      {"write error reported at sync",
       "out.nc",
       [](toolpath::SaveCalls& c, const std::string&) { c.fsync = [](int) { return Fail(EIO); }; },
       "Input/output error",
       {}},
      {"name taken just before the move",
       "out.nc",
       [](toolpath::SaveCalls& c, const std::string& output) {
         c.renameNoReplace = [output, real = c.renameNoReplace](const char* from, const char* to) {
           WriteBytes(output, "keep");
           return real(from, to);
         };
       },
       "",
       {"out.nc"}},
      {"name taken, file system without no-replace rename",
       "out.nc",
       [](toolpath::SaveCalls& c, const std::string& output) {
         c.renameNoReplace = [output](const char*, const char*) {
           WriteBytes(output, "keep");
           return Fail(EINVAL);
         };
       },
       "",
       {"out.nc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    if (c.output.starts_with("plain-file/")) WriteBytes(folder / "plain-file", "keep");
    const std::string output = folder / c.output;
    toolpath::SaveCalls calls = toolpath::SaveCalls::System();
    if (c.inject) c.inject(calls, output);
    RecordingObserver observer;

    const toolpath::RunResult result = GenerateWith(output, calls, observer);

    EXPECT_EQ(result.outcome, toolpath::Outcome::SaveFailed);
    EXPECT_EQ(result.lineCount, 0);
    EXPECT_EQ(result.error, *c.error ? std::string(c.error) : "Cannot create file " + output);
    EXPECT_EQ(observer.statuses, kFailedSaveStatuses);
    EXPECT_TRUE(observer.messages.empty());
    // No temporary file is left, and a file that took the name is untouched.
    EXPECT_EQ(folder.Entries(), c.entries);
    for (const std::string& name : c.entries) EXPECT_EQ(ReadBytes(folder / name), "keep");
  }
}

TEST(SaveProgram, ReadOnlyFolderCannotTakeTheFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  ScratchFolder folder;
  std::filesystem::permissions(
      folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  RecordingObserver observer;
  const std::string output = folder / "out.nc";
  const toolpath::RunResult result = GenerateWith(output, toolpath::SaveCalls::System(), observer);
  EXPECT_EQ(result.outcome, toolpath::Outcome::SaveFailed);
  EXPECT_EQ(result.error, "Cannot create file " + output);
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(SaveProgram, CompleteFileArrivesWhateverTheSystemCallsDo) {
  struct Case {
    const char* name;
    std::function<void(toolpath::SaveCalls&)> inject;
  };
  const Case cases[] = {
      {"plain system calls", nullptr},
      {"short writes and an interrupted one",
       [](toolpath::SaveCalls& c) {
         c.write = [calls = 0](int fd, const void* data, std::size_t size) mutable -> ssize_t {
           if (++calls == 2) return Fail(EINTR);
           return ::write(fd, data, std::min<std::size_t>(size, 7));
         };
       }},
      {"file system without no-replace rename: hard link",
       [](toolpath::SaveCalls& c) {
         c.renameNoReplace = [](const char*, const char*) { return Fail(EINVAL); };
       }},
  };
  const std::string golden = ReadBytes(GoldenPath("worked_example"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    toolpath::SaveCalls calls = toolpath::SaveCalls::System();
    if (c.inject) c.inject(calls);
    RecordingObserver observer;
    const toolpath::RunResult result = GenerateWith(folder / "out.nc", calls, observer);
    EXPECT_EQ(result.outcome, toolpath::Outcome::Saved);
    EXPECT_EQ(result.lineCount, 41);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.nc"});
    EXPECT_EQ(ReadBytes(folder / "out.nc"), golden);
  }
}

TEST(SaveProgram, PermissionsFollowTheUmask) {
  struct Case {
    mode_t umask;
    std::filesystem::perms perms;
  };
  using P = std::filesystem::perms;
  const Case cases[] = {
      {022, P::owner_read | P::owner_write | P::group_read | P::others_read},
      {077, P::owner_read | P::owner_write},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.umask);
    ScratchFolder folder;
    const mode_t previous = ::umask(c.umask);
    RecordingObserver observer;
    const toolpath::RunResult result =
        GenerateWith(folder / "out.nc", toolpath::SaveCalls::System(), observer);
    ::umask(previous);
    ASSERT_EQ(result.outcome, toolpath::Outcome::Saved);
    EXPECT_EQ(std::filesystem::status(folder / "out.nc").permissions(), c.perms);
  }
}

}  // namespace

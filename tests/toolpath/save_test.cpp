// Saving: the program reaches its name complete or not at all, an existing
// file is never replaced, and failures carry the right message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/toolpath/test_support.h"
#include "toolpath/generate.h"
#include "toolpath/internal/output_file.h"

namespace {

using namespace testing_support;

// The statuses the observer records on every failed save in this file: the run gets as far as
// saving before it fails, and no status follows the failure.
const std::vector<std::string> kFailedSaveStatuses{"Checking image brightness values",
                                                   "Writing toolpath", "Saving File"};

// Runs the worked example with only the output name changed. Existing defaults to Refuse, so a
// file already at the name is an error unless a test passes Replace.
toolpath::RunResult GenerateWith(
    const std::string& outputName, const toolpath::SaveCalls& calls, RecordingObserver& observer,
    toolpath::ExistingOutput existing = toolpath::ExistingOutput::Refuse) {
  params::Job texts = WorkedExampleTexts();
  texts.outputName = outputName;
  return toolpath::Generate(texts, WorkedExamplePicture(), observer, calls, existing);
}

// Gives a replaced call the failing shape of a POSIX call: errno set, then -1. The lambdas that
// declare ssize_t take this int through conversion.
int Fail(int error) {
  errno = error;
  return -1;
}

// The two ways of saving: an unnamed file, or a named temporary file where the
// file system has no unnamed files.
enum class Via { Unnamed, Named };
const Via kBothWays[] = {Via::Unnamed, Via::Named};

const char* WayName(Via via) {
  return via == Via::Unnamed ? "unnamed file" : "named temporary file";
}

// Whether the system's temporary folder, where the scratch folders are, can
// hold unnamed files.
bool UnnamedFilesWorkHere() {
  // The static makes the probe run once, on the first call. It probes a fresh scratch folder, so
  // its answer holds for the scratch folders of every later test in the process.
  static const bool work = UnnamedFilesWork(ScratchFolder().path().string());
  return work;
}

// The calls of the save the way `via` takes; false when this system cannot go
// that way.
bool CallsVia(Via via, toolpath::SaveCalls& calls) {
  // Starting again from the real calls each time keeps one case's injected calls from leaking into
  // the next.
  calls = toolpath::SaveCalls::System();
  if (via == Via::Unnamed) return UnnamedFilesWorkHere();
  // Refusing unnamed files with EOPNOTSUPP sends the save down the named-temporary-file path, as
  // on a file system that has no unnamed files.
  calls.openUnnamed = [](const char*) { return Fail(EOPNOTSUPP); };
  return true;
}

TEST(SaveProgram, FailureLeavesNothingAtTheName) {
  struct Case {
    const char* name;
    std::string output;  // relative to the scratch folder
    std::function<void(toolpath::SaveCalls&, const std::string& output)> inject;
    // Checked with *c.error, so an empty string selects the composed message with the absolute
    // output path.
    const char* error;   // "" for "Cannot create file <output>"
    const char* reason;  // the system's, beside "Cannot create file"
    std::vector<std::string> entries;
    // Cases that replace linkUnnamed or renameNoReplace name their one way, because only that way
    // makes the call.
    std::vector<Via> ways{Via::Unnamed, Via::Named};
  };
  const Case cases[] = {
      {"folder does not exist",
       "no-such-folder/out.nc",
       nullptr,
       "",
       "No such file or directory",
       {}},
      {"folder is a regular file",
       "plain-file/out.nc",
       nullptr,
       "",
       "Not a directory",
       {"plain-file"}},
      {"name ends in a slash", "out/", nullptr, "", "Is a directory", {}},
      {"disk full while writing",
       "out.nc",
       [](toolpath::SaveCalls& c, const std::string&) {
         // Every write fails, so the program never has a single byte written.
         c.write = [](int, const void*, std::size_t) -> ssize_t { return Fail(ENOSPC); };
       },
       "No space left on device",
       "",
       {}},
      {"disk full after the first bytes",
       "out.nc",
       [](toolpath::SaveCalls& c, const std::string&) {
         // The first call writes at most 100 bytes and later calls fail. A partial file therefore
         // exists when ENOSPC arrives, and the test checks that it is removed too.
         c.write = [calls = 0](int fd, const void* data, std::size_t size) mutable -> ssize_t {
           if (++calls > 1) return Fail(ENOSPC);
           return ::write(fd, data, std::min<std::size_t>(size, 100));
         };
       },
       "No space left on device",
       "",
       {}},
      {"write error reported at sync",
       "out.nc",
       [](toolpath::SaveCalls& c, const std::string&) { c.fsync = [](int) { return Fail(EIO); }; },
       "Input/output error",
       "",
       {}},
      {"name taken just before the final link",
       "out.nc",
       [](toolpath::SaveCalls& c, const std::string& output) {
         // Wraps the real link. It plants "keep" at the output just before linking, so the link
         // finds the name taken; the expected EEXIST and the untouched "keep" show the save never
         // replaces.
         c.linkUnnamed = [output, real = c.linkUnnamed](int fd, const char* to) {
           WriteBytes(output, "keep");
           return real(fd, to);
         };
       },
       "",
       "File exists",
       {"out.nc"},
       {Via::Unnamed}},
      {"final link refused",
       "out.nc",
       [](toolpath::SaveCalls& c, const std::string&) {
         c.linkUnnamed = [](int, const char*) { return Fail(EPERM); };
       },
       "",
       "Operation not permitted",
       {},
       {Via::Unnamed}},
      {"name taken just before the move",
       "out.nc",
       [](toolpath::SaveCalls& c, const std::string& output) {
         // The same race for the named way: the file appears just before the real no-replace
         // rename runs.
         c.renameNoReplace = [output, real = c.renameNoReplace](const char* from, const char* to) {
           WriteBytes(output, "keep");
           return real(from, to);
         };
       },
       "",
       "File exists",
       {"out.nc"},
       {Via::Named}},
      {"name taken, file system without no-replace rename",
       "out.nc",
       [](toolpath::SaveCalls& c, const std::string& output) {
         // EINVAL is what this call gives on a file system without no-replace rename, as the case
         // name has it. The save must then fall back and still find the planted file and report
         // EEXIST.
         c.renameNoReplace = [output](const char*, const char*) {
           WriteBytes(output, "keep");
           return Fail(EINVAL);
         };
       },
       "",
       "File exists",
       {"out.nc"},
       {Via::Named}},
  };
  for (const Case& c : cases) {
    for (const Via via : c.ways) {
      SCOPED_TRACE(std::string(c.name) + ", " + WayName(via));
      toolpath::SaveCalls calls;
      // Unnamed is skipped where the system lacks unnamed files; UnnamedFileStaysOutOfSight skips
      // with the reason.
      if (!CallsVia(via, calls)) continue;  // reported by UnnamedFileStaysOutOfSight
      ScratchFolder folder;
      // Only the "folder is a regular file" case needs this. The regular file sits where the
      // output expects a folder, giving ENOTDIR.
      if (c.output.starts_with("plain-file/")) WriteBytes(folder / "plain-file", "keep");
      const std::string output = folder / c.output;
      // The injection gets the absolute output so planting lambdas write at the real name, not
      // relative to the working directory.
      if (c.inject) c.inject(calls, output);
      RecordingObserver observer;

      const toolpath::RunResult result = GenerateWith(output, calls, observer);

      EXPECT_EQ(result.outcome, toolpath::Outcome::SaveFailed);
      // A failed save reports no lines even though the program was generated.
      EXPECT_EQ(result.lineCount, 0);
      EXPECT_EQ(result.error, *c.error ? std::string(c.error) : "Cannot create file " + output);
      EXPECT_EQ(result.reason, c.reason);
      EXPECT_EQ(observer.statuses, kFailedSaveStatuses);
      EXPECT_TRUE(observer.messages.empty());
      // No temporary file is left, and a file that took the name is untouched.
      EXPECT_EQ(folder.Entries(), c.entries);
      // Entries must match exactly: no leftover temporary file, and a planted file still holds
      // "keep".
      for (const std::string& name : c.entries) EXPECT_EQ(ReadBytes(folder / name), "keep");
    }
  }
}

// The file system of the output's folder as statvfs would describe it.
struct FileSystem {
  std::uint64_t blocks;     // f_blocks
  // The shortfall arithmetic uses this count, not f_bfree.
  std::uint64_t available;  // f_bavail: blocks a user who is not root may fill
  std::uint64_t blockSize;  // f_frsize
};

// Shortfall free is available times f_frsize, compared with the 1072 bytes needed. "nearly full"
// gives 1×1000 = 1000 < 1072, "full" 0×4096 = 0, and "one byte short" 1071×1 = 1071. "just enough"
// gives 1072 and saves. UINT64_MAX×4096 does not fit in 64 bits; the save must go ahead rather
// than wrap to a small number. Zero blocks means no size is known, and so does a failing statvfs;
// both save.
TEST(SaveProgram, ProgramThatCannotFitFailsBeforeWriting) {
  // The worked example's program is 1072 bytes long.
  struct Case {
    const char* name;
    std::optional<FileSystem> fileSystem;               // nothing: statvfs fails
    // When set, the exact needed and free bytes the result must carry.
    std::optional<toolpath::SpaceShortfall> shortfall;  // nothing: the save goes ahead
  };
  const Case cases[] = {
      {"nearly full", FileSystem{1000000, 1, 1000}, toolpath::SpaceShortfall{1072, 1000}},
      {"full", FileSystem{1000000, 0, 4096}, toolpath::SpaceShortfall{1072, 0}},
      {"one byte short", FileSystem{1000000, 1071, 1}, toolpath::SpaceShortfall{1072, 1071}},
      {"just enough", FileSystem{1000000, 1072, 1}, std::nullopt},
      {"free space beyond 64 bits", FileSystem{UINT64_MAX, UINT64_MAX, 4096}, std::nullopt},
      {"file system that tells no size", FileSystem{0, 0, 4096}, std::nullopt},
      {"statvfs fails: space unknown", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    for (const Via via : kBothWays) {
      SCOPED_TRACE(std::string(c.name) + ", " + WayName(via));
      toolpath::SaveCalls calls;
      if (!CallsVia(via, calls)) continue;
      ScratchFolder folder;
      std::vector<std::string> asked;
      // Records every path asked about, and fails with ENOSYS for the case with no file system.
      calls.statvfs = [&c, &asked](const char* path, struct statvfs* info) {
        asked.emplace_back(path);
        if (!c.fileSystem) return Fail(ENOSYS);
        *info = {};
        // f_bsize is held at 4096 while f_frsize varies. In "nearly full", using f_bsize would
        // give 4096 ≥ 1072 and no shortfall, so the expected 1000 shows f_frsize is used.
        info->f_bsize = 4096;
        info->f_frsize = c.fileSystem->blockSize;
        info->f_blocks = c.fileSystem->blocks;
        // f_bfree always equals the whole disk. A check using it would never report a shortfall,
        // so the expected shortfalls show that f_bavail is used.
        info->f_bfree = c.fileSystem->blocks;
        info->f_bavail = c.fileSystem->available;
        return 0;
      };
      int writes = 0;
      // Counts writes, to prove the shortfall is found before any byte goes out.
      calls.write = [&writes](int fd, const void* data, std::size_t size) {
        ++writes;
        return ::write(fd, data, size);
      };
      RecordingObserver observer;

      const toolpath::RunResult result = GenerateWith(folder / "out.nc", calls, observer);

      // Exactly one query, made on the output's folder with a trailing slash, not on the output
      // name.
      EXPECT_EQ(asked, std::vector<std::string>{folder.path().string() + "/"});
      if (c.shortfall) {
        // Exactly what a full disk while writing gives, before any byte.
        EXPECT_EQ(result.outcome, toolpath::Outcome::SaveFailed);
        // The same message a write failing with ENOSPC gives, so callers cannot tell the two apart
        // except by shortfall.
        EXPECT_EQ(result.error, "No space left on device");
        ASSERT_TRUE(result.shortfall);
        EXPECT_EQ(result.shortfall->needed, c.shortfall->needed);
        EXPECT_EQ(result.shortfall->free, c.shortfall->free);
        EXPECT_EQ(observer.statuses, kFailedSaveStatuses);
        EXPECT_EQ(writes, 0);
        EXPECT_TRUE(folder.Entries().empty());
      } else {
        EXPECT_EQ(result.outcome, toolpath::Outcome::Saved);
        EXPECT_FALSE(result.shortfall);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.nc"});
      }
    }
  }
}

TEST(SaveProgram, ReadOnlyFolderCannotTakeTheFile) {
  // Root ignores the missing write bit, so the create would succeed and the test would prove
  // nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  ScratchFolder folder;
  // No owner write bit, so nothing can be created in the folder and the failure is EACCES.
  std::filesystem::permissions(
      folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  RecordingObserver observer;
  const std::string output = folder / "out.nc";
  const toolpath::RunResult result = GenerateWith(output, toolpath::SaveCalls::System(), observer);
  EXPECT_EQ(result.outcome, toolpath::Outcome::SaveFailed);
  EXPECT_EQ(result.error, "Cannot create file " + output);
  EXPECT_EQ(result.reason, "Permission denied");
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(SaveProgram, CompleteFileArrivesWhateverTheSystemCallsDo) {
  struct Case {
    const char* name;
    std::function<void(toolpath::SaveCalls&)> inject;
    std::vector<Via> ways{Via::Unnamed, Via::Named};
  };
  const Case cases[] = {
      {"plain system calls", nullptr},
      {"short writes and an interrupted one",
       [](toolpath::SaveCalls& c) {
         // The second call fails with EINTR and all others write at most 7 bytes. The file still
         // has to equal the golden file, so the save must continue after short writes and retry
         // interrupted ones.
         c.write = [calls = 0](int fd, const void* data, std::size_t size) mutable -> ssize_t {
           if (++calls == 2) return Fail(EINTR);
           return ::write(fd, data, std::min<std::size_t>(size, 7));
         };
       }},
      {"file system without no-replace rename: hard link",
       [](toolpath::SaveCalls& c) {
         // Forces the fallback for file systems without no-replace rename; a hard link must still
         // deliver the whole file.
         c.renameNoReplace = [](const char*, const char*) { return Fail(EINVAL); };
       },
       {Via::Named}},
  };
  const std::string golden = ReadBytes(GoldenPath("worked_example"));
  for (const Case& c : cases) {
    for (const Via via : c.ways) {
      SCOPED_TRACE(std::string(c.name) + ", " + WayName(via));
      toolpath::SaveCalls calls;
      if (!CallsVia(via, calls)) continue;
      ScratchFolder folder;
      if (c.inject) c.inject(calls);
      RecordingObserver observer;
      const toolpath::RunResult result = GenerateWith(folder / "out.nc", calls, observer);
      EXPECT_EQ(result.outcome, toolpath::Outcome::Saved);
      // The worked example's program has 41 lines.
      EXPECT_EQ(result.lineCount, 41);
      EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.nc"});
      EXPECT_EQ(ReadBytes(folder / "out.nc"), golden);
    }
  }
}

TEST(SaveProgram, UnnamedFileStaysOutOfSight) {
  if (!UnnamedFilesWorkHere()) {
    GTEST_SKIP() << "the temporary folder's file system has no unnamed files; only the named "
                    "temporary file is tested";
  }
  for (const Via via : kBothWays) {
    SCOPED_TRACE(WayName(via));
    ScratchFolder folder;
    toolpath::SaveCalls calls;
    ASSERT_TRUE(CallsVia(via, calls));
    // What the folder holds while the program is being written.
    std::vector<std::string> seen;
    // Takes the folder's listing at the first write that finds something to list. For the unnamed
    // way the folder stays empty, so seen stays empty.
    calls.write = [&seen, &folder](int fd, const void* data, std::size_t size) {
      if (seen.empty()) seen = folder.Entries();
      return ::write(fd, data, size);
    };
    RecordingObserver observer;
    const toolpath::RunResult result = GenerateWith(folder / "out.nc", calls, observer);
    ASSERT_EQ(result.outcome, toolpath::Outcome::Saved);
    if (via == Via::Unnamed) {
      EXPECT_TRUE(seen.empty());
    } else {
      ASSERT_EQ(seen.size(), 1u);
      // The named temporary file is hidden by the leading dot and built from the output name, as
      // ".out.nc.<something>.tmp".
      EXPECT_TRUE(seen[0].starts_with(".out.nc.") && seen[0].ends_with(".tmp")) << seen[0];
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.nc"});
  }
}

// A signal that ends the process while the named temporary file exists
// removes it first, and still ends the process by that signal. The child is
// forked, not run anew, so that it writes into this test's scratch folder.
TEST(SaveProgramDeathTest, SignalRemovesTheNamedTemporaryFile) {
  // Each of these signals must clean up the same way.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchFolder folder;
    const std::string output = folder / "out.nc";
    // The statement runs in a forked child. Its scratch folder is the parent's, which lets the
    // parent check the folder afterwards.
    EXPECT_EXIT(
        {
          toolpath::SaveCalls calls;
          CallsVia(Via::Named, calls);
          toolpath::SaveFailure failure;
          toolpath::OutputFile file = toolpath::OutputFile::Create(output, calls, failure);
          // Another exit code than the signal's shows a set-up that went wrong.
          if (!file.open() || file.Write("G0 Z1\r\n") || folder.Entries().size() != 1) _exit(3);
          ::raise(signal);
          _exit(4);
        },
        testing::KilledBySignal(signal), "");
    // The parent sees the temporary file gone after the child died by the signal.
    EXPECT_TRUE(folder.Entries().empty());
  }
}

TEST(SaveProgram, SignalDispositionsComeBackAndIgnoredOnesStayIgnored) {
  // Passing null as the new action reads the disposition without changing it.
  auto handlerOf = [](int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
  };
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previousHup {};
  // SIGHUP is set to ignored before the file opens; the previous action is kept to restore at the
  // end.
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &previousHup), 0);
  const auto termBefore = handlerOf(SIGTERM);
  {
    ScratchFolder folder;
    toolpath::SaveCalls calls;
    CallsVia(Via::Named, calls);
    toolpath::SaveFailure failure;
    toolpath::OutputFile file = toolpath::OutputFile::Create(folder / "out.nc", calls, failure);
    ASSERT_TRUE(file.open());
    // While the named temporary file is open, SIGTERM has a handler other than the one before.
    EXPECT_NE(handlerOf(SIGTERM), termBefore);
    // An ignored signal must not gain a handler, or a process meant to ignore hangups would be
    // stopped by one.
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
  }
  EXPECT_EQ(handlerOf(SIGTERM), termBefore);
  EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
  ::sigaction(SIGHUP, &previousHup, nullptr);
}

// Write-back is started for each whole 32 MiB stretch as soon as it is
// written, in order and never twice; what the file system cannot do is left
// to the final sync, and what fails is a failed write.
TEST(SaveProgram, WriteBackStartsForEachCompletedStretch) {
  constexpr off_t kStretch = toolpath::kWriteBackStretch;
  using Stretch = std::pair<off_t, off_t>;
  struct Case {
    const char* name;
    std::vector<std::size_t> writes;  // sizes given to Write, in order
    // ENOSYS should stop further calls silently; any other errno becomes the Write error.
    int failWith;                     // errno of every write-back call; 0: none fails
    std::vector<Stretch> started;     // the calls made
    const char* error;                // Write's last result; "" for none
  };
  const std::size_t mib = std::size_t{1} << 20;
  // Cumulative offsets: 31+2 = 33 MiB completes [0, 32 MiB) at the second write, and 33+31 = 64
  // completes the next. 65 MiB at once completes two stretches and leaves 1 MiB. With ENOSYS only
  // the first stretch is asked, though 162 MiB are written.
  const Case cases[] = {
      {"less than a stretch", {mib, 30 * mib}, 0, {}, ""},
      {"a stretch completed inside a write",
       {31 * mib, 2 * mib, 31 * mib},
       0,
       {{0, kStretch}, {kStretch, kStretch}},
       ""},
      {"one write of several stretches", {65 * mib}, 0, {{0, kStretch}, {kStretch, kStretch}}, ""},
      {"file system without write-back: asked once, no failure",
       {33 * mib, 64 * mib, 65 * mib},
       ENOSYS,
       {{0, kStretch}},
       ""},
      {"write-back fails", {33 * mib}, EIO, {{0, kStretch}}, "Input/output error"},
  };
  // The bytes go nowhere: only the offsets matter here.
  const std::string chunk(65 * mib, 'G');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    toolpath::SaveCalls calls = toolpath::SaveCalls::System();
    // Claims every byte written without writing, so offsets advance to 65 MiB without filling the
    // disk.
    calls.write = [](int, const void*, std::size_t size) { return static_cast<ssize_t>(size); };
    std::vector<Stretch> started;
    calls.startWriteBack = [&](int, off_t offset, off_t length) {
      started.emplace_back(offset, length);
      return c.failWith != 0 ? Fail(c.failWith) : 0;
    };
    toolpath::SaveFailure failure;
    toolpath::OutputFile file = toolpath::OutputFile::Create(folder / "out.nc", calls, failure);
    ASSERT_TRUE(file.open());
    std::error_code error;
    for (const std::size_t size : c.writes) {
      // Each write is a prefix of the same buffer, its size from the case.
      error = file.Write(std::string_view(chunk).substr(0, size));
      if (error) break;
    }
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(error ? error.message() : "", c.error);
  }
}

// With Replace, the output name holds the old file until the new program is
// complete and synced, and then the new one; a run that fails at any step
// leaves the old file as it was and no temporary file.
TEST(SaveProgram, ReplacingKeepsTheOldFileUntilTheNewOneIsComplete) {
  struct Case {
    const char* name;
    std::function<void(toolpath::SaveCalls&)> inject;
    const char* error;   // "" for a save; "Cannot create file" for that message
    const char* reason;  // the system's, beside "Cannot create file"
    std::vector<Via> ways{Via::Unnamed, Via::Named};
  };
  const Case cases[] = {
      {"replaced", nullptr, "", ""},
      {"temporary name taken by another file: another one is tried",
       [](toolpath::SaveCalls& c) {
         // The first link attempt finds the temporary name taken; the second goes to the real
         // call. Since the case expects a save, the save must try another name after EEXIST.
         c.linkUnnamed = [calls = 0, real = c.linkUnnamed](int fd, const char* to) mutable {
           return ++calls == 1 ? Fail(EEXIST) : real(fd, to);
         };
       },
       "",
       "",
       {Via::Unnamed}},
      {"disk full while writing",
       [](toolpath::SaveCalls& c) {
         c.write = [](int, const void*, std::size_t) -> ssize_t { return Fail(ENOSPC); };
       },
       "No space left on device", ""},
      {"write error reported at sync",
       [](toolpath::SaveCalls& c) { c.fsync = [](int) { return Fail(EIO); }; },
       "Input/output error", ""},
      {"temporary name cannot be made",
       [](toolpath::SaveCalls& c) {
         // A failure to link under the temporary name is reported as Cannot create file with the
         // quota reason.
         c.linkUnnamed = [](int, const char*) { return Fail(EDQUOT); };
       },
       "Cannot create file",
       "Disk quota exceeded",
       {Via::Unnamed}},
      {"rename refused",
       [](toolpath::SaveCalls& c) {
         // The final rename over the old file fails in both ways; the old file must survive and no
         // temporary file remain.
         c.rename = [](const char*, const char*) { return Fail(EACCES); };
       },
       "Cannot create file", "Permission denied"},
  };
  const std::string golden = ReadBytes(GoldenPath("worked_example"));
  for (const Case& c : cases) {
    for (const Via via : c.ways) {
      SCOPED_TRACE(std::string(c.name) + ", " + WayName(via));
      toolpath::SaveCalls calls;
      if (!CallsVia(via, calls)) continue;
      if (c.inject) c.inject(calls);
      ScratchFolder folder;
      const std::string output = folder / "out.nc";
      // The old content that failed runs must leave unchanged.
      WriteBytes(output, "old program");
      RecordingObserver observer;

      const toolpath::RunResult result =
          GenerateWith(output, calls, observer, toolpath::ExistingOutput::Replace);

      // One entry after every run, failed or saved: no temporary file is ever left beside the
      // output.
      EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.nc"});
      if (*c.error == '\0') {
        EXPECT_EQ(result.outcome, toolpath::Outcome::Saved);
        EXPECT_EQ(result.lineCount, 41);
        EXPECT_EQ(ReadBytes(output), golden);
        continue;
      }
      EXPECT_EQ(result.outcome, toolpath::Outcome::SaveFailed);
      EXPECT_EQ(result.error, c.error == std::string("Cannot create file")
                                  ? "Cannot create file " + output
                                  : std::string(c.error));
      EXPECT_EQ(result.reason, c.reason);
      EXPECT_EQ(observer.statuses, kFailedSaveStatuses);
      EXPECT_EQ(ReadBytes(output), "old program");
    }
  }
}

TEST(SaveProgram, PermissionsFollowTheUmask) {
  struct Case {
    mode_t umask;
    std::filesystem::perms perms;
  };
  using P = std::filesystem::perms;
  // 022 gives 0666 & ~022 = 0644 (rw-r--r--), and 077 gives 0600. So the file is created with 0666
  // under the process umask in both ways.
  const Case cases[] = {
      {022, P::owner_read | P::owner_write | P::group_read | P::others_read},
      {077, P::owner_read | P::owner_write},
  };
  for (const Case& c : cases) {
    for (const Via via : kBothWays) {
      SCOPED_TRACE(std::to_string(c.umask) + ", " + WayName(via));
      toolpath::SaveCalls calls;
      if (!CallsVia(via, calls)) continue;
      ScratchFolder folder;
      // The umask is process-wide, so it is restored right after the run, before an ASSERT can
      // leave the test early.
      const mode_t previous = ::umask(c.umask);
      RecordingObserver observer;
      const toolpath::RunResult result = GenerateWith(folder / "out.nc", calls, observer);
      ::umask(previous);
      ASSERT_EQ(result.outcome, toolpath::Outcome::Saved);
      EXPECT_EQ(std::filesystem::status(folder / "out.nc").permissions(), c.perms);
    }
  }
}

}  // namespace

// Internal to toolpath/ and its tests.
//
// Saving the program under its name without ever exposing a partial file,
// replacing an existing one only when asked, and without leaving a temporary
// file behind: the program's bytes stream into a files::PendingFile
// (files/replace_file.h), whose contract is this file's.
//
// Contract:
// - Until Commit() succeeds nothing exists at the output name; an unnamed
//   file, or a hidden ".<output name>.XXXXXX.tmp" beside it that a signal
//   removes, holds the program meanwhile. Destroying an OutputFile that was
//   not committed removes the temporary file.
// - ExistingOutput::Refuse gives the output name only if no file has it at
//   that moment; ExistingOutput::Replace renames the complete, synced file
//   over it.
// - Failures (files/failure.h): a file that cannot be created, or a final
//   step that finds the name taken or cannot make it, is "Cannot create file
//   <name>", with the system's reason beside it ("File exists"); a failed
//   write, sync or close is the system's reason alone ("No space left on
//   device").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "files/failure.h"
#include "files/replace_file.h"
#include "params/job.h"
#include "picture/raster.h"
#include "toolpath/before_run.h"
#include "toolpath/byte_sink.h"

namespace toolpath {

// The system calls through which the program is saved; tests replace some.
using files::CannotCreateMessage;
using files::kWriteBackStretch;
using files::SaveCalls;

// How a save failed; nothing when it did not.
using SaveFailure = std::optional<files::Failure>;

class OutputFile final : public ByteSink {
 public:
  // Creates the file for `outputName`; `existing` says what Commit() does
  // with a file that has that name by then. On failure `failure` holds
  // "Cannot create file <outputName>" and the reason, and the result is not
  // open().
  static OutputFile Create(const std::string& outputName, const SaveCalls& calls,
                           SaveFailure& failure, ExistingOutput existing = ExistingOutput::Refuse);

  bool open() const { return file_.open(); }
  std::error_code Write(std::string_view bytes) override { return file_.Write(bytes); }

  // Gives the file the permission bits and, where this process may, the
  // owner of the file it is to replace (files::PendingFile).
  std::error_code TakeModeAndOwnerOf(const struct stat& replaced) {
    return file_.TakeModeAndOwnerOf(replaced);
  }

  // Syncs and closes the file and gives it its output name (replacing a file
  // of that name only with ExistingOutput::Replace). Returns the failure, if
  // any; no temporary file is left either way.
  SaveFailure Commit() { return file_.Commit(); }

 private:
  explicit OutputFile(files::PendingFile file) : file_(std::move(file)) {}
  files::PendingFile file_;
};

// The bytes that an unprivileged user may still write on the file system of
// the folder that `outputName` names (f_bavail x f_frsize). Nothing when that
// is unknown: statvfs fails, or the file system tells no size (f_blocks 0, as
// some virtual and network file systems do).
std::optional<std::uint64_t> FreeSpaceFor(const std::string& outputName, const SaveCalls& calls);

class RunObserver;
struct RunResult;

// The generation run with the system calls of the save given, so that tests
// can make a write fail or the output name appear at the last moment.
RunResult Generate(const params::Job& job, const picture::Raster& picture, RunObserver& observer,
                   const SaveCalls& calls, ExistingOutput existing = ExistingOutput::Refuse);

}  // namespace toolpath

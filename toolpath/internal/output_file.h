// Internal to toolpath/ and its tests.
//
// Saving the program under a new name without ever exposing a partial file or
// replacing an existing one.
//
// Contract:
// - Create() makes a temporary file beside the output, named
//   ".<output name>.XXXXXX.tmp", opened O_CREAT | O_EXCL with mode 0666 so
//   that the user's umask decides the final permissions.
// - Write() appends bytes; Commit() syncs and closes the file, then moves it
//   to the output name only if no file of that name exists at that moment
//   (renameat2 with RENAME_NOREPLACE; link + unlink where the file system
//   does not offer that).
// - Until Commit() succeeds nothing exists at the output name. Destroying an
//   OutputFile that was not committed removes the temporary file.
// - Failures: a temporary file that cannot be created, or a final move that
//   finds the name taken or cannot make it, is "Cannot create file <name>";
//   a failed write, sync or close is the system's reason ("No space left on
//   device").
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "params/job.h"
#include "picture/raster.h"
#include "toolpath/byte_sink.h"

namespace toolpath {

// The system calls through which a file is saved. Each follows the POSIX
// convention: -1 with errno set on failure. Tests replace some of them to make
// a write fail or another file take the name just before the final move.
struct SaveCalls {
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  // Moves `from` to `to` unless `to` exists (EEXIST then); EINVAL, ENOSYS or
  // EOPNOTSUPP when the file system cannot do that, and `link` is used.
  std::function<int(const char* from, const char* to)> renameNoReplace;
  std::function<int(const char* from, const char* to)> link;

  // The real calls: write(2), fsync(2), renameat2(2) with RENAME_NOREPLACE,
  // link(2).
  static SaveCalls System();
};

class OutputFile final : public ByteSink {
 public:
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() override;

  // Creates the temporary file for `outputName`. On failure `error` holds
  // "Cannot create file <outputName>" and the result is not open().
  static OutputFile Create(const std::string& outputName, const SaveCalls& calls,
                           std::string& error);
  OutputFile(OutputFile&& other) noexcept;

  bool open() const { return fd_ >= 0; }

  std::error_code Write(std::string_view bytes) override;

  // Syncs, closes and moves the file to its output name. Returns the empty
  // string on success, else the message of the failure; the temporary file is
  // gone either way.
  std::string Commit();

 private:
  OutputFile(std::string outputName, SaveCalls calls);
  void Discard();

  std::string outputName_;
  std::string temporaryName_;
  SaveCalls calls_;
  int fd_ = -1;
};

// "Cannot create file <name>".
std::string CannotCreateMessage(std::string_view outputName);

class RunObserver;
struct RunResult;

// The generation run with the system calls of the save given, so that tests
// can make a write fail or the output name appear at the last moment.
RunResult Generate(const params::Job& job, const picture::Raster& picture, RunObserver& observer,
                   const SaveCalls& calls);

}  // namespace toolpath

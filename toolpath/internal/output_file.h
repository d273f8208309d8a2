// Internal to toolpath/ and its tests.
//
// Saving the program under its name without ever exposing a partial file,
// replacing an existing one only when asked, and without leaving a temporary
// file behind.
//
// Contract:
// - Create() opens an unnamed file in the output's folder (O_TMPFILE, mode
//   0666 so that the user's umask decides the final permissions): nothing
//   shows in the folder while the program is written, and a process that is
//   killed, however, leaves nothing.
// - Where the file system has no unnamed files, Create() makes a temporary
//   file beside the output instead, named ".<output name>.XXXXXX.tmp", opened
//   O_CREAT | O_EXCL with mode 0666. While that name exists, SIGINT, SIGTERM,
//   SIGHUP and SIGQUIT remove it before they end the process (a signal that
//   was ignored stays ignored); the earlier dispositions come back when the
//   name is gone.
// - Write() appends bytes. Each time another 32 MiB (kWriteBackStretch) is
//   complete, write-back of that stretch to the disk is started without
//   waiting for it (sync_file_range on Linux; elsewhere nothing is done), so
//   that the final sync finds little left to do. A write-back that fails is a
//   failed write; a file system that cannot start one is simply not asked
//   again.
// - Commit() syncs the file, then, with ExistingOutput::Refuse, gives it the
//   output name only if no file of that name exists at that moment: linkat(2)
//   of the unnamed file, or for the temporary file renameat2 with
//   RENAME_NOREPLACE (link + unlink where the file system does not offer
//   that). With ExistingOutput::Replace the complete, synced file is renamed
//   over the output name, so that the name holds the old file or the new one
//   and never a part of either; an unnamed file is first linked under a
//   temporary name beside the output (which the signal cleanup covers) since
//   a link cannot replace a name.
// - Until Commit() succeeds nothing exists at the output name. Destroying an
//   OutputFile that was not committed removes the temporary file.
// - Failures: a file that cannot be created, or a final step that finds the
//   name taken or cannot make it, is "Cannot create file <name>", with the
//   system's reason beside it ("File exists"); a failed write, sync or close
//   is the system's reason alone ("No space left on device").
#pragma once

#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "params/job.h"
#include "picture/raster.h"
#include "toolpath/before_run.h"
#include "toolpath/byte_sink.h"

namespace toolpath {

// The system calls through which a file is saved. Each follows the POSIX
// convention: -1 with errno set on failure. Tests replace some of them to make
// a write fail, to take away the unnamed files, or to let another file take
// the name just before the final step.
struct SaveCalls {
  // Opens an unnamed file for writing in `folder`. EOPNOTSUPP, EISDIR, EINVAL
  // or ENOSYS when the file system or the kernel has none; a named temporary
  // file is used then.
  std::function<int(const char* folder)> openUnnamed;
  // Gives the unnamed file open as `fd` the name `to` unless `to` exists
  // (EEXIST then).
  std::function<int(int fd, const char* to)> linkUnnamed;
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  // Starts writing bytes [offset, offset + length) of the file to the disk
  // and returns without waiting for them. EINVAL, ENOSYS, EOPNOTSUPP or
  // ESPIPE when the file system cannot (it is not asked again then).
  std::function<int(int fd, off_t offset, off_t length)> startWriteBack;
  std::function<int(int fd)> fsync;
  // Moves `from` to `to` unless `to` exists (EEXIST then); EINVAL, ENOSYS or
  // EOPNOTSUPP when the file system cannot do that, and `link` is used.
  std::function<int(const char* from, const char* to)> renameNoReplace;
  std::function<int(const char* from, const char* to)> link;
  // Moves `from` to `to`, replacing the file that `to` names.
  std::function<int(const char* from, const char* to)> rename;
  // Describes the file system that holds `path`, for the space check.
  std::function<int(const char* path, struct statvfs* info)> statvfs;

  // The real calls: open(2) with O_TMPFILE, linkat(2) through /proc/self/fd
  // (with AT_EMPTY_PATH where /proc is missing), write(2),
  // sync_file_range(2) with SYNC_FILE_RANGE_WRITE (nothing where the system
  // has none), fsync(2), renameat2(2) with RENAME_NOREPLACE, link(2),
  // rename(2), statvfs(2).
  static SaveCalls System();
};

// How a save failed: the one-line message, and beside "Cannot create file
// <name>" the system's reason ("Permission denied"). No message: no failure.
struct SaveFailure {
  std::string error;
  std::string reason;
  bool failed() const { return !error.empty(); }
};

// How much of the file is written before its write-back is started.
inline constexpr off_t kWriteBackStretch = off_t{32} << 20;

class OutputFile final : public ByteSink {
 public:
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() override;

  // Creates the file for `outputName`; `existing` says what Commit() does
  // with a file that has that name by then. On failure `failure` holds
  // "Cannot create file <outputName>" and the reason, and the result is not
  // open().
  static OutputFile Create(const std::string& outputName, const SaveCalls& calls,
                           SaveFailure& failure, ExistingOutput existing = ExistingOutput::Refuse);
  OutputFile(OutputFile&& other) noexcept;

  bool open() const { return fd_ >= 0; }
  // Whether the file has no name until Commit() (false: a named temporary
  // file is used).
  bool unnamed() const { return unnamed_; }

  std::error_code Write(std::string_view bytes) override;

  // Syncs and closes the file and gives it its output name (replacing a file
  // of that name only with ExistingOutput::Replace). Returns the failure, if
  // any; no temporary file is left either way.
  SaveFailure Commit();

 private:
  OutputFile(std::string outputName, SaveCalls calls, ExistingOutput existing);
  // Starts the write-back of every stretch completed since the last one.
  std::error_code StartWriteBack();
  SaveFailure CommitUnnamed();
  SaveFailure CommitNamed();
  // Gives the unnamed file a temporary name beside the output, so that it
  // can be renamed over the output. The system's error, or 0.
  int LinkUnderTemporaryName();
  // "Cannot create file <name>" for the failure that errno holds.
  SaveFailure CannotCreate(int error) const;
  void Discard();
  void ForgetTemporaryName();

  std::string outputName_;
  std::string temporaryName_;  // the named temporary file's, while it exists
  SaveCalls calls_;
  ExistingOutput existing_ = ExistingOutput::Refuse;
  int fd_ = -1;
  bool unnamed_ = false;
  int cleanupSlot_ = -1;     // where the signal handler finds temporaryName_
  off_t written_ = 0;        // bytes written so far
  off_t writeBackFrom_ = 0;  // where the next stretch to write back starts
  bool writeBack_ = true;    // false once the file system turned it down
};

// "Cannot create file <name>".
std::string CannotCreateMessage(std::string_view outputName);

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

// Saving a file under its name without ever exposing a partial file,
// replacing an existing one only when asked, and without leaving a temporary
// file behind: the one way the program, the settings file and the preview
// picture are written.
//
// Contract:
// - PendingFile::Create() opens an unnamed file in the target's folder
//   (O_TMPFILE, mode 0666 so that the user's umask decides the final
//   permissions): nothing shows in the folder while the file is written, and
//   a process that is killed, however, leaves nothing.
// - Where the file system has no unnamed files, Create() makes a temporary
//   file beside the target instead, named ".<target name>.XXXXXX.tmp",
//   opened O_CREAT | O_EXCL with mode 0666. While that name exists, SIGINT,
//   SIGTERM, SIGHUP and SIGQUIT remove it before they end the process (a
//   signal that was ignored stays ignored); the earlier dispositions come
//   back when the name is gone.
// - Write() appends bytes. Each time another 32 MiB (kWriteBackStretch) is
//   complete, write-back of that stretch to the disk is started without
//   waiting for it (sync_file_range on Linux; elsewhere nothing is done), so
//   that the final sync finds little left to do. A write-back that fails is a
//   failed write; a file system that cannot start one is simply not asked
//   again.
// - Commit() syncs the file, then, with Existing::Refuse, gives it the target
//   name only if no file of that name exists at that moment: linkat(2) of the
//   unnamed file, or for the temporary file renameat2 with RENAME_NOREPLACE
//   (link + unlink where the file system does not offer that). With
//   Existing::Replace the complete, synced file is renamed over the target
//   name, so that the name holds the old file or the new one and never a
//   part of either; an unnamed file is first linked under a temporary name
//   beside the target (which the signal cleanup covers) since a link cannot
//   replace a name. Once named, the folder is synced too, so that the new
//   name survives a crash; a folder that cannot be synced leaves a complete
//   file all the same and is no failure.
// - The target name is taken as it is: a symbolic link there is replaced by
//   the file (Replace) or counts as a taken name (Refuse). A caller that
//   means the file at the end of a link resolves the link first.
// - Until Commit() succeeds nothing exists at the target name. Destroying a
//   PendingFile that was not committed removes the temporary file; after a
//   failed Commit() none is left either.
// - Failures (files/failure.h): a file that cannot be created, or a final
//   step that finds the name taken or cannot make it, is "Cannot create file
//   <name>", with the system's reason beside it ("File exists"); a failed
//   write, sync or close is the system's reason alone ("No space left on
//   device").
#pragma once

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "files/failure.h"

namespace files {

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
  // Syncs the file before it is named, and then its folder.
  std::function<int(int fd)> fsync;
  // Moves `from` to `to` unless `to` exists (EEXIST then); EINVAL, ENOSYS or
  // EOPNOTSUPP when the file system cannot do that, and `link` is used.
  std::function<int(const char* from, const char* to)> renameNoReplace;
  std::function<int(const char* from, const char* to)> link;
  // Moves `from` to `to`, replacing the file that `to` names.
  std::function<int(const char* from, const char* to)> rename;
  // Describes the file system that holds `path`, for a space check.
  std::function<int(const char* path, struct statvfs* info)> statvfs;

  // The real calls: open(2) with O_TMPFILE, linkat(2) through /proc/self/fd
  // (with AT_EMPTY_PATH where /proc is missing), write(2),
  // sync_file_range(2) with SYNC_FILE_RANGE_WRITE (nothing where the system
  // has none), fsync(2), renameat2(2) with RENAME_NOREPLACE, link(2),
  // rename(2), statvfs(2).
  static SaveCalls System();
};

// What Commit() does with a file that has the target name by then.
enum class Existing { Refuse, Replace };

// How much of the file is written before its write-back is started.
inline constexpr off_t kWriteBackStretch = off_t{32} << 20;

class PendingFile {
 public:
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  PendingFile(PendingFile&& other) noexcept;
  ~PendingFile();

  // Creates the file for `targetName`. On failure `failure` holds "Cannot
  // create file <targetName>" and the reason, and the result is not open().
  static PendingFile Create(const std::string& targetName, const SaveCalls& calls,
                            std::optional<Failure>& failure, Existing existing);

  bool open() const { return fd_ >= 0; }
  std::error_code Write(std::string_view bytes);

  // Gives the file the permission bits of `existing` and, where this process
  // may, its owner and group: for a file that takes another's place.
  std::error_code TakeModeAndOwnerOf(const struct stat& existing);

  // Syncs and closes the file and gives it its target name (replacing a file
  // of that name only with Existing::Replace). No temporary file is left
  // either way.
  std::optional<Failure> Commit();

 private:
  PendingFile(std::string targetName, SaveCalls calls, Existing existing);
  // Starts the write-back of every stretch completed since the last one.
  std::error_code StartWriteBack();
  std::optional<Failure> CommitUnnamed();
  std::optional<Failure> CommitNamed();
  // Gives the unnamed file a temporary name beside the target, so that it
  // can be renamed over the target. The system's error, or 0.
  int LinkUnderTemporaryName();
  // The end of a successful Commit(): syncs the folder that now holds the
  // target name. Always succeeds.
  std::optional<Failure> Named();
  // "Cannot create file <name>" for the failure that errno holds.
  Failure CannotCreate(int error) const;
  void Discard();
  void ForgetTemporaryName();

  std::string targetName_;
  std::string temporaryName_;  // the named temporary file's, while it exists
  SaveCalls calls_;
  Existing existing_ = Existing::Refuse;
  int fd_ = -1;
  bool unnamed_ = false;
  int cleanupSlot_ = -1;     // where the signal handler finds temporaryName_
  off_t written_ = 0;        // bytes written so far
  off_t writeBackFrom_ = 0;  // where the next stretch to write back starts
  bool writeBack_ = true;    // false once the file system turned it down
};

// Creates, writes and commits a PendingFile holding `content` in one call.
// `modeAndOwnerOf`, when given, is the file whose permissions and owner the
// new one takes (PendingFile::TakeModeAndOwnerOf).
std::optional<Failure> SaveFile(const std::string& targetName, std::string_view content,
                                Existing existing, const struct stat* modeAndOwnerOf = nullptr,
                                const SaveCalls& calls = SaveCalls::System());

// "Cannot create file <name>".
std::string CannotCreateMessage(std::string_view targetName);

}  // namespace files

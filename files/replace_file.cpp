#include "files/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>  // renameat2, RENAME_NOREPLACE
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

namespace files {

namespace {

// Leaves room in the temporary name for the dot, the random part and ".tmp"
// within the usual 255-byte limit of a file name.
constexpr std::size_t kMaxBaseInTemporaryName = 200;
constexpr int kCreateAttempts = 100;

std::error_code LastError() { return {errno, std::generic_category()}; }

std::string SystemReason(int error) { return std::generic_category().message(error); }

// Six characters that differ from one attempt to the next; O_EXCL, not the
// randomness, is what keeps two runs from sharing a file.
std::string RandomPart(std::uint64_t& state) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string part(6, 'X');
  for (char& c : part) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    c = kAlphabet[(state >> 33) % (sizeof kAlphabet - 1)];
  }
  return part;
}

int OpenUnnamed(const char* folder) {
  // 0666: the umask, not this program, decides who may read the file.
  return ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

int LinkUnnamed(int fd, const char* to) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW) == 0) return 0;
  // Without /proc, only a process allowed to link any open file
  // (CAP_DAC_READ_SEARCH) can name it.
  if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
    return ::linkat(fd, "", AT_FDCWD, to, AT_EMPTY_PATH);
  }
  return -1;
}

int RenameNoReplace(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int StartWriteBackOf(int fd, off_t offset, off_t length) {
#ifdef __linux__
  return ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
  // Only a speed-up: the final fsync writes whatever is left.
  (void)fd;
  (void)offset;
  (void)length;
  return 0;
#endif
}

// What sync_file_range answers where it cannot start write-back: the kernel
// has no such call (ENOSYS), the file system does not take it (EOPNOTSUPP,
// EINVAL), or the file is no regular file (ESPIPE).
bool NoWriteBackHere(int error) {
  return error == ENOSYS || error == EOPNOTSUPP || error == EINVAL || error == ESPIPE;
}

// The folder part of `targetName` including its last "/" (empty for a name in
// the current folder), and the name within it.
struct SplitName {
  std::string folder;
  std::string base;
};

SplitName Split(const std::string& targetName) {
  const std::size_t slash = targetName.find_last_of('/');
  if (slash == std::string::npos) return {"", targetName};
  return {targetName.substr(0, slash + 1), targetName.substr(slash + 1)};
}

// A hidden name beside the target: ".<target name>.XXXXXX.tmp".
std::string TemporaryName(const SplitName& name, std::uint64_t& state) {
  return name.folder + "." + name.base.substr(0, kMaxBaseInTemporaryName) + "." +
         RandomPart(state) + ".tmp";
}

std::uint64_t RandomSeed() {
  return static_cast<std::uint64_t>(::getpid()) ^
         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// What open(2) answers for O_TMPFILE where the file system (EOPNOTSUPP) or
// the kernel (EISDIR, EINVAL) has no unnamed files.
bool NoUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// ---------------------------------------------------------------------------
// Removing named temporary files when a signal ends the process.
//
// The handler may only use what is async-signal-safe, so the names sit in a
// fixed table of lock-free flags and plain buffers; the table's writers and
// the dispositions are guarded by a mutex that the handler never takes.

constexpr std::array<int, 4> kCleanupSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t kCleanupSlots = 8;
constexpr std::size_t kMaxCleanupName = 4096;  // PATH_MAX on Linux

struct CleanupSlot {
  std::atomic<bool> armed{false};
  char name[kMaxCleanupName];
};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads the flags");

CleanupSlot cleanupSlots[kCleanupSlots];
std::mutex cleanupMutex;
std::size_t armedCount = 0;
std::array<struct sigaction, kCleanupSignals.size()> previousActions;
std::array<bool, kCleanupSignals.size()> handlerInstalled{};

void RemoveTemporaryFilesAndEnd(int signal) {
  for (CleanupSlot& slot : cleanupSlots) {
    if (slot.armed.load(std::memory_order_acquire)) (void)::unlink(slot.name);
  }
  // The signal ends the process as it would have without this handler: it is
  // blocked while the handler runs and arrives again on the way out.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  (void)::sigaction(signal, &standard, nullptr);
  (void)::raise(signal);
}

sigset_t CleanupSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kCleanupSignals) sigaddset(&set, signal);
  return set;
}

// Called with cleanupMutex held.
void InstallCleanupHandlers() {
  for (std::size_t i = 0; i < kCleanupSignals.size(); ++i) {
    struct sigaction current {};
    handlerInstalled[i] = false;
    if (::sigaction(kCleanupSignals[i], nullptr, &current) != 0) continue;
    // A signal that the user chose to ignore (nohup, a background job) must
    // not start ending the process.
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = &RemoveTemporaryFilesAndEnd;
    action.sa_mask = CleanupSignalSet();
    handlerInstalled[i] = ::sigaction(kCleanupSignals[i], &action, &previousActions[i]) == 0;
  }
}

// Called with cleanupMutex held.
void RestoreDispositions() {
  for (std::size_t i = 0; i < kCleanupSignals.size(); ++i) {
    if (handlerInstalled[i]) (void)::sigaction(kCleanupSignals[i], &previousActions[i], nullptr);
    handlerInstalled[i] = false;
  }
}

// Puts `name` where the handler finds it; the slot, or -1 when the table is
// full or the name too long (the file is then only removed on a normal end).
int ArmCleanup(const std::string& name) {
  if (name.size() >= kMaxCleanupName) return -1;
  const std::lock_guard<std::mutex> lock(cleanupMutex);
  for (std::size_t i = 0; i < kCleanupSlots; ++i) {
    CleanupSlot& slot = cleanupSlots[i];
    if (slot.armed.load(std::memory_order_relaxed)) continue;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.armed.store(true, std::memory_order_release);
    if (armedCount++ == 0) InstallCleanupHandlers();
    return static_cast<int>(i);
  }
  return -1;
}

void DisarmCleanup(int slot) {
  if (slot < 0) return;
  const std::lock_guard<std::mutex> lock(cleanupMutex);
  cleanupSlots[static_cast<std::size_t>(slot)].armed.store(false, std::memory_order_release);
  if (--armedCount == 0) RestoreDispositions();
}

// Holds back the cleanup signals of this thread between the making of a
// temporary file and its entry in the table, so that neither a file without
// an entry nor an entry for another process's file can be seen by the handler.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld() {
    const sigset_t set = CleanupSignalSet();
    held_ = ::pthread_sigmask(SIG_BLOCK, &set, &previous_) == 0;
  }
  ~CleanupSignalsHeld() {
    if (held_) (void)::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

 private:
  sigset_t previous_;
  bool held_ = false;
};

}  // namespace

std::string CannotCreateMessage(std::string_view targetName) {
  return "Cannot create file " + std::string(targetName);
}

SaveCalls SaveCalls::System() {
  SaveCalls calls;
  calls.openUnnamed = &OpenUnnamed;
  calls.linkUnnamed = &LinkUnnamed;
  calls.write = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); };
  calls.startWriteBack = &StartWriteBackOf;
  calls.fsync = [](int fd) { return ::fsync(fd); };
  calls.renameNoReplace = &RenameNoReplace;
  calls.link = [](const char* from, const char* to) { return ::link(from, to); };
  calls.rename = [](const char* from, const char* to) { return ::rename(from, to); };
  calls.statvfs = [](const char* path, struct statvfs* info) { return ::statvfs(path, info); };
  return calls;
}

PendingFile::PendingFile(std::string targetName, SaveCalls calls, Existing existing)
    : targetName_(std::move(targetName)), calls_(std::move(calls)), existing_(existing) {}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : targetName_(std::move(other.targetName_)),
      temporaryName_(std::move(other.temporaryName_)),
      calls_(std::move(other.calls_)),
      existing_(other.existing_),
      fd_(std::exchange(other.fd_, -1)),
      unnamed_(other.unnamed_),
      cleanupSlot_(std::exchange(other.cleanupSlot_, -1)),
      written_(other.written_),
      writeBackFrom_(other.writeBackFrom_),
      writeBack_(other.writeBack_) {
  other.temporaryName_.clear();
}

PendingFile::~PendingFile() { Discard(); }

PendingFile PendingFile::Create(const std::string& targetName, const SaveCalls& calls,
                                std::optional<Failure>& failure, Existing existing) {
  PendingFile file(targetName, calls, existing);
  const SplitName name = Split(targetName);
  // A name that ends in "/" names a folder; one holding a NUL byte would name
  // another file than the one shown to the user.
  if (name.base.empty() || targetName.find('\0') != std::string::npos) {
    failure = file.CannotCreate(name.base.empty() ? EISDIR : EINVAL);
    return file;
  }
  const int unnamed = file.calls_.openUnnamed(name.folder.empty() ? "." : name.folder.c_str());
  if (unnamed >= 0) {
    file.fd_ = unnamed;
    file.unnamed_ = true;
    return file;
  }
  if (!NoUnnamedFiles(errno)) {
    failure = file.CannotCreate(errno);
    return file;
  }
  std::uint64_t state = RandomSeed();
  int error = 0;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string temporary = TemporaryName(name, state);
    const CleanupSignalsHeld held;
    // 0666: the umask, not this program, decides who may read the file.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file.fd_ = fd;
      file.cleanupSlot_ = ArmCleanup(temporary);
      file.temporaryName_ = std::move(temporary);
      return file;
    }
    error = errno;
    if (error != EEXIST) break;
  }
  failure = file.CannotCreate(error);
  return file;
}

Failure PendingFile::CannotCreate(int error) const {
  return {CannotCreateMessage(targetName_), SystemReason(error)};
}

std::error_code PendingFile::Write(std::string_view bytes) {
  if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  while (!bytes.empty()) {
    const ssize_t n = calls_.write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (n == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(static_cast<std::size_t>(n));
    written_ += static_cast<off_t>(n);
  }
  return StartWriteBack();
}

std::error_code PendingFile::TakeModeAndOwnerOf(const struct stat& existing) {
  if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  if (::fchmod(fd_, existing.st_mode & 07777) != 0) return LastError();
  // Only a privileged process can hand the file to another owner; the file
  // is then simply the writer's, as any new one would be.
  (void)::fchown(fd_, existing.st_uid, existing.st_gid);
  return {};
}

std::error_code PendingFile::StartWriteBack() {
  // The kernel would otherwise start writing only under memory pressure or
  // after its dirty timeout, and the final fsync would wait for nearly all of
  // a large program. Whole stretches keep the requests few and large.
  while (writeBack_ && written_ - writeBackFrom_ >= kWriteBackStretch) {
    if (calls_.startWriteBack(fd_, writeBackFrom_, kWriteBackStretch) != 0) {
      if (errno == EINTR) continue;
      if (!NoWriteBackHere(errno)) return LastError();
      writeBack_ = false;  // the final fsync does it all
      break;
    }
    writeBackFrom_ += kWriteBackStretch;
  }
  return {};
}

std::optional<Failure> PendingFile::Commit() {
  if (fd_ < 0) return Failure{CannotCreateMessage(targetName_), {}};
  // A write error that the kernel reports only at sync (a full disk on a
  // network file system) must not let an incomplete file take the name.
  if (calls_.fsync(fd_) != 0) {
    const std::string reason = LastError().message();
    Discard();
    return Failure{reason, {}};
  }
  return unnamed_ ? CommitUnnamed() : CommitNamed();
}

std::optional<Failure> PendingFile::CommitUnnamed() {
  if (existing_ == Existing::Replace) {
    // A link never replaces a name; a rename does, from a name of its own.
    if (const int error = LinkUnderTemporaryName(); error != 0) {
      Discard();
      return CannotCreate(error);
    }
    (void)::close(std::exchange(fd_, -1));  // synced: nothing left to lose
    return CommitNamed();
  }
  // The file can only be named while it is open. Once fsync has succeeded the
  // data is on the disk, so a close that fails afterwards cannot leave an
  // incomplete file at the name.
  if (calls_.linkUnnamed(fd_, targetName_.c_str()) != 0) {
    // The name was taken after the checks (EEXIST) or cannot be made.
    const int error = errno;
    Discard();
    return CannotCreate(error);
  }
  (void)::close(std::exchange(fd_, -1));
  return Named();
}

int PendingFile::LinkUnderTemporaryName() {
  const SplitName name = Split(targetName_);
  std::uint64_t state = RandomSeed();
  int error = EEXIST;
  for (int attempt = 0; attempt < kCreateAttempts && error == EEXIST; ++attempt) {
    std::string temporary = TemporaryName(name, state);
    const CleanupSignalsHeld held;
    if (calls_.linkUnnamed(fd_, temporary.c_str()) == 0) {
      cleanupSlot_ = ArmCleanup(temporary);
      temporaryName_ = std::move(temporary);
      return 0;
    }
    error = errno;
  }
  return error;
}

std::optional<Failure> PendingFile::CommitNamed() {
  // Some file systems (NFS) report a failed write only at close.
  if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0) {
    const std::string reason = LastError().message();
    Discard();
    return Failure{reason, {}};
  }
  const char* from = temporaryName_.c_str();
  const char* to = targetName_.c_str();
  if (existing_ == Existing::Replace) {
    // rename(2) swaps the name over in one step: whoever opens the target
    // finds the old file or the new one, whole.
    if (calls_.rename(from, to) == 0) {
      ForgetTemporaryName();
      return Named();
    }
    const int error = errno;
    Discard();
    return CannotCreate(error);
  }
  if (calls_.renameNoReplace(from, to) == 0) {
    ForgetTemporaryName();
    return Named();
  }
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
    // The file system cannot rename without replacing; a hard link never
    // replaces an existing name either.
    if (calls_.link(from, to) == 0) {
      Discard();  // removes the temporary name; the target keeps the data
      return Named();
    }
  }
  // The name was taken after the checks (EEXIST) or cannot be made.
  const int error = errno;
  Discard();
  return CannotCreate(error);
}

std::optional<Failure> PendingFile::Named() {
  // The rename or link is only durable once the folder is synced. The file
  // is complete and named either way, so a folder that cannot be opened or
  // synced (some file systems refuse fsync on a folder) changes nothing.
  const SplitName name = Split(targetName_);
  const std::string folder = name.folder.empty() ? "." : name.folder;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)calls_.fsync(fd);
    (void)::close(fd);
  }
  return std::nullopt;
}

void PendingFile::Discard() {
  if (fd_ >= 0) {
    // The file is being thrown away, so a failing close changes nothing. An
    // unnamed file goes with its last descriptor.
    (void)::close(std::exchange(fd_, -1));
  }
  if (!temporaryName_.empty()) {
    // Nothing more can be done about a temporary file that will not go; it is
    // hidden and never carries the target's name.
    (void)::unlink(temporaryName_.c_str());
  }
  ForgetTemporaryName();
}

void PendingFile::ForgetTemporaryName() {
  // Only once the name is gone, so that a signal on the way finds it still.
  DisarmCleanup(std::exchange(cleanupSlot_, -1));
  temporaryName_.clear();
}

std::optional<Failure> SaveFile(const std::string& targetName, std::string_view content,
                                Existing existing, const struct stat* modeAndOwnerOf,
                                const SaveCalls& calls) {
  std::optional<Failure> failure;
  PendingFile file = PendingFile::Create(targetName, calls, failure, existing);
  if (!file.open()) return failure;
  std::error_code error = file.Write(content);
  if (!error && modeAndOwnerOf != nullptr) error = file.TakeModeAndOwnerOf(*modeAndOwnerOf);
  // Destroying the file on the way out removes what was written.
  if (error) return Failure{error.message(), {}};
  return file.Commit();
}

}  // namespace files

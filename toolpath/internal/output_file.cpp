#include "toolpath/internal/output_file.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2, RENAME_NOREPLACE
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <utility>

namespace toolpath {

namespace {

// Leaves room in the temporary name for the dot, the random part and ".tmp"
// within the usual 255-byte limit of a file name.
constexpr std::size_t kMaxBaseInTemporaryName = 200;
constexpr int kCreateAttempts = 100;

std::error_code LastError() { return {errno, std::generic_category()}; }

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

int RenameNoReplace(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

}  // namespace

std::string CannotCreateMessage(std::string_view outputName) {
  return "Cannot create file " + std::string(outputName);
}

SaveCalls SaveCalls::System() {
  return {
      [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
      [](int fd) { return ::fsync(fd); },
      &RenameNoReplace,
      [](const char* from, const char* to) { return ::link(from, to); },
  };
}

OutputFile::OutputFile(std::string outputName, SaveCalls calls)
    : outputName_(std::move(outputName)), calls_(std::move(calls)) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : outputName_(std::move(other.outputName_)),
      temporaryName_(std::move(other.temporaryName_)),
      calls_(std::move(other.calls_)),
      fd_(std::exchange(other.fd_, -1)) {}

OutputFile::~OutputFile() { Discard(); }

OutputFile OutputFile::Create(const std::string& outputName, const SaveCalls& calls,
                              std::string& error) {
  OutputFile file(outputName, calls);
  const std::size_t slash = outputName.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : outputName.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? outputName : outputName.substr(slash + 1);
  // A name that ends in "/" names a folder; one holding a NUL byte would name
  // another file than the one shown to the user.
  if (base.empty() || outputName.find('\0') != std::string::npos) {
    error = CannotCreateMessage(outputName);
    return file;
  }
  std::uint64_t state =
      static_cast<std::uint64_t>(::getpid()) ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string name =
        folder + "." + base.substr(0, kMaxBaseInTemporaryName) + "." + RandomPart(state) + ".tmp";
    // 0666: the umask, not this program, decides who may read the output.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file.fd_ = fd;
      file.temporaryName_ = std::move(name);
      return file;
    }
    if (errno != EEXIST) break;
  }
  error = CannotCreateMessage(outputName);
  return file;
}

std::error_code OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  while (!bytes.empty()) {
    const ssize_t n = calls_.write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (n == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::string OutputFile::Commit() {
  if (fd_ < 0) return CannotCreateMessage(outputName_);
  // A write error that the kernel reports only at sync or close (a full disk
  // on a network file system) must not let an incomplete file take the name.
  if (calls_.fsync(fd_) != 0) {
    const std::string reason = LastError().message();
    Discard();
    return reason;
  }
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    const std::string reason = LastError().message();
    Discard();
    return reason;
  }
  const char* from = temporaryName_.c_str();
  const char* to = outputName_.c_str();
  if (calls_.renameNoReplace(from, to) == 0) {
    temporaryName_.clear();
    return {};
  }
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
    // The file system cannot rename without replacing; a hard link never
    // replaces an existing name either.
    if (calls_.link(from, to) == 0) {
      Discard();  // removes the temporary name; the output keeps the data
      return {};
    }
  }
  // The name was taken after the checks (EEXIST) or cannot be made.
  Discard();
  return CannotCreateMessage(outputName_);
}

void OutputFile::Discard() {
  if (fd_ >= 0) {
    // The file is being thrown away, so a failing close changes nothing.
    (void)::close(std::exchange(fd_, -1));
  }
  if (!temporaryName_.empty()) {
    // Nothing more can be done about a temporary file that will not go; it is
    // hidden and never carries the output's name.
    (void)::unlink(temporaryName_.c_str());
    temporaryName_.clear();
  }
}

}  // namespace toolpath

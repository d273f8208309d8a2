/*
 * Reads a regular file whole into one buffer of its size without ever blocking. InputFile's
 * constructor stats the name, opens it non-blocking and fstats the descriptor, and Fail records
 * the first failure in status_ and error_. ReadAll, which does nothing unless the open succeeded,
 * checks the size against the caller's limit, allocates, and repeats read(2) until that size is
 * filled or the file ends. ReadWholeFile chains the two and returns the status and errno.
 */
#include "files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "files/huge_buffer.h"

namespace files {

namespace {

// Linux hands out at most this much per read(2), whatever is asked.
constexpr std::size_t kMaxReadBytes = 0x7ffff000;

}  // namespace

void FreeBytes::operator()(std::uint8_t* p) const { FreeBuffer(p); }

InputFile::InputFile(const std::string& path) : path_(path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    Fail(ReadStatus::CannotOpen, errno);
    return;
  }
  if (!S_ISREG(info.st_mode)) {
    // Only a folder gets an errno (EISDIR); a FIFO, device or socket leaves error 0.
    Fail(ReadStatus::NotRegular, S_ISDIR(info.st_mode) ? EISDIR : 0);
    return;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    Fail(ReadStatus::CannotOpen, errno);
    return;
  }
  // The descriptor is checked again because the name may lead elsewhere since the stat; the size
  // kept below comes from this fstat.
  if (::fstat(fd, &info) != 0) {
    Fail(ReadStatus::CannotOpen, errno);
  } else if (!S_ISREG(info.st_mode)) {
    Fail(ReadStatus::NotRegular, S_ISDIR(info.st_mode) ? EISDIR : 0);
  }
  if (status_ != ReadStatus::Ok) {
    ::close(fd);  // read only: nothing to lose if closing fails
    return;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::Fail(ReadStatus status, int error) {
  status_ = status;
  error_ = error;
  return false;
}

std::string InputFile::ReopenName() const {
  const std::string name = "/proc/self/fd/" + std::to_string(fd_);
  // Falls back to the given path when the /proc entry cannot be read.
  return ::access(name.c_str(), R_OK) == 0 ? name : path_;
}

bool InputFile::ReadAll(std::uint64_t maxBytes, FileBytes& bytes) {
  if (fd_ < 0) return false;
  // A size equal to maxBytes passes; the limit is tested before any allocation.
  if (size_ > maxBytes) return Fail(ReadStatus::TooLarge, 0);
  const auto size = static_cast<std::size_t>(size_);
  FileBytes read;
  // Not zeroed: the read fills it, and only what it filled is kept.
  read.data.reset(static_cast<std::uint8_t*>(AllocateBuffer(size)));
  if (!read.data) return Fail(ReadStatus::OutOfMemory, 0);
  while (read.size < size) {
    // Each read asks for at most kMaxReadBytes, so a 5 GiB file takes several reads.
    const std::size_t ask = std::min(size - read.size, kMaxReadBytes);
    const ssize_t n = ::read(fd_, read.data.get() + read.size, ask);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(ReadStatus::CannotRead, errno);
    }
    // A file that shrank ends the loop early; read.size then stays below size and only the filled
    // part is kept.
    if (n == 0) break;  // cut short since it was looked at
    read.size += static_cast<std::size_t>(n);
  }
  // bytes is replaced only here; on an earlier failure the local buffer is freed by FreeBytes and
  // bytes is untouched.
  bytes = std::move(read);
  return true;
}

ReadResult ReadWholeFile(const std::string& path, std::uint64_t maxBytes, FileBytes& bytes) {
  InputFile file(path);
  if (file.open()) file.ReadAll(maxBytes, bytes);
  return {file.status(), file.error()};
}

}  // namespace files

#include "cli/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <system_error>

namespace cli {

namespace {

// The picture loader reads no larger file: nothing bigger can hold a picture
// of the most pixels it takes, in any format it reads.
constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{2} << 30;

std::string SystemReason(int error) { return std::generic_category().message(error); }

// Why a file of this type is refused; empty for a regular file.
std::string TypeProblem(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return SystemReason(EISDIR);
  return "not a regular file";
}

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    reason_ = SystemReason(errno);
    return;
  }
  reason_ = TypeProblem(info.st_mode);
  if (!reason_.empty()) {
    notRegular_ = true;
    return;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason_ = SystemReason(errno);
    return;
  }
  if (::fstat(fd, &info) != 0) {
    reason_ = SystemReason(errno);
    ::close(fd);
    return;
  }
  reason_ = TypeProblem(info.st_mode);
  if (!reason_.empty()) {
    notRegular_ = true;
    ::close(fd);
    return;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string InputFile::ReopenName() const {
  const std::string name = "/proc/self/fd/" + std::to_string(fd_);
  return ::access(name.c_str(), R_OK) == 0 ? name : path_;
}

bool InputFile::ReadAll(std::vector<std::uint8_t>& bytes, std::uint64_t maxBytes) {
  std::vector<std::uint8_t> data;
  if (size_ > maxBytes) {
    reason_ = "file too large";
    return false;
  }
  data.reserve(static_cast<std::size_t>(size_));
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      reason_ = SystemReason(errno);
      return false;
    }
    if (n == 0) break;
    // The file may have grown since it was looked at.
    if (data.size() + static_cast<std::size_t>(n) > maxBytes) {
      reason_ = "file too large";
      return false;
    }
    data.insert(data.end(), chunk, chunk + n);
  }
  bytes = std::move(data);
  return true;
}

picture::LoadResult LoadPicture(const std::string& path, picture::Raster& working) {
  const picture::Format format = picture::FormatForExtension(picture::PictureExtension(path));
  // Like LoadPictureFile: a name without a reader loads nothing and reads nothing.
  if (format == picture::Format::None) return {};
  InputFile file(path);
  if (!file.open()) return {false, file.reason()};
  std::vector<std::uint8_t> bytes;
  try {
    if (!file.ReadAll(bytes, kMaxPictureBytes)) return {false, file.reason()};
  } catch (const std::bad_alloc&) {
    return {false, "out of memory"};
  }
  return picture::LoadPictureData(format, bytes, working);
}

}  // namespace cli

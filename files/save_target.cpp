#include "files/save_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "files/replace_file.h"

namespace files {

namespace {

Failure CannotCreate(const std::string& name, std::string reason) {
  return {CannotCreateMessage(name), std::move(reason)};
}

std::string SystemReason(int error) { return std::generic_category().message(error); }

// Why a name that holds something other than a regular file is not taken:
// the save would replace a link, a FIFO or a device node, not write into
// what it leads to.
std::string NotRegularReason(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link, not a regular file";
  if (S_ISDIR(mode)) return SystemReason(EISDIR);
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  return "not a regular file";
}

bool Writable(const std::string& path, int& error) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return true;
  error = errno;
  return false;
}

}  // namespace

SaveTarget CheckSaveTarget(const std::string& name) {
  SaveTarget target;
  const std::size_t slash = name.find_last_of('/');
  // A name without a file part, or with a NUL byte, is the save's to refuse.
  if (name.empty() || slash == name.size() - 1 || name.find('\0') != std::string::npos) {
    return target;
  }
  struct stat info {};
  if (::lstat(name.c_str(), &info) == 0) {
    int error = 0;
    if (!S_ISREG(info.st_mode)) {
      target.failure = CannotCreate(name, NotRegularReason(info.st_mode));
    } else if (!Writable(name, error)) {
      target.failure = CannotCreate(name, SystemReason(error));
    } else {
      target.existing = info;
    }
    if (target.failure) return target;
  } else if (errno != ENOENT) {
    target.failure = CannotCreate(name, SystemReason(errno));
    return target;
  }
  // The new file is made, or renamed over the old one, in the folder.
  const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    target.failure = CannotCreate(name, SystemReason(errno));
    target.existing.reset();
  }
  return target;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat x {};
  struct stat y {};
  const bool xExists = ::stat(a.c_str(), &x) == 0;
  const bool yExists = ::stat(b.c_str(), &y) == 0;
  if (xExists && yExists) return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
  if (xExists != yExists) return false;
  // Made absolute first: weakly_canonical leaves a relative name of which
  // no part exists ("o.nc") as it is, and "./o.nc" would then differ.
  auto resolved = [](const std::string& name, std::error_code& error) {
    const std::filesystem::path whole = std::filesystem::absolute(name, error);
    return error ? whole : std::filesystem::weakly_canonical(whole, error);
  };
  std::error_code error;
  const std::filesystem::path left = resolved(a, error);
  if (error) return a == b;
  const std::filesystem::path right = resolved(b, error);
  return error ? a == b : left == right;
}

}  // namespace files

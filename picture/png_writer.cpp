#include "picture/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace picture {

namespace {

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

std::string WriteGreyPng(const std::string& path, int width, int height,
                         std::span<const std::uint8_t> grey) {
  if (width < 1 || height < 1 ||
      grey.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return "no image to write";
  }
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.parent_path();
  // Mode 0666 like any new file, so that the user's umask decides who may
  // read the picture (mkstemp would make it 0600).
  std::random_device random;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%06x.tmp", random() & 0xFFFFFFu);
    temporary = (folder / ("." + target.filename().string() + suffix)).string();
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return "Cannot create file " + path + ": " + Reason(errno);
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    unlink(temporary.c_str());
    return Reason(error);
  }

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GRAY;
  const bool written = png_image_write_to_stdio(&image, file, 0, grey.data(), width, nullptr) != 0;
  std::string problem;
  if (!written) problem = image.message[0] != '\0' ? image.message : "cannot write the picture";
  png_image_free(&image);
  if (problem.empty() && std::fflush(file) != 0) problem = Reason(errno);
  if (problem.empty() && fsync(fileno(file)) != 0) problem = Reason(errno);
  if (std::fclose(file) != 0 && problem.empty()) problem = Reason(errno);
  if (problem.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) {
    problem = "Cannot create file " + path + ": " + Reason(errno);
  }
  if (!problem.empty()) unlink(temporary.c_str());
  return problem;
}

}  // namespace picture

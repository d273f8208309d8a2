#include "picture/loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "picture/bmp_reader.h"
#include "picture/emf/player.h"
#include "picture/gif_reader.h"
#include "picture/jpeg_reader.h"
#include "picture/png_reader.h"

namespace picture {

namespace {

// Whole picture files are read into memory; anything larger than this cannot
// hold a picture within kMaxPixels in any supported format.
constexpr long long kMaxFileBytes = 2LL * 1024 * 1024 * 1024;

// A reader entry: decodes a whole file's bytes into the working bitmap, by
// the contract of its own header.
using ReaderEntry = LoadResult (*)(std::span<const std::uint8_t> file, Raster& working);

struct Reader {
  std::string_view extension;  // lower-case, with its dot
  Format format;
  ReaderEntry load;
};

// The loader table: one row per extension. A new picture format is its reader,
// its Format value and a row here.
constexpr Reader kReaders[] = {
    {".bmp", Format::Bmp, &LoadBmp},     // Windows bitmap
    {".jpg", Format::Jpeg, &LoadJpeg},   // JPEG
    {".jpeg", Format::Jpeg, &LoadJpeg},  // JPEG, the longer spelling
    {".gif", Format::Gif, &LoadGif},     // GIF, its first frame
    {".emf", Format::Emf, &LoadEmf},     // enhanced metafile, played
    {".png", Format::Png, &LoadPng},     // PNG, composited over white
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only a regular file is read: a FIFO would hold the load up until another
// process writes, and a device may never end. The file is opened without
// waiting (O_NONBLOCK) and looked at on the open descriptor, so a name
// swapped in between cannot slip through.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* f) {
    ::close(*f);  // read only: nothing to lose if closing fails
    delete f;
  });
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = path + " is not a regular file";
    return false;
  }
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    if (static_cast<long long>(data.size()) + n > kMaxFileBytes) {
      error = "file too large";
      return false;
    }
    data.insert(data.end(), chunk, chunk + n);
  }
  bytes = std::move(data);
  return true;
}

}  // namespace

std::string PictureExtension(std::string_view name) {
  const std::size_t sep = name.find_last_of("\\/:");
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return {};
  std::string ext(name.substr(dot));
  for (char& c : ext) c = Lower(c);
  return ext;
}

Format FormatForExtension(std::string_view extension) {
  for (const Reader& reader : kReaders) {
    if (reader.extension == extension) return reader.format;
  }
  return Format::None;
}

LoadResult LoadPictureData(Format format, std::span<const std::uint8_t> bytes, Raster& working) {
  if (format == Format::None) return {};
  const Reader* reader = std::find_if(std::begin(kReaders), std::end(kReaders),
                                      [&](const Reader& r) { return r.format == format; });
  if (reader == std::end(kReaders)) return {false, "unknown format"};
  try {
    return reader->load(bytes, working);
  } catch (const std::bad_alloc&) {
    return {false, "out of memory"};
  } catch (const std::length_error&) {
    return {false, "picture too large"};
  }
}

LoadResult LoadPictureFile(const std::string& path, Raster& working) {
  const Format format = FormatForExtension(PictureExtension(path));
  if (format == Format::None) return {};
  std::vector<std::uint8_t> bytes;
  std::string error;
  try {
    if (!ReadWholeFile(path, bytes, error)) return {false, error};
  } catch (const std::bad_alloc&) {
    return {false, "out of memory"};
  }
  return LoadPictureData(format, bytes, working);
}

}  // namespace picture

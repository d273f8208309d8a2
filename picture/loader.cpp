#include "picture/loader.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>

#include "files/whole_file.h"

#include "picture/bmp_reader.h"
#include "picture/gif_reader.h"
#include "picture/jpeg_reader.h"
#include "picture/metafile.h"
#include "picture/png_reader.h"

namespace picture {

namespace {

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
    {".bmp", Format::Bmp, &LoadBmp},       // Windows bitmap
    {".jpg", Format::Jpeg, &LoadJpeg},     // JPEG
    {".jpeg", Format::Jpeg, &LoadJpeg},    // JPEG, the longer spelling
    {".gif", Format::Gif, &LoadGif},       // GIF, its first frame
    {".emf", Format::Emf, &LoadMetafile},  // enhanced metafile, played
    {".png", Format::Png, &LoadPng},       // PNG, composited over white
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Why the file could not be read, in the loader's words.
std::string ReadProblem(const std::string& path, const files::ReadResult& read) {
  switch (read.status) {
    case files::ReadStatus::Ok:
      break;
    case files::ReadStatus::CannotOpen:
      return "cannot open " + path + ": " + std::strerror(read.error);
    case files::ReadStatus::NotRegular:
      return path + " is not a regular file";
    case files::ReadStatus::TooLarge:
      return "file too large";
    case files::ReadStatus::CannotRead:
      return "cannot read " + path + ": " + std::strerror(read.error);
    case files::ReadStatus::OutOfMemory:
      return "out of memory";
  }
  return {};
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

std::vector<LoadableExtension> LoadableExtensions() {
  std::vector<LoadableExtension> rows;
  for (const Reader& reader : kReaders) rows.push_back({reader.extension, reader.format});
  return rows;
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
  files::FileBytes bytes;
  const files::ReadResult read = files::ReadWholeFile(path, kMaxFileBytes, bytes);
  if (!read.ok()) return {false, ReadProblem(path, read)};
  return LoadPictureData(format, bytes.bytes(), working);
}

}  // namespace picture

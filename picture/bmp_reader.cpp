/*
 * Checks the 14-byte header of an in-memory .bmp, reads the little-endian pixel offset from bytes
 * 10 to 13, and passes the bytes between header and offset to the DIB decoder as the info block
 * and the rest as pixels.
 */
#include "picture/bmp_reader.h"

#include <string>
#include <utility>

#include "picture/dib.h"

namespace picture {

namespace {

constexpr std::size_t kFileHeaderSize = 14;

}  // namespace

LoadResult LoadBmp(std::span<const std::uint8_t> file, Raster& working) {
  if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') return {false, "no \"BM\" signature"};
  if (file.size() < kFileHeaderSize) return {false, "file header truncated"};
  const std::uint32_t offBits = std::uint32_t{file[10]} | (std::uint32_t{file[11]} << 8) |
                                (std::uint32_t{file[12]} << 16) | (std::uint32_t{file[13]} << 24);
  // Keeps file.subspan(offBits) within the file.
  if (offBits >= file.size()) return {false, "pixel data offset past the end of the file"};
  // Keeps offBits - kFileHeaderSize from wrapping.
  if (offBits < kFileHeaderSize) return {false, "pixel data offset inside the file header"};

  // Decoding into a local leaves `working` untouched on failure.
  Raster picture;
  std::string error;
  if (!DecodeDib(file.subspan(kFileHeaderSize, offBits - kFileHeaderSize), file.subspan(offBits),
                 picture, error))
    return {false, error};
  working = std::move(picture);
  return {};
}

}  // namespace picture

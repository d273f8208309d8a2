// Device-independent bitmap (DIB) decoding: the pixel format shared by BMP
// files and the bitmaps inside metafile records.
//
// Contract:
// - `info` is a BITMAPINFO: an info header of 12 bytes (OS/2 1.x core header)
//   or of 40 bytes or more (40, 52, 56, 64, 108, 124 ...), then the bit-field
//   masks where they follow the header, then the colour table. Everything up
//   to the end of `info` may hold colour-table entries; `bits` is the pixel
//   array, rows padded to 4 bytes.
// - Accepted: 1 plane; 1, 4, 8, 16, 24 or 32 bits per pixel; BI_RGB, BI_RLE8
//   (8 bpp), BI_RLE4 (4 bpp), BI_BITFIELDS and BI_ALPHABITFIELDS (16 and
//   32 bpp). Rows bottom-up, or top-down for a negative height (not with
//   RLE). Everything else fails: other header sizes (such as the 16-byte
//   OS/2 2.x header), planes other than 1, 2 or 64 bpp, JPEG/PNG payloads,
//   the OS/2 Huffman and RLE24 compressions.
// - Limits: width and height at least 1 and width x height within
//   kMaxPixels, checked before anything is allocated. Sizes are computed in
//   64-bit arithmetic. Work is bounded by the pixel count plus the input
//   size, whatever the input holds.
// - Colour table: biClrUsed entries (0 means 2^bpp), at most 2^bpp, and no
//   more than fit in `info`. Core headers use 3-byte RGBTRIPLE entries and
//   as many as fit (up to 2^bpp); longer headers use 4-byte RGBQUADs.
//   Tables of 16 and more bits per pixel are ignored.
// - Bit fields: masks follow a 40-byte header, and lie inside any header of
//   52 bytes or more (the 64-byte OS/2 2.x header has no masks). Each channel
//   is expanded to 0..255 as round(value x 255 / fieldMax), fieldMax being
//   the mask shifted down to bit 0, so full-scale fields of any width give
//   255 and fields wider than 8 bits are scaled down. An empty mask gives 0.
//   Alpha is ignored. Without masks, 16 bpp is 5-5-5 and 32 bpp is 8-8-8.
// - Pixels the data does not supply decode as if their bits were zero: the
//   colour of table entry 0 for 1-8 bpp, black for 16-32 bpp. This covers
//   truncated pixel data (rows already read are kept), pixels an RLE stream
//   skips with a delta or an early end of line or bitmap, and RLE streams that
//   stop short. Indices past the colour table give black. RLE runs that pass
//   the end of a row are clipped to it. None of this is a failure.
// - Output: a new Raster of width x height, top row first, every pixel set.
//   On failure `out` is left untouched and `error` holds a short reason.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "picture/raster.h"

namespace picture {

inline constexpr std::uint32_t kBiRgb = 0;
inline constexpr std::uint32_t kBiRle8 = 1;
inline constexpr std::uint32_t kBiRle4 = 2;
inline constexpr std::uint32_t kBiBitfields = 3;
inline constexpr std::uint32_t kBiAlphaBitfields = 6;

// Everything needed to decode the pixel array, read from the info block.
struct DibFormat {
  std::uint32_t headerSize = 0;
  int width = 0;   // at least 1
  int height = 0;  // at least 1, whichever way the rows are stored
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = kBiRgb;
  // Red, green and blue masks for 16 and 32 bpp (the defaults without bit
  // fields); unused below 16 bpp.
  std::array<std::uint32_t, 3> masks{};
  // Colour table for 1-8 bpp. Entries from colourCount on are black, so an
  // index past the file's table reads black. A caller may replace entries
  // (a metafile's DIB_PAL_COLORS bitmap, for one) before decoding.
  int colourCount = 0;
  std::array<Rgb, 256> colours{};
};

// Reads and validates the info block. False with a reason when the header is
// short, of an unsupported kind or too large.
bool ReadDibFormat(std::span<const std::uint8_t> info, DibFormat& format, std::string& error);

// Decodes the pixel array of a format that ReadDibFormat accepted. Fails only
// when `bits` is empty or memory runs out.
bool DecodeDibPixels(const DibFormat& format, std::span<const std::uint8_t> bits, Raster& out,
                     std::string& error);

// ReadDibFormat followed by DecodeDibPixels.
bool DecodeDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits, Raster& out,
               std::string& error);

}  // namespace picture

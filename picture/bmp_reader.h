// Windows bitmap (.bmp) files.
//
// Contract:
// - The file is a 14-byte BITMAPFILEHEADER starting with "BM", then a DIB
//   whose accepted forms and limits are those of picture/dib.h: 12-byte or
//   40-byte-or-longer info header, 1 plane, 1/4/8/16/24/32 bits per pixel,
//   BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS, BI_ALPHABITFIELDS, at most
//   kMaxPixels pixels (checked before allocating).
// - The info block runs from byte 14 up to bfOffBits, so the colour table is
//   whatever of it fits there; the pixel data starts at bfOffBits. An offset
//   at or past the end of the file fails. bfSize and the reserved fields are
//   not checked.
// - Recoverable damage (truncated pixel data, RLE streams that skip pixels
//   or overrun rows, indices past the colour table) loads; see picture/dib.h
//   for the colour such pixels get.
// - A successful load replaces the working bitmap with the picture, which
//   covers every pixel (the drawn load at the picture's natural size). A
//   failure (a LoadResult that is not ok, with the reason) leaves the working
//   bitmap untouched.
// - The file is taken as bytes in memory, whatever their origin, so the
//   function also serves as a fuzzing entry point.
#pragma once

#include <cstdint>
#include <span>

#include "picture/load_result.h"
#include "picture/raster.h"

namespace picture {

LoadResult LoadBmp(std::span<const std::uint8_t> file, Raster& working);

}  // namespace picture

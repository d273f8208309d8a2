// Loads a PNG picture into the working bitmap (a drawn load).
//
// Contract:
// - `file` is the whole file in memory; it is only read, never kept.
// - Every kind of PNG is read: greyscale, palette, RGB, each with or without
//   alpha, 1 to 16 bits a sample, interlaced (Adam7) or not.
// - Samples are taken as stored. Gamma, chromaticities, sRGB intent, colour
//   profiles, significant bits and the background colour are not applied:
//   every chunk but IHDR, PLTE, tRNS, IDAT and IEND is skipped, only its CRC
//   checked.
// - 16-bit samples, colour and alpha alike, are first reduced to 8 bits,
//   rounded to nearest: v8 = (v16 * 255 + 32767) / 65535.
// - Transparency, from an alpha channel or from tRNS (palette alphas, or the
//   one transparent grey or RGB value, compared at the file's own depth), is
//   composited over white on the 8-bit values:
//     c' = (a * c + (255 - a) * 255 + 127) / 255,
//   which is a * c + (255 - a) * 255 divided by 255 and rounded to nearest.
//   A transparent background thus turns white, where nothing is cut.
// - A palette index beyond the palette's entries is black (and opaque unless
//   tRNS says otherwise).
// - The natural size is IHDR's width and height. libpng itself refuses a
//   width or height over kMaxPixels while it reads IHDR; the size is checked
//   against SizeWithinLimit when the image data begin, before anything of
//   the picture's size is allocated. libpng's row buffers may cost no more
//   than the bitmap plus 64 MiB: a wider picture (one a few pixels high and
//   many wide) fails with "picture too large", the loader's words for any
//   picture beyond what may be held, and the working bitmap is untouched.
// - libpng's warnings, and the damage it reports as benign (a bad CRC in an
//   ancillary chunk, compressed data beyond the last row, an IDAT chunk after
//   a later chunk), do not fail the load.
// - When the image data begin (the first IDAT chunk) the working bitmap takes
//   the picture's size (size change rule) and the rows go straight into it.
//   From then on every pixel ends either decoded or white, whatever the
//   outcome: nothing of the earlier picture remains.
// - A file that ends inside or after its image data (cut short) loads
//   successfully with what was decoded: for a non-interlaced file the rows
//   decoded so far and white below them; for an interlaced file the pixels
//   that the passes read so far filled and white everywhere else, which
//   shows the picture coarse or unfinished rather than not at all.
// - Failures before the image data begin (not a PNG, a damaged or invalid
//   IHDR, a bad CRC in a critical chunk, no IDAT, over the size cap, a file
//   that ends before its first IDAT, out of memory) leave the working bitmap
//   untouched. A libpng error once the image data have begun (a bad CRC in an
//   IDAT or a later critical chunk, a damaged compressed stream, an unknown
//   row filter) fails with the bitmap at the new size holding the pixels
//   decoded before the error, white elsewhere.
// - Failures come back as a LoadResult that is not ok, whose reason starts
//   with "PNG: " and is libpng's own message where libpng gave one.
#pragma once

#include <cstdint>
#include <span>

#include "picture/load_result.h"
#include "picture/raster.h"

namespace picture {

LoadResult LoadPng(std::span<const std::uint8_t> file, Raster& working);

}  // namespace picture

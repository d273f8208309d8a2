// Loads a JPEG picture into the working bitmap (a drawn load).
//
// Contract:
// - `file` is the whole file in memory; it is only read, never kept.
// - The natural size is the frame header's width and height at full scale.
//   It is checked against SizeWithinLimit before anything is allocated.
// - Decoding uses libjpeg's default settings (accurate integer IDCT, fancy
//   upsampling, block smoothing). Orientation metadata is not applied.
//   - 3 components: RGB as libjpeg converts it.
//   - 1 component (greyscale): libjpeg's one-pass quantizer with 236 colours
//     and Floyd-Steinberg dithering, so every pixel is grey at one of the
//     levels (255 * j + 117) / 235; this equals
//     `djpeg -onepass -colors 236 -dither fs` pixel for pixel.
//   - 4 components (CMYK or YCCK): decoded to CMYK and converted as Adobe
//     files store it, inverted: R = C * K / 255, G = M * K / 255,
//     B = Y * K / 255, rounded to nearest.
//   - 2 components and precisions other than 8 bits fail.
//   - Files of more than 500 scans fail (every scan costs a pass over the
//     picture, data or not), as `djpeg -maxscans 500` does.
// - Recoverable damage (libjpeg warnings) does not fail: what could be decoded
//   is shown, and the result's warning says so (for a file cut short, how
//   much of the picture's bottom is filled grey).
// - Once the header is accepted the working bitmap takes the picture's size
//   (size change rule) and libjpeg writes the rows straight into it; a
//   successful load covers every pixel.
// - Failure before the pixel data (unreadable header, unsupported kind, over
//   the size cap, out of memory) leaves the working bitmap untouched. When
//   libjpeg rejects the pixel data the load fails with the bitmap at the new
//   size: the old pixels where the rectangles overlap, white elsewhere, and
//   any rows decoded before the rejection. Progressive and multi-scan files
//   are read whole before the first row, so their rejection draws nothing.
// - Failures come back as a LoadResult that is not ok, whose reason starts
//   with "JPEG: " and is libjpeg's own message where libjpeg gave one.
#pragma once

#include <cstdint>
#include <span>

#include "picture/load_result.h"
#include "picture/raster.h"

namespace picture {

LoadResult LoadJpeg(std::span<const std::uint8_t> file, Raster& working);

}  // namespace picture

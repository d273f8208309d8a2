// Resampling the working bitmap to another size, for a job that asks for a
// number of dots rather than one dot per pixel.
//
// Contract:
// - Each axis on its own: a shrinking axis averages the source pixels over
//   each new pixel's exact footprint (area weights); an enlarging axis
//   interpolates linearly between source pixel centres, with the centres of
//   the first and last pixels of both sizes aligned at the same places as in
//   the picture (centre of new pixel i at (i + 0.5) x old / new - 0.5 in
//   source pixels, clamped to the picture).
// - Works on the stored 8-bit values (no gamma), rounds to nearest.
// - The source is not changed. Throws std::length_error when the new size is
//   below 1 or beyond kMaxPixels, as a Raster of that size would.
#pragma once

#include "picture/raster.h"

namespace picture {

Raster Resample(const Raster& source, int width, int height);

}  // namespace picture

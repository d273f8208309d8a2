// Loads an enhanced metafile (".emf") into the working bitmap by playing its
// records, as the operating system's graphics interface would.
//
// Contract:
// - The header must be a header record (type 1) of at least 88 bytes, a
//   multiple of 4 and within the file, with the " EMF" signature, and its
//   nBytes must lie within the file; records after nBytes are ignored.
//   Otherwise the load fails (a LoadResult that is not ok, with the reason)
//   and the working bitmap is left as it was.
// - Natural size W x H: round(frame extent x szlDevice / (szlMillimeters x
//   100)) per axis, halves away from zero. A result below 1 in either
//   direction (a device of 0 mm included) empties the working bitmap and is
//   not a failure. W x H beyond kMaxPixels fails before anything changes.
// - Otherwise the working bitmap takes the size W x H by the size change
//   rule, and the records are played so that the picture frame covers pixels
//   (0, 0) to (W - 1, H - 1). Only what the records paint changes pixels;
//   drawing is aliased. The 14031 x 9921 pages of real files (139 M pixels)
//   load in a few seconds and need the raster's own 418 MB only: the player
//   paints straight into the raster's rows.
// - Damage after the header is recoverable: play stops at the first record
//   whose size or counts do not fit, keeping what was drawn, and the load
//   succeeds. Work is bounded too (see picture/emf/playback.h).
// - Text needs a QGuiApplication (Qt's font database); without one the text
//   records draw nothing.
#pragma once

#include <cstdint>
#include <span>

#include "picture/load_result.h"
#include "picture/raster.h"

namespace picture {

LoadResult LoadEmf(std::span<const std::uint8_t> file, Raster& working);

}  // namespace picture

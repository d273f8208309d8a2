// Loads a GIF picture into the working bitmap: its first frame on the
// logical screen.
//
// Contract:
// - `file` is the whole file in memory; it is only read, never kept.
// - The raster is the logical screen enlarged so that every frame fits
//   (left + width, top + height of each frame with pixels), white, with the
//   first frame's pixels at the frame's offset. Later frames count only for
//   that size; their pixels, delays and disposal, and the background colour
//   play no part.
// - A pixel takes the colour that the first frame's local colour table gives
//   its index, else the global table's. Transparency is not applied. An index
//   beyond the table's entries is black. Interlaced rows go to their true rows.
// - A frame of zero width or height has no pixels: it places nothing and does
//   not enlarge the raster.
// - A raster over SizeWithinLimit fails; the check is made at each frame
//   descriptor, before anything of that size is allocated.
// - Damage after the first frame's descriptor is recovered, not reported: when
//   the first frame's data end early, the pixels not reached show the table
//   colour of the frame's transparent index, or of index 0 without one; a
//   damaged later frame stops the walk and the frames read so far set the size.
// - A file that holds no frame empties the working bitmap and succeeds. A
//   raster with no pixels (a logical screen of zero width or height and no
//   frame with pixels) is empty as well.
// - Failures: no "GIF" signature, a file that ends or breaks before the first
//   frame's descriptor has been read, a first frame with neither a local nor a
//   global colour table, a raster over the size cap. A failure (a LoadResult
//   that is not ok, its reason starting with "GIF: ") leaves the working
//   bitmap untouched; a success replaces it whole.
#pragma once

#include <cstdint>
#include <span>

#include "picture/load_result.h"
#include "picture/raster.h"

namespace picture {

LoadResult LoadGif(std::span<const std::uint8_t> file, Raster& working);

}  // namespace picture

/*
 * Serves the loader's metafile row by handing each call straight to the in-process player,
 * returning its result unchanged.
 */
#include "picture/emf/player.h"
#include "picture/metafile.h"

namespace picture {

LoadResult LoadMetafile(std::span<const std::uint8_t> file, Raster& working) {
  return LoadEmf(file, working);
}

}  // namespace picture

/*
 * Refuses every metafile picture with a failure reason, leaving the working bitmap untouched.
 */
#include "picture/emf_player.h"

namespace picture {

LoadResult LoadEmf(std::span<const std::uint8_t>, Raster&) {
  return {false, "metafile pictures are not supported yet"};
}

}  // namespace picture

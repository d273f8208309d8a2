#include "picture/gif_reader.h"

namespace picture {

LoadResult LoadGif(std::span<const std::uint8_t>, Raster&) {
  return {false, "GIF pictures are not supported yet"};
}

}  // namespace picture

#include "picture/jpeg_reader.h"

namespace picture {

LoadResult LoadJpeg(std::span<const std::uint8_t>, Raster&) {
  return {false, "JPEG pictures are not supported yet"};
}

}  // namespace picture

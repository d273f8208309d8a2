#include "picture/bmp_reader.h"

namespace picture {

LoadResult LoadBmp(std::span<const std::uint8_t>, Raster&) { return {false, "not yet"}; }

}  // namespace picture

// Loads a GIF picture into the working bitmap.
#pragma once

#include <cstdint>
#include <span>

#include "picture/loader.h"
#include "picture/raster.h"

namespace picture {

LoadResult LoadGif(std::span<const std::uint8_t> file, Raster& working);

}  // namespace picture

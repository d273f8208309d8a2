// Loads a metafile picture into the working bitmap.
#pragma once

#include <cstdint>
#include <span>

#include "picture/loader.h"
#include "picture/raster.h"

namespace picture {

LoadResult LoadEmf(std::span<const std::uint8_t> file, Raster& working);

}  // namespace picture

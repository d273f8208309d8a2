// Loads a Windows bitmap into the working bitmap.
#pragma once

#include <cstdint>
#include <span>

#include "picture/loader.h"
#include "picture/raster.h"

namespace picture {

LoadResult LoadBmp(std::span<const std::uint8_t> file, Raster& working);

}  // namespace picture

// Rasters the picture tests start from; no Qt, so the bitmap's own tests can
// use them too.
#pragma once

#include <cstdint>

#include "picture/raster.h"

namespace picture::test_support {

// A raster whose pixel (x, y) is (x, y, 7), so every kept pixel shows where it
// came from, and a failed or skipped load can be seen to leave it as it was.
inline Raster Numbered(int width, int height) {
  Raster r(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      r.setPixel(x, y, Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7});
    }
  }
  return r;
}

// A working bitmap that already holds an earlier picture.
inline Raster EarlierPicture(int width, int height, Rgb colour) {
  Raster raster(width, height);
  raster.Fill(colour);
  return raster;
}

}  // namespace picture::test_support

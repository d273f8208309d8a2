// The working bitmap: its size change rule and its pixel cap.
#include "picture/raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "tests/picture/test_rasters.h"

namespace {

using picture::test_support::Numbered;

using picture::Raster;
using picture::Rgb;

// The colour Resize gives every pixel outside the kept overlap, and every pixel of a raster grown
// from empty.
constexpr Rgb kWhite{255, 255, 255};

// Rasters start from Numbered, so a kept pixel (x, y) must still read (x, y, 7). For
// WiderButShorter, 2 x 4 to 5 x 1, only (0,0) and (1,0) stay; x 2 to 4 of row 0 turn white, and
// rows 1 to 3 are gone.
TEST(RasterResize, KeepsTheTopLeftOverlapAndWhitensTheRest) {
  struct Case {
    const char* name;
    int fromWidth, fromHeight;
    int toWidth, toHeight;
  };
  const Case kCases[] = {
      {"Wider", 2, 3, 4, 3},           {"Taller", 3, 2, 3, 4},    {"Smaller", 4, 4, 2, 3},
      {"WiderButShorter", 2, 4, 5, 1}, {"FromEmpty", 0, 0, 2, 2}, {"SameSize", 3, 2, 3, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Raster r = Numbered(c.fromWidth, c.fromHeight);
    r.Resize(c.toWidth, c.toHeight);
    ASSERT_EQ(r.width(), c.toWidth);
    ASSERT_EQ(r.height(), c.toHeight);
    for (int y = 0; y < c.toHeight; ++y)
      for (int x = 0; x < c.toWidth; ++x) {
        const bool kept = x < c.fromWidth && y < c.fromHeight;
        const Rgb want =
            kept ? Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7} : kWhite;
        EXPECT_EQ(r.pixel(x, y), want) << "at " << x << "," << y;
      }
  }
}

// A zero side makes both sides 0, not 0 x 3, so a later grow has no old pixels to keep.
TEST(RasterResize, ZeroInEitherDirectionEmpties) {
  for (const auto& [width, height] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    Raster r = Numbered(2, 2);
    r.Resize(width, height);
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(r.width(), 0);
    EXPECT_EQ(r.height(), 0);
    // Growing again starts from nothing: all white.
    r.Resize(1, 1);
    EXPECT_EQ(r.pixel(0, 0), kWhite);
  }
}

TEST(RasterResize, BeyondThePixelCapThrowsAndKeepsTheRaster) {
  Raster r = Numbered(2, 2);
  // 16385 x 16384 is 2^28 + 16384 pixels, over the cap; the raster must still equal a fresh
  // Numbered(2, 2), so nothing changed before the throw.
  EXPECT_THROW(r.Resize(16385, 16384), std::length_error);
  EXPECT_EQ(r, Numbered(2, 2));
}

// An unfilled raster has the size and the limits of a white one; only its
// pixels are left to whoever fills them.
TEST(RasterUnfilled, SizeAndLimitsAsAWhiteRaster) {
  const Raster r = Raster::Unfilled(3, 2);
  EXPECT_EQ(r.width(), 3);
  EXPECT_EQ(r.height(), 2);
  // 9 is the width of 3 times 3 bytes per pixel.
  EXPECT_EQ(r.stride(), 9u);
  EXPECT_TRUE(Raster::Unfilled(0, 5).empty());
  // A negative side gives an empty raster rather than a throw.
  EXPECT_TRUE(Raster::Unfilled(5, -1).empty());
  EXPECT_THROW(Raster::Unfilled(16385, 16384), std::length_error);
}

// 16384 x 16384 is exactly 2^28 and allowed, one more pixel is not; 2^32 x 2^32 gives 2^64, which
// does not fit in std::int64_t, and must still be refused.
TEST(RasterSize, LimitIsTwoToThe28Pixels) {
  struct Case {
    std::int64_t width, height;
    bool within;
  };
  const Case kCases[] = {
      {1, 1, true},          {16384, 16384, true},  // exactly 2^28
      {16385, 16384, false}, {268435456, 1, true},
      {268435457, 1, false}, {0, 5, false},
      {5, -1, false},        {std::int64_t{1} << 32, std::int64_t{1} << 32, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(picture::SizeWithinLimit(c.width, c.height), c.within);
  }
}

}  // namespace

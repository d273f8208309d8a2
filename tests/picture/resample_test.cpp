// Resampling by hand-worked values: area averages when shrinking, linear
// interpolation between aligned centres when enlarging.
#include "picture/resample.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

using picture::Raster;

// A grey picture of one row per list, top row first.
Raster Greys(std::initializer_list<std::initializer_list<int>> rows) {
  // The width is taken from the first row, so every row must have that many values; R, G and B are
  // equal, so Reds can stand for all three.
  Raster r(static_cast<int>(rows.begin()->size()), static_cast<int>(rows.size()));
  int y = 0;
  for (const auto& row : rows) {
    int x = 0;
    for (int v : row) {
      const auto c = static_cast<std::uint8_t>(v);
      r.setPixel(x++, y, {c, c, c});
    }
    ++y;
  }
  return r;
}

std::vector<std::vector<int>> Reds(const Raster& r) {
  std::vector<std::vector<int>> rows;
  for (int y = 0; y < r.height(); ++y) {
    rows.emplace_back();
    for (int x = 0; x < r.width(); ++x) rows.back().push_back(r.pixel(x, y).r);
  }
  return rows;
}

// Halving averages (0,100,100,0) to 50 and (200,200,0,40) to 110. From 3 to 2 each output covers
// 1.5 sources: (0 + 0.5 x 90) / 1.5 = 30 and (0.5 x 90 + 180) / 1.5 = 150. Doubling puts output
// centres at source positions -0.25, 0.25, 0.75 and 1.25; the outer two are held at 0 and 200, the
// inner ones give 50 and 150.
TEST(Resample, WorkedSizes) {
  struct Case {
    const char* name;
    Raster source;
    int width;
    int height;
    std::vector<std::vector<int>> expected;
  };
  const Case cases[] = {
      {"halving averages each 2 x 2 block",
       Greys({{0, 100, 200, 200}, {100, 0, 0, 40}}),
       2,
       1,
       {{50, 110}}},
      {"3 to 2 weighs a split pixel by its share", Greys({{0, 90, 180}}), 2, 1, {{30, 150}}},
      {"doubling interpolates between centres", Greys({{0, 200}}), 4, 1, {{0, 50, 150, 200}}},
      {"enlarging down, shrinking across",
       Greys({{0, 100}, {200, 100}}),
       1,
       3,
       {{50}, {100}, {150}}},
      {"the same size is a copy", Greys({{7, 8}, {9, 10}}), 2, 2, {{7, 8}, {9, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Reds(picture::Resample(c.source, c.width, c.height)), c.expected);
  }
}

TEST(Resample, ChannelsStayApartAndTheSourceIsKept) {
  Raster source(2, 1);
  source.setPixel(0, 0, {255, 0, 10});
  source.setPixel(1, 0, {0, 255, 30});
  const Raster copy = source;
  const Raster one = picture::Resample(source, 1, 1);
  // Red (255 + 0) / 2 = 127.5 comes out as 128, and blue (10 + 30) / 2 = 20; copy shows the source
  // untouched.
  EXPECT_EQ(one.pixel(0, 0), (picture::Rgb{128, 128, 20}));
  EXPECT_EQ(source, copy);
}

TEST(Resample, RefusesSizesARasterCannotHave) {
  const Raster source = Greys({{1, 2}});
  EXPECT_THROW(picture::Resample(source, 0, 1), std::length_error);
  // Width 0 has no pixels, and 2^16 x 2^13 = 2^29 is over the 2^28 cap.
  EXPECT_THROW(picture::Resample(source, 1 << 16, 1 << 13), std::length_error);
}

}  // namespace

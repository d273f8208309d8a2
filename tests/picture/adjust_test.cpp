// The picture adjustments by hand-worked values: each transfer function on
// the brightness scale 0..765, the normalize range from a histogram, their
// order in the tone table, the unsharp mask, and the greys written.
#include "picture/adjust.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using picture::Adjustments;
using picture::Raster;

struct TransferCase {
  const char* name;
  double in;
  double amount;
  double out;
};

void ExpectTransfer(double (*transfer)(double, double), const std::vector<TransferCase>& cases) {
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(transfer(c.in, c.amount), c.out, 1e-9);
  }
}

TEST(PictureAdjust, BrightnessAddsAShareOfWhite) {
  ExpectTransfer([](double v, double a) { return picture::Brightened(v, static_cast<int>(a)); },
                 {
                     {"neutral", 300, 0, 300},
                     {"a fifth of white lighter", 300, 20, 453},
                     {"darker, clamped at black", 300, -50, 0},
                     {"lighter, clamped at white", 700, 10, 765},
                     {"-100 is black throughout", 765, -100, 0},
                     {"100 is white throughout", 0, 100, 765},
                 });
}

TEST(PictureAdjust, ContrastTurnsAboutMidGrey) {
  ExpectTransfer([](double v, double a) { return picture::Contrasted(v, static_cast<int>(a)); },
                 {
                     {"neutral", 300, 0, 300},
                     {"neutral keeps white", 765, 0, 765},
                     {"50 doubles the distance from mid grey", 300, 50, 217.5},
                     {"-50 halves it", 300, -50, 341.25},
                     {"clamped at white", 600, 50, 765},
                     {"-100 is mid grey throughout", 100, -100, 382.5},
                     {"100 turns the darker half black", 382, 100, 0},
                     {"and the lighter half white", 383, 100, 765},
                 });
}

TEST(PictureAdjust, GammaAboveOneLightens) {
  ExpectTransfer(picture::GammaCorrected,
                 {
                     {"neutral", 300, 1, 300},
                     {"2: the square root, 4/9 of white to 2/3", 340, 2, 510},
                     {"0.5: the square, 2/3 of white to 4/9", 510, 0.5, 340},
                     {"0.5, 8/9 of white to 64/81", 680, 0.5, 604.4444444444445},
                     {"black stays black", 0, 3, 0},
                     {"white stays white", 765, 0.2, 765},
                     {"beyond the range: 5, the fifth root", 340, 9, 650.4664953191533},
                     {"not a number: none", 300, std::numeric_limits<double>::quiet_NaN(), 300},
                 });
}

TEST(PictureAdjust, StretchMapsTheRangeToBlackAndWhite) {
  struct Case {
    const char* name;
    double in;
    int dark;
    int light;
    double out;
  };
  const Case cases[] = {
      {"the dark end is black", 100, 100, 600, 0},
      {"the middle is mid grey", 350, 100, 600, 382.5},
      {"the light end is white", 600, 100, 600, 765},
      {"darker is clamped", 50, 100, 600, 0},
      {"lighter is clamped", 700, 100, 600, 765},
      {"no range: left as it is", 300, 300, 300, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(picture::Stretched(c.in, c.dark, c.light), c.out, 1e-9);
  }
}

TEST(PictureAdjust, NormalizeRangeCutsHalfAPercentAtEachEnd) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::int64_t>> counts;  // brightness, pixels
    int dark;
    int light;
  };
  const Case cases[] = {
      {"no pixels", {}, 0, 765},
      {"two tones", {{100, 500}, {600, 500}}, 100, 600},
      // 4 of 1000 pixels are fewer than 0.5 %: the next tone is where the
      // darkest 0.5 % end; the 5 lightest are exactly 0.5 %.
      {"a few outliers", {{10, 4}, {20, 1}, {400, 990}, {700, 5}}, 20, 700},
      {"one tone", {{300, 7}}, 300, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    picture::BrightnessHistogram histogram{};
    for (const auto& [b, n] : c.counts) histogram[static_cast<std::size_t>(b)] = n;
    const picture::ToneRange range = picture::NormalizeRange(histogram);
    EXPECT_EQ(range.dark, c.dark);
    EXPECT_EQ(range.light, c.light);
  }
}

// Normalize, brightness, contrast, gamma, in that order, rounded once.
TEST(PictureAdjust, ToneTableComposesInOrder) {
  struct Case {
    const char* name;
    Adjustments adjustments;
    picture::ToneRange range;
    int in;
    int out;
  };
  const Case cases[] = {
      // 350 stretched from 100..600 is 382.5, then 76.5 lighter: 459.
      {"normalize before brightness", {.brightness = 10, .normalize = true}, {100, 600}, 350, 459},
      // 600 - 153 = 447, twice as far from mid grey: 511.5, rounded up; the
      // other way round 600 would be white, then 612.
      {"brightness before contrast", {.brightness = -20, .contrast = 50}, {}, 600, 512},
      // Then the square root of 511.5 / 765 of white: 625.54.
      {"gamma last", {.brightness = -20, .contrast = 50, .gamma = 2}, {}, 600, 626},
      {"a range only with normalize on", {.brightness = 10}, {100, 600}, 350, 427},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(picture::MakeToneTable(c.adjustments, c.range)[static_cast<std::size_t>(c.in)],
              c.out);
  }
  const picture::ToneTable neutral = picture::MakeToneTable({});
  for (int b = 0; b <= picture::kWhiteBrightness; ++b) {
    EXPECT_EQ(neutral[static_cast<std::size_t>(b)], b);
  }
}

// A picture of one row per list, each pixel given by its brightness and
// written as Adjust writes greys.
Raster Brightnesses(std::initializer_list<std::initializer_list<int>> rows) {
  Raster r(static_cast<int>(rows.begin()->size()), static_cast<int>(rows.size()));
  int y = 0;
  for (const auto& row : rows) {
    int x = 0;
    for (const int b : row) {
      const auto third = static_cast<std::uint8_t>(b / 3);
      r.setPixel(x++, y,
                 {static_cast<std::uint8_t>(third + (b % 3 > 0)),
                  static_cast<std::uint8_t>(third + (b % 3 > 1)), third});
    }
    ++y;
  }
  return r;
}

std::vector<std::vector<int>> BrightnessesOf(const Raster& r) {
  std::vector<std::vector<int>> rows;
  for (int y = 0; y < r.height(); ++y) {
    rows.emplace_back();
    for (int x = 0; x < r.width(); ++x) {
      const picture::Rgb p = r.pixel(x, y);
      rows.back().push_back(p.r + p.g + p.b);
    }
  }
  return rows;
}

// An edge from 300 to 400 across: the blur 1 4 6 4 1 / 16 along the row
// gives 300, 306.25, 331.25, 368.75, 393.75, 400, and the mask adds the
// amount times the difference; down the columns nothing changes.
TEST(PictureAdjust, SharpenIsAnUnsharpMaskOfOneDot) {
  struct Case {
    const char* name;
    double amount;
    std::vector<int> row;
  };
  const Case cases[] = {
      {"amount 1", 1, {300, 294, 269, 431, 406, 400}},
      {"amount 0.5", 0.5, {300, 297, 284, 416, 403, 400}},
      // Clamped at black and white: 300 - 3 x 31.25 and 400 + 3 x 31.25
      // stay inside, 3 x 6.25 too.
      {"amount 3", 3, {300, 281, 206, 494, 419, 400}},
  };
  const Raster edge = Brightnesses({{300, 300, 300, 400, 400, 400},
                                    {300, 300, 300, 400, 400, 400},
                                    {300, 300, 300, 400, 400, 400}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Raster sharpened;
    picture::Adjust(edge, {.sharpen = c.amount}, sharpened);
    EXPECT_EQ(BrightnessesOf(sharpened), std::vector<std::vector<int>>(3, c.row));
    // In place, the same.
    Raster inPlace = edge;
    picture::Adjust(inPlace, {.sharpen = c.amount}, inPlace);
    EXPECT_EQ(inPlace, sharpened);
  }
}

// A lone dark dot on a light ground, sharpened: darker at its centre, a
// lighter ring around it, on both axes alike.
TEST(PictureAdjust, SharpenActsAlongBothAxes) {
  Raster dot(5, 5);
  dot.Fill({170, 170, 170});
  dot.setPixel(2, 2, {100, 100, 100});
  Raster sharpened;
  picture::Adjust(dot, {.sharpen = 1}, sharpened);
  // The dot is 210 below 510; the blur keeps 36/256 of that at the centre,
  // 24/256 beside it, 16/256 diagonally, 6/256 two away, 4/256 and 1/256
  // further out; the mask adds as much again around the dot.
  const std::vector<std::vector<int>> expected = {{511, 513, 515, 513, 511},
                                                  {513, 523, 530, 523, 513},
                                                  {515, 530, 120, 530, 515},
                                                  {513, 523, 530, 523, 513},
                                                  {511, 513, 515, 513, 511}};
  EXPECT_EQ(BrightnessesOf(sharpened), expected);
}

// A large picture is sharpened in bands of rows, on threads of their own,
// in place too: every row must come out as if the picture were done in one
// piece. Rows of one grey each make the columns alike, so the large picture's
// every column must be the one-column picture's result (too small for bands).
TEST(PictureAdjust, BandsOfALargePictureMeetWithoutASeam) {
  constexpr int kWide = 700;
  constexpr int kHigh = 500;  // 350000 pixels: more than a band's worth
  std::vector<std::uint8_t> greys;
  std::uint32_t state = 12345;
  for (int y = 0; y < kHigh; ++y) {
    state = state * 1103515245u + 12345u;
    greys.push_back(static_cast<std::uint8_t>(state >> 24));
  }
  const auto rows = [&greys](int width) {
    Raster r(width, kHigh);
    for (int y = 0; y < kHigh; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint8_t g = greys[static_cast<std::size_t>(y)];
        r.setPixel(x, y, {g, g, g});
      }
    }
    return r;
  };
  const Adjustments adjustments{.gamma = 1.5, .normalize = true, .sharpen = 2};
  Raster column;
  picture::Adjust(rows(1), adjustments, column);
  Raster large;
  picture::Adjust(rows(kWide), adjustments, large);
  Raster inPlace = rows(kWide);
  picture::Adjust(inPlace, adjustments, inPlace);
  for (int y = 0; y < kHigh; ++y) {
    SCOPED_TRACE(y);
    for (const int x : {0, kWide / 2, kWide - 1}) {
      ASSERT_EQ(large.pixel(x, y), column.pixel(0, y));
      ASSERT_EQ(inPlace.pixel(x, y), column.pixel(0, y));
    }
  }
}

// The greys written sum to the brightness exactly, whatever its remainder
// by 3; colour does not survive an adjustment.
TEST(PictureAdjust, WritesGreysOfTheExactBrightness) {
  Raster colours(3, 1);
  colours.setPixel(0, 0, {200, 50, 50});  // 300 + 7.65 = 307.65: 308
  colours.setPixel(1, 0, {0, 0, 1});      // 1 + 7.65: 9
  colours.setPixel(2, 0, {255, 255, 250});
  Raster adjusted;
  picture::Adjust(colours, {.brightness = 1}, adjusted);
  EXPECT_EQ(adjusted.pixel(0, 0), (picture::Rgb{103, 103, 102}));
  EXPECT_EQ(adjusted.pixel(1, 0), (picture::Rgb{3, 3, 3}));
  EXPECT_EQ(adjusted.pixel(2, 0), picture::kWhite);
}

TEST(PictureAdjust, NormalizeStretchesThePicturesOwnRange) {
  const Raster flat = Brightnesses({{100, 350, 600}, {100, 350, 600}});
  Raster adjusted;
  picture::Adjust(flat, {.normalize = true}, adjusted);
  EXPECT_EQ(BrightnessesOf(adjusted), (std::vector<std::vector<int>>(2, {0, 383, 765})));
}

TEST(PictureAdjust, EmptyPictureStaysEmpty) {
  Raster adjusted(2, 2);
  picture::Adjust(Raster(), {.gamma = 2, .sharpen = 1}, adjusted);
  EXPECT_TRUE(adjusted.empty());
}

}  // namespace

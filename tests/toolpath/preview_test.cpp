// The preview of the cut: the worked example's holes measured on the drawn
// face against their diameters worked by hand, the mean of the pixels'
// coverage at one output pixel per dot or fewer, and the preview's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "tests/support/periodicity.h"
#include "tests/toolpath/test_support.h"
#include "toolpath/coverage.h"
#include "toolpath/preview.h"

namespace {

using namespace testing_support;

// The share of an output pixel that holes cover, read back from its grey.
double ShareOf(std::uint8_t grey) {
  return (toolpath::kSurfaceGrey - grey) /
         static_cast<double>(toolpath::kSurfaceGrey - toolpath::kHoleGrey);
}

// The worked example's holes: top diameter = tip 0.2 + 2 x depth x tan 15,
// from the Z the program writes.
//   black,           Z-1.3585: 0.2 + 2.7170 x 0.267949 = 0.928018 mm
//   brightness 384,  Z-0.6766: 0.2 + 1.3532 x 0.267949 = 0.562589 mm
//   brightness 192,  Z-1.0175: 0.2 + 2.0350 x 0.267949 = 0.745277 mm
// Step 0.5 mm; at 100 output pixels per dot a hole's radius in pixels is
// diameter / 2 / 0.5 x 100.
TEST(Preview, WorkedExampleHolesHaveTheirHandWorkedDiameters) {
  const auto plan = toolpath::PlanRun(WorkedExampleTexts(), WorkedExamplePicture());
  ASSERT_TRUE(plan);
  EXPECT_NEAR(plan->holeDiameter[0], 0.928018, 1e-6);
  EXPECT_NEAR(plan->holeDiameter[384], 0.562589, 1e-6);
  EXPECT_NEAR(plan->holeDiameter[192], 0.745277, 1e-6);
  EXPECT_EQ(plan->holeDiameter[765], 0);

  const auto image = toolpath::RenderPreview(*plan, WorkedExamplePicture(), 100);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 300);
  ASSERT_EQ(image->height, 200);
  // Along the middle of each row of dots no hole of the other row reaches
  // (the widest reaches 92.8 pixels, the other row's centre line is 100
  // away), so the dark length on each half of a line is the half dot to the
  // picture's edge plus the radius of the hole there.
  auto darkLength = [&](int row, int from, int to) {
    double length = 0;
    for (int x = from; x < to; ++x) {
      length += ShareOf(image->grey[static_cast<std::size_t>(row) * 300 + x]);
    }
    return length;
  };
  struct Case {
    int row;
    int from;
    int to;
    double diameter;  // of the hole in that half
  };
  for (const Case c : {Case{50, 0, 150, 0.928018}, Case{50, 150, 300, 0.562589},
                       Case{150, 0, 150, 0.745277}, Case{150, 150, 300, 0.928018}}) {
    EXPECT_NEAR(darkLength(c.row, c.from, c.to), 50 + c.diameter / 2 / 0.5 * 100, 1.0)
        << "row " << c.row << " from " << c.from;
  }
  // The white dot between them is uncut in the middle.
  EXPECT_EQ(image->grey[50 * 300 + 150], toolpath::kSurfaceGrey);
  EXPECT_EQ(image->grey[150 * 300 + 150], toolpath::kSurfaceGrey);
}

// A grey ramp with holes that overlap their neighbours.
picture::Raster Ramp(int width, int height) {
  picture::Raster r(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      r.setPixel(x, y, Grey(static_cast<std::uint8_t>((x * 37 + y * 11) % 256)));
    }
  }
  return r;
}

// At one output pixel per dot each pixel is its dot's coverage; at fewer, and
// where no discs are drawn above it, the area-weighted mean of the dots it
// spans (here 2 x 2 blocks, and ratios that split dots between pixels).
TEST(Preview, WithoutDiscsItIsTheAreaWeightedMeanCoverage) {
  params::Job texts = WorkedExampleTexts();
  texts.dimension = "40";
  const picture::Raster picture = Ramp(12, 10);
  const auto plan = toolpath::PlanRun(texts, picture);
  ASSERT_TRUE(plan);
  std::vector<std::vector<double>> coverage;
  ASSERT_TRUE(toolpath::ComputeCoverageInBands(*plan, picture, 1,
                                               [&](int, int, std::span<const float> row) {
                                                 coverage.emplace_back(row.begin(), row.end());
                                               }));
  struct Case {
    double scale;
    int width;
    int height;
  };
  for (const Case c : {Case{1, 12, 10}, Case{0.5, 6, 5}, Case{0.3, 4, 3}, Case{1.5, 18, 15},
                       Case{2.2, 26, 22}, Case{3.7, 44, 37}}) {
    ASSERT_FALSE(toolpath::DrawsDiscs(*plan, c.scale)) << c.scale;
    const auto image = toolpath::RenderPreview(*plan, picture, c.scale);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, c.width);
    ASSERT_EQ(image->height, c.height);
    const double sx = static_cast<double>(c.width) / 12;
    const double sy = static_cast<double>(c.height) / 10;
    for (int oy = 0; oy < c.height; ++oy) {
      for (int ox = 0; ox < c.width; ++ox) {
        // Each dot's overlap with the output pixel, in output pixels.
        double share = 0;
        for (int y = 0; y < 10; ++y) {
          const double h =
              std::max(0.0, std::min(oy + 1.0, (y + 1) * sy) - std::max<double>(oy, y * sy));
          for (int x = 0; x < 12; ++x) {
            const double w =
                std::max(0.0, std::min(ox + 1.0, (x + 1) * sx) - std::max<double>(ox, x * sx));
            share += coverage[y][x] * w * h;
          }
        }
        EXPECT_NEAR(ShareOf(image->grey[static_cast<std::size_t>(oy) * c.width + ox]), share,
                    0.6 / (toolpath::kSurfaceGrey - toolpath::kHoleGrey))
            << c.scale << " at " << ox << ", " << oy;
      }
    }
  }
}

// Discs from four output pixels per dot up, and below only at a whole number
// of pixels per dot, where they repeat with the pixels.
TEST(Preview, DrawsDiscsWhereTheyCannotBeatWithThePixels) {
  params::Job texts = WorkedExampleTexts();
  texts.dimension = "40";
  const picture::Raster picture = Ramp(12, 10);
  const auto plan = toolpath::PlanRun(texts, picture);
  ASSERT_TRUE(plan);
  struct Case {
    double scale;
    bool discs;
  };
  for (const Case c :
       {Case{0.5, false}, Case{1, false}, Case{1.2, false}, Case{2, true}, Case{2.2, false},
        Case{3, true}, Case{3.9, false}, Case{4, true}, Case{4.4, true}, Case{16, true}}) {
    EXPECT_EQ(toolpath::DrawsDiscs(*plan, c.scale), c.discs) << c.scale;
  }
}

// A picture of one grey throughout but for a white pixel in one corner and a
// black one in the opposite corner (a picture of one tone has nothing to
// cut).
picture::Raster UniformGrey(int width, int height, std::uint8_t grey) {
  picture::Raster r(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) r.setPixel(x, y, Grey(grey));
  }
  r.setPixel(0, 0, kWhite);
  r.setPixel(width - 1, height - 1, kBlack);
  return r;
}

using test_support::StrongestPeriod;

// The moire once seen at "Fit": a uniform grey showed a grid of light and
// dark bands (at 1.2 and 2.2 screen pixels per dot), where the discs, a
// pattern finer than the pixels can hold, beat with the pixel grid. Fitted
// at any scale between one and four pixels per dot, in steps of 0.05, a
// uniform grey of either depth law shows no periodic pattern stronger than
// half a grey level along its rows or columns, and no two of its pixels
// differ by more than one grey level (away from its edges, where the
// corner pixels and the missing neighbours change the cut). Drawn as discs,
// as before, 399 of these 456 views failed (the rest are the grey that True
// tone leaves uncut), with periodic components of up to 14 grey
// levels at 1.2 pixels per dot and 73 above 2 (the holes and their beat with
// the pixels). At a whole number of pixels per dot, where the discs are
// drawn, the face repeats exactly with each dot.
TEST(Preview, AFittedUniformGreyShowsNoMoire) {
  constexpr int kWide = 90;
  constexpr int kHigh = 60;
  constexpr int kMargin = 3;  // dots from each edge
  // True tone spreads greys lighter than its shallowest hole covers (about
  // 0.19 of a dot here, grey 206) over some of their dots: such a face is not
  // uniform by design, so it is tried on the lightest greys it cuts whole.
  struct Law {
    params::DepthLawKind kind;
    std::array<std::uint8_t, 4> greys;
  };
  for (const Law& l : {Law{params::DepthLawKind::Classic, {96, 160, 208, 232}},
                       Law{params::DepthLawKind::TrueTone, {96, 160, 192, 200}}}) {
    const params::DepthLawKind law = l.kind;
    for (const std::uint8_t grey : l.greys) {
      const picture::Raster picture = UniformGrey(kWide, kHigh, grey);
      params::Job texts = WorkedExampleTexts();
      texts.dimension = "50";
      texts.vAngle = "60";
      texts.options.depthLaw = law;
      const auto plan = toolpath::PlanRun(texts, picture);
      ASSERT_TRUE(plan);
      for (int step = 21; step < 80; ++step) {
        // The scale that fits the face into a pane this much wider than it.
        const int pane = static_cast<int>(std::lround(kWide * step * 0.05));
        const double scale = toolpath::FitPreviewScale(*plan, pane, 100000);
        SCOPED_TRACE(testing::Message() << "law " << static_cast<int>(law) << ", grey " << int{grey}
                                        << ", " << scale << " px per dot");
        const auto image = toolpath::RenderPreview(*plan, picture, scale);
        ASSERT_TRUE(image);
        const int margin = static_cast<int>(std::ceil(kMargin * scale));
        const int x0 = margin;
        const int x1 = image->width - margin;
        const int y0 = margin;
        const int y1 = image->height - margin;
        auto at = [&](int x, int y) {
          return image->grey[static_cast<std::size_t>(y) * image->width + x];
        };
        if (step % 20 == 0) {
          // Whole pixels per dot: discs, repeating with the dots.
          ASSERT_TRUE(toolpath::DrawsDiscs(*plan, scale));
          const int period = step / 20;
          for (int y = y0; y + period < y1; ++y) {
            for (int x = x0; x + period < x1; ++x) {
              ASSERT_EQ(at(x, y), at(x + period, y)) << x << ", " << y;
              ASSERT_EQ(at(x, y), at(x, y + period)) << x << ", " << y;
            }
          }
          continue;
        }
        std::vector<double> columns(static_cast<std::size_t>(x1 - x0), 0.0);
        std::vector<double> rows(static_cast<std::size_t>(y1 - y0), 0.0);
        int lightest = 0;
        int darkest = 255;
        for (int y = y0; y < y1; ++y) {
          for (int x = x0; x < x1; ++x) {
            columns[static_cast<std::size_t>(x - x0)] += at(x, y) / double(y1 - y0);
            rows[static_cast<std::size_t>(y - y0)] += at(x, y) / double(x1 - x0);
            lightest = std::max<int>(lightest, at(x, y));
            darkest = std::min<int>(darkest, at(x, y));
          }
        }
        EXPECT_LE(lightest - darkest, 1);
        EXPECT_LE(StrongestPeriod(columns), 0.5);
        EXPECT_LE(StrongestPeriod(rows), 0.5);
      }
    }
  }
}

// Drawn as discs, a large preview agrees with the coverage of the dots it
// shows: each dot's block of output pixels darkens by its coverage.
// Drawn as discs (or, under the Lines pattern, as the grooves as cut), each
// dot's square of the preview is as dark as its coverage says.
TEST(Preview, DiscsAgreeWithTheCoverage) {
  for (const params::Pattern pattern : {params::Pattern::Dots, params::Pattern::Lines}) {
    SCOPED_TRACE(pattern == params::Pattern::Dots ? "dots" : "lines");
    params::Job texts = WorkedExampleTexts();
    texts.dimension = "40";
    texts.options.pattern = pattern;
    const picture::Raster picture = Ramp(12, 10);
    const auto plan = toolpath::PlanRun(texts, picture);
    std::vector<std::vector<double>> coverage;
    ASSERT_TRUE(toolpath::ComputeCoverageInBands(*plan, picture, 1,
                                                 [&](int, int, std::span<const float> row) {
                                                   coverage.emplace_back(row.begin(), row.end());
                                                 }));
    const auto image = toolpath::RenderPreview(*plan, picture, 20);
    ASSERT_EQ(image->width, 240);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 12; ++x) {
        double share = 0;
        for (int oy = 20 * y; oy < 20 * y + 20; ++oy) {
          for (int ox = 20 * x; ox < 20 * x + 20; ++ox) {
            share += ShareOf(image->grey[oy * 240 + ox]);
          }
        }
        EXPECT_NEAR(share / 400, coverage[y][x], 0.03) << x << ", " << y;
      }
    }
  }
}

// A region is the same pixels as the whole preview has there, whether drawn
// as discs or as means, and is clipped to the preview.
TEST(Preview, ARegionIsThatPartOfTheWhole) {
  params::Job texts = WorkedExampleTexts();
  texts.dimension = "40";
  const picture::Raster picture = Ramp(12, 10);
  const auto plan = toolpath::PlanRun(texts, picture);
  struct Case {
    double scale;
    toolpath::PreviewRect region;
    int width;
    int height;
  };
  for (const Case& c : {Case{13, {17, 9, 50, 40}, 50, 40}, Case{13, {150, 120, 50, 40}, 6, 10},
                        Case{2.5, {3, 4, 10, 10}, 10, 10}, Case{0.5, {1, 1, 3, 2}, 3, 2},
                        Case{13, {-5, -5, 10, 10}, 5, 5}}) {
    SCOPED_TRACE(c.scale);
    const auto whole = toolpath::RenderPreview(*plan, picture, c.scale);
    const auto part = toolpath::RenderPreviewRegion(*plan, picture, c.scale, c.region);
    ASSERT_TRUE(whole && part);
    ASSERT_EQ(part->width, c.width);
    ASSERT_EQ(part->height, c.height);
    const int x0 = std::max(0, c.region.x);
    const int y0 = std::max(0, c.region.y);
    for (int y = 0; y < part->height; ++y) {
      for (int x = 0; x < part->width; ++x) {
        ASSERT_EQ(part->grey[static_cast<std::size_t>(y) * part->width + x],
                  whole->grey[static_cast<std::size_t>(y + y0) * whole->width + x + x0])
            << x << ", " << y;
      }
    }
  }
}

TEST(Preview, SizesAndScales) {
  const auto plan = toolpath::PlanRun(WorkedExampleTexts(), WorkedExamplePicture());  // 3 x 2
  struct Case {
    double scale;
    int width;
    int height;
  };
  for (const Case c :
       {Case{4, 12, 8}, Case{1, 3, 2}, Case{0.5, 2, 1}, Case{0.01, 1, 1}, Case{2.5, 8, 5}}) {
    const toolpath::PreviewSize size = toolpath::PreviewSizeAt(*plan, c.scale);
    EXPECT_EQ(size.width, c.width) << c.scale;
    EXPECT_EQ(size.height, c.height) << c.scale;
  }
  EXPECT_DOUBLE_EQ(toolpath::FitPreviewScale(*plan, 1600, 1200), 1600 / 3.0);
  EXPECT_DOUBLE_EQ(toolpath::FitPreviewScale(*plan, 300, 100), 50);
  EXPECT_DOUBLE_EQ(toolpath::CappedPreviewScale(*plan, 4), 4);
  EXPECT_DOUBLE_EQ(toolpath::CappedPreviewScale(*plan, 4000), 8000 / 3.0);
  EXPECT_DOUBLE_EQ(toolpath::CappedPreviewScale(*plan, 4, 6), 2);
}

TEST(Preview, CancelStopsIt) {
  const std::atomic<bool> cancel{true};
  const auto plan = toolpath::PlanRun(WorkedExampleTexts(), WorkedExamplePicture());
  EXPECT_FALSE(toolpath::RenderPreview(*plan, WorkedExamplePicture(), 100, &cancel));
  EXPECT_FALSE(toolpath::RenderPreview(*plan, WorkedExamplePicture(), 0.5, &cancel));
}

}  // namespace

// The preview of the cut: the worked example's holes measured on the drawn
// face against their diameters worked by hand, the mean of the pixels'
// coverage at one output pixel per dot or fewer, and the preview's size.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

// At one output pixel per dot each pixel is its dot's coverage; at fewer, the
// area-weighted mean of the dots it spans (here 2 x 2 blocks, and a ratio
// that splits dots between pixels).
TEST(Preview, AtOnePixelPerDotOrFewerItIsTheMeanCoverage) {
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
  for (const Case c : {Case{1, 12, 10}, Case{0.5, 6, 5}, Case{0.3, 4, 3}}) {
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

// Drawn as discs, a large preview agrees with the coverage of the dots it
// shows: each dot's block of output pixels darkens by its coverage.
TEST(Preview, DiscsAgreeWithTheCoverage) {
  params::Job texts = WorkedExampleTexts();
  texts.dimension = "40";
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
        for (int ox = 20 * x; ox < 20 * x + 20; ++ox) share += ShareOf(image->grey[oy * 240 + ox]);
      }
      EXPECT_NEAR(share / 400, coverage[y][x], 0.03) << x << ", " << y;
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

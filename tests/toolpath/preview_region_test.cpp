// A region of the preview against the whole preview it is a part of, and the
// discs it draws against the circle's area; the aim image beside it.
#include "toolpath/preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "tests/toolpath/test_support.h"

namespace {

using namespace testing_support;

// A small photo-like picture: a diagonal ramp with a darker blob and a few
// white pixels, so holes of many sizes overlap their neighbours.
picture::Raster PhotoLike(int width, int height) {
  picture::Raster raster(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* p = raster.row(y);
    for (int x = 0; x < width; ++x, p += 3) {
      const double dx = x - width * 0.6;
      const double dy = y - height * 0.4;
      double v = 255.0 * (x + y) / (width + height) - 120 * std::exp(-(dx * dx + dy * dy) / 30);
      if ((x * 7 + y * 3) % 11 == 0) v = 255;
      const auto grey = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
      p[0] = p[1] = p[2] = grey;
    }
  }
  return raster;
}

toolpath::Plan PlanFor(const picture::Raster& picture) {
  params::Job job = WorkedExampleTexts();
  job.dimension = "30";
  std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, picture);
  if (!plan) throw std::runtime_error("no plan");
  return *plan;
}

// The part of `whole` inside x, y, width x height.
toolpath::PreviewImage Crop(const toolpath::PreviewImage& whole, int x, int y, int width,
                            int height) {
  const int x0 = std::clamp(x, 0, whole.width);
  const int y0 = std::clamp(y, 0, whole.height);
  const int x1 = std::clamp(x + width, 0, whole.width);
  const int y1 = std::clamp(y + height, 0, whole.height);
  toolpath::PreviewImage part;
  part.width = std::max(0, x1 - x0);
  part.height = std::max(0, y1 - y0);
  if (part.width == 0 || part.height == 0) part.width = part.height = 0;
  for (int row = y0; row < y1; ++row) {
    for (int col = x0; col < x1; ++col) {
      part.grey.push_back(whole.grey[static_cast<std::size_t>(row) * whole.width + col]);
    }
  }
  return part;
}

TEST(PreviewRegion, IsTheSameCropOfTheWholePreview) {
  const picture::Raster picture = PhotoLike(23, 17);
  const toolpath::Plan plan = PlanFor(picture);
  struct Case {
    double pixelsPerDot;
    int x, y, width, height;
  };
  const Case cases[] = {
      {0.5, 2, 1, 6, 5},      {1, 0, 0, 23, 17},      {1, 5, 4, 9, 7},        // cut from the whole
      {2.5, 0, 0, 58, 43},    {2.5, 13, 7, 20, 11},   {2.5, 50, 35, 40, 40},  // past the corner
      {16, 100, 60, 64, 48},  {16, -10, -10, 30, 30}, {16, 300, 200, 0, 5},   // empty
      {16, 400, 300, 10, 10},                                                 // outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixelsPerDot << " px/dot at " << c.x << "," << c.y << " "
                                    << c.width << "x" << c.height);
    const toolpath::PreviewSize size = toolpath::PreviewSizeAt(plan, c.pixelsPerDot);
    const auto whole = toolpath::RenderPreviewRegion(plan, picture, c.pixelsPerDot,
                                                     {0, 0, size.width, size.height});
    const auto region =
        toolpath::RenderPreviewRegion(plan, picture, c.pixelsPerDot, {c.x, c.y, c.width, c.height});
    ASSERT_TRUE(whole && region);
    const toolpath::PreviewImage expected = Crop(*whole, c.x, c.y, c.width, c.height);
    EXPECT_EQ(region->width, expected.width);
    EXPECT_EQ(region->height, expected.height);
    EXPECT_EQ(region->grey, expected.grey);
    if (c.pixelsPerDot <= 1) {
      // There the whole preview is RenderPreview's own.
      const auto preview = toolpath::RenderPreview(plan, picture, c.pixelsPerDot);
      ASSERT_TRUE(preview);
      EXPECT_EQ(region->grey, Crop(*preview, c.x, c.y, c.width, c.height).grey);
    }
  }
}

TEST(PreviewRegion, DrawsTheFaceThatTheWholePreviewDraws) {
  const picture::Raster picture = PhotoLike(23, 17);
  const toolpath::Plan plan = PlanFor(picture);
  for (const double scale : {2.0, 2.2, 7.0}) {
    const auto preview = toolpath::RenderPreview(plan, picture, scale);
    const auto region = toolpath::RenderPreviewRegion(plan, picture, scale,
                                                      {0, 0, preview->width, preview->height});
    ASSERT_TRUE(preview && region);
    // The whole preview is its largest region, drawn the same way.
    EXPECT_EQ(region->grey, preview->grey) << scale;
  }
}

TEST(PreviewRegion, OneHoleDarkensItsCirclesArea) {
  // One black pixel among white ones: a single hole, whatever its neighbours.
  picture::Raster picture(9, 9);
  std::uint8_t* centre = picture.row(4) + 3 * 4;
  centre[0] = centre[1] = centre[2] = 0;
  params::Job job = WorkedExampleTexts();
  job.dimension = "30";
  const std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, picture);
  ASSERT_TRUE(plan);
  for (const double scale : {3.0, 16.0}) {
    const toolpath::PreviewSize size = toolpath::PreviewSizeAt(*plan, scale);
    const auto image =
        toolpath::RenderPreviewRegion(*plan, picture, scale, {0, 0, size.width, size.height});
    ASSERT_TRUE(image);
    double covered = 0;  // in output pixels
    for (const std::uint8_t grey : image->grey) {
      covered += (toolpath::kSurfaceGrey - grey) /
                 static_cast<double>(toolpath::kSurfaceGrey - toolpath::kHoleGrey);
    }
    const double radius = plan->holeDiameter[0] / 2 / plan->values.step * scale;
    EXPECT_NEAR(covered, std::numbers::pi * radius * radius, 0.01 * radius * radius) << scale;
  }
}

TEST(PreviewRegion, StopsWhenCancelled) {
  const picture::Raster picture = PhotoLike(23, 17);
  const toolpath::Plan plan = PlanFor(picture);
  const std::atomic<bool> cancel{true};
  for (const double scale : {0.5, 2.5, 16.0}) {
    EXPECT_FALSE(toolpath::RenderPreviewRegion(plan, picture, scale, {0, 0, 100, 100}, &cancel));
  }
}

// The aim image: a dot's grey is its brightness after any inversion over 3,
// rounded; (10, 20, 31) is 61, a grey of 20.33.
TEST(AimRegion, IsEachDotsBrightnessAfterInversionOverThree) {
  const picture::Raster picture =
      Picture({{kBlack, kWhite, Grey(128)}, {Grey(64), {10, 20, 31}, kBlack}});
  params::Job job = WorkedExampleTexts();
  struct Case {
    bool invert;
    std::vector<std::uint8_t> grey;
  };
  for (const Case& c : {Case{false, {0, 255, 128, 64, 20, 0}},  //
                        Case{true, {255, 0, 127, 191, 235, 255}}}) {
    SCOPED_TRACE(c.invert ? "inverted" : "as stored");
    job.invert = c.invert;
    const std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, picture);
    ASSERT_TRUE(plan);
    const auto aim = toolpath::RenderAimRegion(*plan, picture, 1, {0, 0, 3, 2});
    ASSERT_TRUE(aim);
    EXPECT_EQ(aim->width, 3);
    EXPECT_EQ(aim->height, 2);
    EXPECT_EQ(aim->grey, c.grey);
    // Above one pixel per dot each dot is a block of its grey.
    const auto zoomed = toolpath::RenderAimRegion(*plan, picture, 2, {2, 1, 3, 2});
    ASSERT_TRUE(zoomed);
    EXPECT_EQ(zoomed->grey, (std::vector<std::uint8_t>{c.grey[1], c.grey[1], c.grey[2], c.grey[4],
                                                       c.grey[4], c.grey[5]}));
  }
}

// At one pixel per dot or fewer an output pixel is the mean of the dots it
// spans: greys 0, 255, 255, 0 give 127.5, rounded up; 60, 60, 90, 30 give 60.
TEST(AimRegion, BelowOnePixelPerDotIsTheMeanOfTheDotsSpanned) {
  const picture::Raster picture =
      Picture({{Grey(0), Grey(255), Grey(60), Grey(60)}, {Grey(255), Grey(0), Grey(90), Grey(30)}});
  const std::optional<toolpath::Plan> plan = toolpath::PlanRun(WorkedExampleTexts(), picture);
  ASSERT_TRUE(plan);
  const auto aim = toolpath::RenderAimRegion(*plan, picture, 0.5, {0, 0, 2, 1});
  ASSERT_TRUE(aim);
  EXPECT_EQ(aim->width, 2);
  EXPECT_EQ(aim->height, 1);
  EXPECT_EQ(aim->grey, (std::vector<std::uint8_t>{128, 60}));
}

// A region of the aim image is clipped and cut as the preview's region is.
TEST(AimRegion, IsTheSameCropOfTheWholeAimImage) {
  const picture::Raster picture = PhotoLike(23, 17);
  const toolpath::Plan plan = PlanFor(picture);
  struct Case {
    double pixelsPerDot;
    int x, y, width, height;
  };
  const Case cases[] = {
      {0.5, 2, 1, 6, 5},     {1, 5, 4, 9, 7},        {2.5, 13, 7, 20, 11}, {2.5, 50, 35, 40, 40},
      {16, 100, 60, 64, 48}, {16, -10, -10, 30, 30}, {16, 300, 200, 0, 5}, {16, 400, 300, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixelsPerDot << " px/dot at " << c.x << "," << c.y << " "
                                    << c.width << "x" << c.height);
    const toolpath::PreviewSize size = toolpath::PreviewSizeAt(plan, c.pixelsPerDot);
    const auto whole =
        toolpath::RenderAimRegion(plan, picture, c.pixelsPerDot, {0, 0, size.width, size.height});
    const auto region =
        toolpath::RenderAimRegion(plan, picture, c.pixelsPerDot, {c.x, c.y, c.width, c.height});
    const auto face =
        toolpath::RenderPreviewRegion(plan, picture, c.pixelsPerDot, {c.x, c.y, c.width, c.height});
    ASSERT_TRUE(whole && region && face);
    EXPECT_EQ(whole->width, size.width);
    EXPECT_EQ(whole->height, size.height);
    const toolpath::PreviewImage expected = Crop(*whole, c.x, c.y, c.width, c.height);
    EXPECT_EQ(region->width, face->width);
    EXPECT_EQ(region->height, face->height);
    EXPECT_EQ(region->grey, expected.grey);
  }
}

TEST(AimRegion, StopsWhenCancelled) {
  const picture::Raster picture = PhotoLike(23, 17);
  const toolpath::Plan plan = PlanFor(picture);
  const std::atomic<bool> cancel{true};
  for (const double scale : {0.5, 2.5}) {
    EXPECT_FALSE(toolpath::RenderAimRegion(plan, picture, scale, {0, 0, 100, 100}, &cancel));
  }
}

}  // namespace

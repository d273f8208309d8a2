// True tone's light greys, too light for a hole of their own: some of their
// dots get the shallowest hole and the rest stay uncut, so that the holes
// cover the darkness as a viewer sees it; every other dot is cut as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/toolpath/test_support.h"
#include "toolpath/coverage.h"
#include "toolpath/gcode_writer.h"
#include "toolpath/light_tones.h"
#include "toolpath/plan.h"
#include "toolpath/preview.h"

namespace {

using namespace testing_support;

// A ramp of the 256 greys across, one column each, `rows` high.
picture::Raster Ramp(int rows) {
  picture::Raster ramp(256, rows);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < 256; ++x) ramp.setPixel(x, y, Grey(static_cast<std::uint8_t>(x)));
  }
  return ramp;
}

// A job cut True tone: 150 mm wide with a 6.35 mm cutter, a 60 degree V with a
// 0.2 mm tip (a step of 0.5611 mm for 256 dots across).
params::Job RampJob() {
  params::Job job = WorkedExampleTexts();
  job.dimension = "150";
  job.toolDiameter = "6.35";
  job.vAngle = "60";
  job.toolEndDiameter = "0.2";
  job.workThickness = "6";
  job.maxDepthOfCut = "2";
  job.options.depthLaw = params::DepthLawKind::TrueTone;
  return job;
}

// `field` (width x height) blurred with a Gaussian of one dot's standard
// deviation, cut off at three and renormalised inside the field: worked out
// here in two dimensions at once, apart from the figures' separable one.
std::vector<double> Seen(const std::vector<double>& field, int width, int height) {
  std::vector<double> seen(field.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum = 0;
      double weights = 0;
      for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
          if (x + dx < 0 || x + dx >= width || y + dy < 0 || y + dy >= height) continue;
          const double weight = std::exp(-0.5 * (dx * dx + dy * dy));
          sum += weight * field[static_cast<std::size_t>((y + dy) * width + x + dx)];
          weights += weight;
        }
      }
      seen[static_cast<std::size_t>(y * width + x)] = sum / weights;
    }
  }
  return seen;
}

// Every grey of the ramp, as seen, is the darkness it asks for, and no lighter
// than the next lighter one: no flat run of identical marks, no blank band.
TEST(LightTones, EveryGreyOfARampIsSeenAtItsDarkness) {
  constexpr int kRows = 16;
  const picture::Raster ramp = Ramp(kRows);
  const std::optional<toolpath::Plan> plan = toolpath::PlanRun(RampJob(), ramp);
  ASSERT_TRUE(plan);
  ASSERT_TRUE(plan->cut);
  std::vector<double> coverage(256 * kRows);
  std::vector<double> darkness(256 * kRows);
  ASSERT_TRUE(
      toolpath::ComputeCoverageInBands(*plan, ramp, 1, [&](int, int y, std::span<const float> row) {
        for (int x = 0; x < 256; ++x) {
          coverage[static_cast<std::size_t>(y * 256 + x)] = row[static_cast<std::size_t>(x)];
          darkness[static_cast<std::size_t>(y * 256 + x)] = 1 - x / 255.0;
        }
      }));
  const std::vector<double> seenCoverage = Seen(coverage, 256, kRows);
  const std::vector<double> seenDarkness = Seen(darkness, 256, kRows);
  double previous = 2;
  for (int x = 0; x < 256; ++x) {
    SCOPED_TRACE("grey " + std::to_string(x));
    double covered = 0;
    double asked = 0;
    for (int y = 0; y < kRows; ++y) {
      covered += seenCoverage[static_cast<std::size_t>(y * 256 + x)] / kRows;
      asked += seenDarkness[static_cast<std::size_t>(y * 256 + x)] / kRows;
    }
    EXPECT_NEAR(covered, asked, 0.015);
    EXPECT_LE(covered, previous + 0.01);
    previous = covered;
  }
}

// Only dots too light for a hole of their own are decided: every other dot
// keeps its colour, a light dot either keeps it (and gets the shallowest
// hole) or turns white (after the inversion: black, as stored), and the
// marks of a uniform light area are the share its darkness asks for.
TEST(LightTones, OnlyTheLightDotsAreDecided) {
  struct Case {
    const char* name;
    std::uint8_t grey;  // of the light half, as stored
    bool invert;
    double share;  // of the light half's dots that keep their grey
  };
  // Darkness over what a 0.05 mm mark covers at this step (0.165693).
  const Case cases[] = {
      {"grey 230", 230, false, (1 - 230 / 255.0) / 0.165693},
      {"grey 250", 250, false, (1 - 250 / 255.0) / 0.165693},
      {"grey 20 inverted", 20, true, (20 / 255.0) / 0.165693},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Left half a mid grey the law reaches, right half the light grey.
    picture::Raster picture(256, 64);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 256; ++x) picture.setPixel(x, y, Grey(x < 128 ? 128 : c.grey));
    }
    params::Job job = RampJob();
    job.invert = c.invert;
    const std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, picture);
    ASSERT_TRUE(plan);
    ASSERT_TRUE(plan->cut);
    const picture::Raster& cut = *plan->cut;
    const picture::Rgb uncut = c.invert ? kBlack : kWhite;
    int kept = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 256; ++x) {
        if (x < 128) {
          ASSERT_EQ(cut.pixel(x, y), Grey(128));
        } else if (cut.pixel(x, y) == Grey(c.grey)) {
          ++kept;
        } else {
          ASSERT_EQ(cut.pixel(x, y), uncut);
        }
      }
    }
    EXPECT_NEAR(kept / (128.0 * 64), c.share, 0.005);
    // The plan counts the dots as cut.
    const int b = toolpath::Brightness(3 * c.grey, c.invert);
    EXPECT_EQ(plan->brightnessCounts[static_cast<std::size_t>(b)], kept);
    EXPECT_EQ(plan->machinedCount, 128 * 64 + kept);
    // Same picture, same job: the same dots.
    EXPECT_EQ(*toolpath::PlanRun(job, picture)->cut, cut);
  }
}

// The plan is sized from the dots as cut: the program the writer lays out
// from them has the plan's lines and bytes, and a block for every dot the
// plan counts as machined, at the minimum mark for a light one.
TEST(LightTones, TheProgramIsTheOneThePlanSized) {
  for (const bool invert : {false, true}) {
    SCOPED_TRACE(invert ? "inverted" : "as stored");
    params::Job job = RampJob();
    job.invert = invert;
    const picture::Raster ramp = Ramp(16);
    const std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, ramp);
    ASSERT_TRUE(plan);
    toolpath::StringSink sink;
    const toolpath::WriteResult written = toolpath::WriteProgram(*plan, ramp, sink);
    EXPECT_EQ(written.lineCount, plan->lineCount);
    EXPECT_EQ(static_cast<std::int64_t>(sink.text.size()), plan->byteCount);
    EXPECT_EQ(std::count(sink.text.begin(), sink.text.end(), '\n'), plan->lineCount);
    const std::string mark = "G1 Z-0.0500\r\n";
    std::size_t marks = 0;
    for (std::size_t at = 0; (at = sink.text.find(mark, at)) != std::string::npos; ++at) ++marks;
    EXPECT_GT(marks, 0u);
    // Fewer marks than the light dots: some of them are left uncut.
    std::int64_t lightDots = 0;
    for (int x = 213; x < 255; ++x) lightDots += 16;
    EXPECT_LT(static_cast<std::int64_t>(marks), lightDots);
  }
}

// The preview's face shows the dots as cut, its picture pane the picture
// aimed at: a light grey there stays that grey on every dot.
TEST(LightTones, ThePictureAimedAtIsNotTheCut) {
  picture::Raster picture(32, 32);
  picture.Fill(Grey(240));
  picture.setPixel(0, 0, kBlack);
  params::Job job = RampJob();
  job.dimension = "24.3059";  // the ramp's step for 32 dots across
  const std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, picture);
  ASSERT_TRUE(plan);
  ASSERT_TRUE(plan->cut);
  const toolpath::PreviewSize size = toolpath::PreviewSizeAt(*plan, 4);
  const toolpath::PreviewRect whole{0, 0, size.width, size.height};
  const std::optional<toolpath::PreviewImage> aim =
      toolpath::RenderAimRegion(*plan, picture, 4, whole);
  const std::optional<toolpath::PreviewImage> face =
      toolpath::RenderPreviewRegion(*plan, picture, 4, whole);
  ASSERT_TRUE(aim && face);
  // A dot's grey: the middle of its 4 x 4 output pixels.
  const auto at = [&](const toolpath::PreviewImage& image, int dotX, int dotY) {
    return image.grey[static_cast<std::size_t>((4 * dotY + 2) * image.width + 4 * dotX + 2)];
  };
  int marked = 0;
  int blank = 0;
  for (int y = 4; y < 28; ++y) {
    for (int x = 4; x < 28; ++x) {
      ASSERT_EQ(at(*aim, x, y), 240);
      (plan->cut->pixel(x, y) == Grey(240) ? marked : blank) += 1;
    }
  }
  // Both kinds of dot are there, and the face differs between them.
  EXPECT_GT(marked, 0);
  EXPECT_GT(blank, 0);
  for (int y = 4; y < 28; ++y) {
    for (int x = 4; x + 1 < 28; ++x) {
      if (plan->cut->pixel(x, y) != plan->cut->pixel(x + 1, y)) {
        EXPECT_NE(at(*face, x, y), at(*face, x + 1, y)) << x << ", " << y;
      }
    }
  }
}

// Nothing to decide: the classic law cuts every dot by its own brightness,
// and a picture whose greys True tone all reaches is cut as it stands.
TEST(LightTones, NoCopyWhereNothingIsDecided) {
  const picture::Raster ramp = Ramp(4);
  params::Job classic = RampJob();
  classic.options.depthLaw = params::DepthLawKind::Classic;
  EXPECT_FALSE(toolpath::PlanRun(classic, ramp)->cut);
  const picture::Raster dark = Picture({{kBlack, Grey(60)}, {Grey(120), Grey(180)}});
  params::Job trueTone = RampJob();
  trueTone.dimension = "7.4722";  // the ramp's step for two dots across
  EXPECT_FALSE(toolpath::PlanRun(trueTone, dark)->cut);
}

}  // namespace

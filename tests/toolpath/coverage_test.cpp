// The covered share of each pixel against areas worked out analytically: a
// disc centred in a square, a hole alone and two holes overlapping (two discs
// less their lens), and holes that reach several pixels away.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "tests/toolpath/test_support.h"
#include "toolpath/coverage.h"

namespace {

using namespace testing_support;

constexpr double kPi = std::numbers::pi;

// The area a disc of radius r centred in a square of half side h shares with
// it, by the midpoint rule over 200000 strips: independent of the closed form.
double IntegratedShare(double r, double h) {
  const int n = 200000;
  double area = 0;
  for (int i = 0; i < n; ++i) {
    const double x = -h + (i + 0.5) * (2 * h / n);
    if (std::abs(x) >= r) continue;
    area += 2 * std::min(h, std::sqrt(r * r - x * x)) * (2 * h / n);
  }
  return area / (4 * h * h);
}

// The lens two discs of radius r share when their centres are d apart.
double Lens(double r, double d) {
  if (d >= 2 * r) return 0;
  return 2 * r * r * std::acos(d / (2 * r)) - (d / 2) * std::sqrt(4 * r * r - d * d);
}

TEST(Coverage, CentredDiscShareIsExact) {
  struct Case {
    double diameter;
    double side;
  };
  for (const Case c : {Case{0.5, 1}, Case{1, 1}, Case{1.1, 1}, Case{1.3, 1}, Case{1.41, 1},
                       Case{0.9, 0.25}, Case{2.5, 2}}) {
    EXPECT_NEAR(toolpath::CentredDiscShare(c.diameter, c.side),
                IntegratedShare(c.diameter / 2, c.side / 2), 1e-7)
        << c.diameter << " in " << c.side;
  }
  EXPECT_DOUBLE_EQ(toolpath::CentredDiscShare(1, 1), kPi / 4);
  EXPECT_EQ(toolpath::CentredDiscShare(std::numbers::sqrt2, 1), 1);
  EXPECT_EQ(toolpath::CentredDiscShare(5, 1), 1);
  EXPECT_EQ(toolpath::CentredDiscShare(0, 1), 0);
  EXPECT_EQ(toolpath::CentredDiscShare(-1, 1), 0);
  EXPECT_EQ(toolpath::CentredDiscShare(NAN, 1), 0);
}

// A plan that plunges black to a hole of `diameter` on a lattice of `step`,
// and cuts nothing else.
toolpath::Plan BlackHoles(double diameter, double step = 1) {
  toolpath::Plan plan;
  plan.values.step = step;
  plan.machined[0] = true;
  plan.holeDiameter[0] = diameter;
  return plan;
}

// A white picture with black pixels at `holes`.
picture::Raster WhiteWith(int width, int height, const std::vector<std::pair<int, int>>& holes) {
  picture::Raster r(width, height);  // white
  for (const auto& [x, y] : holes) r.setPixel(x, y, kBlack);
  return r;
}

// A hand-made plan given the survey of `picture` that PlanRun would give it:
// the coverage learns from it which brightnesses occur.
toolpath::Plan Surveyed(toolpath::Plan plan, const picture::Raster& picture) {
  const toolpath::Survey survey = toolpath::SurveyPicture(picture, plan.invert);
  for (int stored = 0; stored <= params::kWhiteBrightness; ++stored) {
    plan.brightnessCounts[static_cast<std::size_t>(toolpath::Brightness(stored, plan.invert))] =
        survey.brightnessCounts[static_cast<std::size_t>(stored)];
  }
  return plan;
}

// The coverage in one band, row by row.
std::vector<std::vector<float>> CoverageOf(const toolpath::Plan& plan,
                                           const picture::Raster& picture) {
  std::vector<std::vector<float>> rows;
  EXPECT_TRUE(toolpath::ComputeCoverageInBands(Surveyed(plan, picture), picture, 1,
                                               [&](int band, int y, std::span<const float> row) {
                                                 EXPECT_EQ(band, 0);
                                                 EXPECT_EQ(y, static_cast<int>(rows.size()));
                                                 rows.emplace_back(row.begin(), row.end());
                                               }));
  return rows;
}

double Total(const std::vector<std::vector<float>>& rows) {
  double sum = 0;
  for (const auto& row : rows) {
    for (float v : row) sum += v;
  }
  return sum;
}

// One hole in the middle of a white picture large enough to hold it: the
// shares add up to the disc's area, the own pixel's share exactly.
TEST(Coverage, OneHoleCoversItsDiscArea) {
  for (const double d : {0.6, 1.0, 1.2, 1.4, 2.0, 3.3, 6.5}) {
    const int n = 11;
    const auto rows = CoverageOf(BlackHoles(d), WhiteWith(n, n, {{5, 5}}));
    const double r = d / 2;
    EXPECT_NEAR(Total(rows), kPi * r * r, 2e-3 * kPi * r * r + 1e-6) << d;
    EXPECT_NEAR(rows[5][5], toolpath::CentredDiscShare(d, 1), 1e-6) << d;
    // Nothing beyond the disc's reach.
    EXPECT_EQ(rows[5][static_cast<std::size_t>(std::min(10.0, 5 + std::ceil(r + 0.5)))], 0) << d;
  }
}

// The same hole on a lattice of another pitch: only the ratio counts.
TEST(Coverage, OnlyDiameterOverStepCounts) {
  const auto unit = CoverageOf(BlackHoles(1.3), WhiteWith(5, 5, {{2, 2}}));
  const auto fine = CoverageOf(BlackHoles(0.13, 0.1), WhiteWith(5, 5, {{2, 2}}));
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_NEAR(unit[y][x], fine[y][x], 1e-6);
  }
}

// Two holes whose discs overlap count their lens once: two discs less the
// lens, side by side, diagonal, and two apart with a wide hole.
TEST(Coverage, OverlappingHolesCountTheirLensOnce) {
  struct Case {
    double diameter;
    std::pair<int, int> second;
  };
  for (const Case& c : {Case{1.2, {6, 5}}, Case{1.4, {6, 5}}, Case{1.6, {6, 6}}, Case{2.6, {7, 5}},
                        Case{3.0, {6, 7}}}) {
    const auto rows = CoverageOf(BlackHoles(c.diameter), WhiteWith(12, 12, {{5, 5}, c.second}));
    const double r = c.diameter / 2;
    const double d = std::hypot(c.second.first - 5, c.second.second - 5);
    const double expected = 2 * kPi * r * r - Lens(r, d);
    EXPECT_NEAR(Total(rows), expected, 2e-3 * expected) << c.diameter;
  }
}

// Each pixel's share stays within what its sampling allows of the true share,
// here worked out for the pixel between two overlapping holes: its own square
// takes two caps of each disc less what they share.
TEST(Coverage, APixelBetweenTwoHolesIsNearItsTrueShare) {
  const auto rows = CoverageOf(BlackHoles(1.3), WhiteWith(5, 3, {{1, 1}, {3, 1}}));
  // Square [-0.5, 0.5]^2 around pixel (2, 1); discs at x = -1 and x = +1.
  const double r = 0.65;
  const int n = 2000;
  double covered = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double x = -0.5 + (i + 0.5) / n;
      const double y = -0.5 + (j + 0.5) / n;
      if ((x + 1) * (x + 1) + y * y < r * r || (x - 1) * (x - 1) + y * y < r * r) ++covered;
    }
  }
  EXPECT_NEAR(rows[1][2], covered / (double{n} * n), 1.0 / toolpath::kCoverageSamples);
}

TEST(Coverage, BandsGiveTheSameRowsAsOnePass) {
  picture::Raster picture(37, 29);
  for (int y = 0; y < 29; ++y) {
    for (int x = 0; x < 37; ++x)
      picture.setPixel(x, y, Grey(static_cast<std::uint8_t>((x * 7 + y * 13) % 256)));
  }
  toolpath::Plan plan;
  plan.values.step = 1;
  for (int b = 0; b < 765; ++b) {
    plan.machined[static_cast<std::size_t>(b)] = true;
    plan.holeDiameter[static_cast<std::size_t>(b)] = 1.5 * (1 - b / 765.0);
  }
  const auto whole = CoverageOf(plan, picture);
  std::vector<std::vector<float>> banded(29);
  ASSERT_TRUE(toolpath::ComputeCoverageInBands(
      Surveyed(plan, picture), picture, 3, [&](int, int y, std::span<const float> row) {
        banded[static_cast<std::size_t>(y)].assign(row.begin(), row.end());
      }));
  EXPECT_EQ(banded, whole);
}

// The tone as seen against the tone dot by dot. Dots as cut (Plan::cut)
// are black with a hole of half a step (pi / 16 of a dot each, no two
// meeting), against a picture aimed at of one grey: a uniform error is the
// same either way; an error that alternates from dot to dot, whose mean is
// right, is all but gone once seen (a checkerboard keeps 0.0002 of itself
// under the Gaussian inside the picture, more along the edges).
TEST(Coverage, SeenToneForgivesWhatAveragesOut) {
  constexpr double kShare = std::numbers::pi / 16;
  struct Case {
    const char* name;
    bool checkerboard;  // of holes, else a hole on every dot
    double darkness;    // of the picture aimed at
    double dot;
    double seenAtMost;
    double seenAtLeast;
  };
  const Case cases[] = {
      {"a hole on every dot of a white picture", false, 0, kShare, kShare, kShare},
      {"holes on half the dots, at their mean", true, kShare / 2, kShare / 2, 0.01 * kShare, 0},
      {"holes on half the dots, a white picture", true, 0, kShare / 2, kShare / 2, kShare / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    picture::Raster cut(48, 32);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 48; ++x) {
        if (!c.checkerboard || (x + y) % 2 == 0) cut.setPixel(x, y, kBlack);
      }
    }
    picture::Raster aimed(48, 32);
    const auto grey = static_cast<std::uint8_t>(std::lround(255 * (1 - c.darkness)));
    aimed.Fill(Grey(grey));
    toolpath::Plan plan = Surveyed(BlackHoles(0.5), cut);
    plan.cut = std::make_shared<const picture::Raster>(cut);
    const std::optional<toolpath::ToneErrors> tone = toolpath::MeasureTone(plan, aimed);
    ASSERT_TRUE(tone);
    // The aimed grey is rounded to a whole level: within 1/510 of asked.
    EXPECT_NEAR(tone->dot, c.dot, 0.002);
    EXPECT_LE(tone->seen, c.seenAtMost + 0.002);
    EXPECT_GE(tone->seen, c.seenAtLeast - 0.002);
    EXPECT_EQ(toolpath::ToneError(plan, aimed), tone->seen);
  }
}

TEST(Coverage, CancelStopsIt) {
  const std::atomic<bool> cancel{true};
  const picture::Raster picture = WhiteWith(4, 4, {{1, 1}});
  const toolpath::Plan plan = Surveyed(BlackHoles(1), picture);
  EXPECT_FALSE(toolpath::ComputeCoverageInBands(
      plan, picture, 1, [](int, int, std::span<const float>) {}, &cancel));
  EXPECT_FALSE(toolpath::ToneError(plan, picture, &cancel));
  EXPECT_FALSE(toolpath::MeasureTone(plan, picture, &cancel));
}

}  // namespace

namespace {

// The Lines pattern's grooves on one row: a run of equal greys between white
// pixels. Every pixel of the run covers its darkness (the groove's width over
// the step), the ends' half discs included; what reaches past an end pixel's
// edge is the circular segment beyond it, in the white neighbour. Widths and
// depths as written: the row's whole coverage is the run's width times its
// length plus the end discs, to the written positions' rounding.
TEST(Coverage, GroovesCoverEachPixelsDarkness) {
  struct Case {
    std::uint8_t grey;
    int runLength;
  };
  for (const Case c : {Case{0, 1}, Case{0, 4}, Case{64, 3}, Case{128, 5}, Case{100, 2}}) {
    SCOPED_TRACE(std::to_string(c.grey) + " x " + std::to_string(c.runLength));
    const int width = c.runLength + 2;
    picture::Raster row(width, 1);
    for (int x = 0; x < width; ++x) {
      row.setPixel(x, 0, x == 0 || x == width - 1 ? kWhite : Grey(c.grey));
    }
    params::Job texts = WorkedExampleTexts();
    texts.options.pattern = params::Pattern::Lines;
    texts.dimension = std::to_string(3 + width);  // a step of 1 mm
    const auto plan = toolpath::PlanRun(texts, row);
    ASSERT_TRUE(plan);
    const double step = plan->values.step;
    const auto b = static_cast<std::size_t>(3 * c.grey);
    const double w = plan->holeDiameter[b];
    ASSERT_GT(w, 0);
    // The written width follows the darkness to the Z's four decimals.
    EXPECT_NEAR(w / step, 1 - c.grey / 255.0, 2e-3);
    std::vector<float> coverage;
    ASSERT_TRUE(toolpath::ComputeCoverageInBands(
        *plan, row, 1,
        [&](int, int, std::span<const float> r) { coverage.assign(r.begin(), r.end()); }));
    // The end disc's segment past the edge: its centre pi w / 8 inside.
    const double r = w / 2;
    const double h = kPi * w / 8;
    const double spill = r * r * std::acos(h / r) - h * std::sqrt(r * r - h * h);
    for (int x = 0; x < width; ++x) {
      const bool end = x == 1 || x == width - 2;
      const bool white = x == 0 || x == width - 1;
      double expected = w / step;
      if (white) expected = spill / (step * step);
      if (end) expected -= spill / (step * step) * (c.runLength == 1 ? 2 : 1);
      EXPECT_NEAR(coverage[static_cast<std::size_t>(x)], expected, 1e-3) << "pixel " << x;
    }
  }
}

}  // namespace

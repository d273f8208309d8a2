// The cut geometry, worked by hand from the worked example: 3 pixels across
// 4.5 mm with a 3 mm tool, a 30 degree V with a 0.2 mm tip.
#include "params/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

const params::CutInputs kExample{.step = 0.5, .toolEndDiameter = 0.2, .vAngle = 30};

TEST(Step, SharesTheDimensionLessTheToolAmongThePixels) {
  EXPECT_EQ(params::Step(4.5, 3, 3), 0.5);
  EXPECT_EQ(params::Step(100, 3, 160), 0.60625);
  EXPECT_EQ(params::Step(2, 3, 2), -0.5);
}

TEST(ClassicLaw, FullPlungeMakesACircleOfThePixelsArea) {
  // (1.128 x 0.5 - 0.2) / tan(15 degrees) = 0.364 / 0.267949...
  EXPECT_NEAR(params::ClassicLaw(kExample).FullPlungeDepth(), 1.3584664, 1e-7);
}

TEST(ClassicLaw, DepthIsLinearInBrightnessUpToTheSurveysBrightest) {
  const params::ClassicLaw law(kExample);
  const params::DepthFrame frame{.workZ = 0, .clearanceZ = 1, .surveyMax = 765};
  struct Case {
    int b;
    double z;
  };
  const Case cases[] = {{0, -1.3584664}, {192, -1.0175}, {384, -0.6766}, {764, -0.0017758}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    ASSERT_TRUE(law.DepthFor(c.b, frame));
    EXPECT_NEAR(*law.DepthFor(c.b, frame), c.z, 1e-4);
  }
  // The brightest pixel of a picture without white touches the surface.
  EXPECT_NEAR(*law.DepthFor(600, {.workZ = 2, .clearanceZ = 3, .surveyMax = 600}), 2, 1e-12);
}

TEST(ClassicLaw, WhiteAndTheClearanceHeightAreNotCut) {
  const params::ClassicLaw law(kExample);
  EXPECT_FALSE(law.DepthFor(765, {.workZ = 0, .clearanceZ = 1, .surveyMax = 765}));
  // A Z that equals the clearance height exactly is not a cut either.
  const double z = *law.DepthFor(384, {.workZ = 0, .clearanceZ = 1, .surveyMax = 765});
  EXPECT_FALSE(law.DepthFor(384, {.workZ = 0, .clearanceZ = z, .surveyMax = 765}));
  // Nor is one that is not a number.
  const params::ClassicLaw broken({.step = std::numeric_limits<double>::quiet_NaN()});
  EXPECT_FALSE(broken.DepthFor(0, {.workZ = 0, .clearanceZ = 1, .surveyMax = 765}));
}

// Reference values of an independent implementation: step (150 - 6.35) / 256,
// tip 0.2 mm.
TEST(TrueToneLaw, HoleDiameterAndDepthCoverTheDarkness) {
  const double step = (150 - 6.35) / 256;
  struct Case {
    double darkness;
    double diameter;
    double depthAt60;
    double depthAt90;
  };
  const Case cases[] = {{0.25, 0.316585, 0.100966, 0.058293},
                        {0.50, 0.447719, 0.214531, 0.123860},
                        {0.80, 0.567050, 0.317875, 0.183525},
                        {0.95, 0.672298, 0.409022, 0.236149},
                        {1.00, 0.793562, 0.514039, 0.296781}};
  const params::TrueToneLaw at60({.step = step, .toolEndDiameter = 0.2, .vAngle = 60});
  const params::TrueToneLaw at90({.step = step, .toolEndDiameter = 0.2, .vAngle = 90});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.darkness);
    const double d = at60.DiameterFor(c.darkness);
    EXPECT_NEAR(d, c.diameter, 1e-6);
    EXPECT_NEAR(at60.DepthOf(d), c.depthAt60, 1e-6);
    EXPECT_NEAR(at90.DepthOf(at90.DiameterFor(c.darkness)), c.depthAt90, 1e-6);
  }
  EXPECT_NEAR(at60.FullPlungeDepth(), 0.514039, 1e-6);
  // A minimum-mark hole (0.05 mm deep) covers 0.165693 of a pixel at 60
  // degrees and 0.224492 at 90.
  EXPECT_NEAR(at60.Coverage(0.2 + 2 * 0.05 * std::tan(std::numbers::pi / 6)), 0.165693, 1e-6);
  EXPECT_NEAR(at90.Coverage(0.2 + 2 * 0.05), 0.224492, 1e-6);
}

TEST(TrueToneLaw, WorkedExampleDepths) {
  const params::TrueToneLaw law(kExample);
  const params::DepthFrame frame{.workZ = 0, .clearanceZ = 1, .surveyMax = 765};
  struct Case {
    int b;
    double z;
  };
  const Case cases[] = {{0, -0.946274}, {192, -0.537944}, {384, -0.369770}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    EXPECT_NEAR(*law.DepthFor(c.b, frame), c.z, 1e-6);
  }
  EXPECT_NEAR(law.FullPlungeDepth(), 0.946274, 1e-6);
  EXPECT_FALSE(law.DepthFor(765, frame));
  // The survey's brightest pixel plays no part.
  EXPECT_EQ(law.DepthFor(384, frame),
            law.DepthFor(384, {.workZ = 0, .clearanceZ = 1, .surveyMax = 400}));
}

// The share of one lattice cell that holes of top diameter `d` at its four
// corners cover, by sampling: independent of the law's own formula.
double SampledCoverage(double d, double step) {
  constexpr int kSamples = 400;
  const double r2 = d * d / 4;
  int covered = 0;
  for (int i = 0; i < kSamples; ++i) {
    for (int j = 0; j < kSamples; ++j) {
      const double x = (i + 0.5) / kSamples * step;
      const double y = (j + 0.5) / kSamples * step;
      bool in = false;
      for (const double cx : {0.0, step}) {
        for (const double cy : {0.0, step}) {
          in = in || (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r2;
        }
      }
      covered += in ? 1 : 0;
    }
  }
  return covered / double(kSamples * kSamples);
}

TEST(TrueToneLaw, AGreyRampIsReproducedOrLeftToTheMinimumMark) {
  const params::CutInputs inputs{.step = (150 - 6.35) / 256, .toolEndDiameter = 0.2, .vAngle = 60};
  const params::TrueToneLaw law(inputs);
  const double t = std::tan(std::numbers::pi / 6);
  const double markCoverage = SampledCoverage(0.2 + 2 * 0.05 * t, inputs.step);
  const params::DepthFrame frame{.workZ = 0, .clearanceZ = 1, .surveyMax = 765};
  for (int grey = 0; grey < 256; ++grey) {
    SCOPED_TRACE(grey);
    const int b = 3 * grey;
    const double darkness = 1 - b / 765.0;
    const std::optional<double> z = law.DepthFor(b, frame);
    if (darkness < markCoverage) {
      // Too light for a hole of its own size: one minimum-mark hole or none.
      if (z) {
        EXPECT_NEAR(*z, -0.05, 1e-12);
      }
      continue;
    }
    ASSERT_TRUE(z);
    const double diameter = 0.2 + 2 * -*z * t;
    EXPECT_NEAR(SampledCoverage(diameter, inputs.step), darkness, 0.02);
  }
}

// Greys lighter than what the minimum mark covers (0.165693 of a dot at the
// ramp's step) are left to be spread: each asks for its darkness over that
// share of its dots to carry the mark. The greys the law reaches, and white,
// ask nothing.
TEST(TrueToneLaw, LightGreysAskForAShareOfMarks) {
  const params::TrueToneLaw law({.step = (150 - 6.35) / 256, .toolEndDiameter = 0.2, .vAngle = 60});
  const params::DepthFrame frame{.workZ = 0, .clearanceZ = 1, .surveyMax = 765};
  struct Case {
    int b;
    std::optional<double> share;
  };
  for (const Case& c :
       {Case{765, std::nullopt}, Case{764, (1 / 765.0) / 0.165693},
        Case{3 * 240, (45 / 765.0) / 0.165693}, Case{3 * 213, (126 / 765.0) / 0.165693},
        Case{3 * 212, std::nullopt}, Case{0, std::nullopt}}) {
    SCOPED_TRACE(c.b);
    const std::optional<double> share = law.MarkShare(c.b);
    ASSERT_EQ(share.has_value(), c.share.has_value());
    if (!c.share) continue;
    EXPECT_NEAR(*share, *c.share, 1e-5);
    // Such a grey is cut, where it is, to the minimum mark.
    EXPECT_EQ(law.DepthFor(c.b, frame), -0.05);
  }
  EXPECT_FALSE(
      params::ClassicLaw({.step = 0.5, .toolEndDiameter = 0.2, .vAngle = 30}).MarkShare(700));
}

TEST(TrueToneLaw, MinimumMarkIsInTheJobsUnit) {
  EXPECT_EQ(params::TrueToneLaw({.inches = false}).minimumMark(), 0.05);
  EXPECT_EQ(params::TrueToneLaw({.inches = true}).minimumMark(), 0.002);
  EXPECT_EQ(params::TrueToneLaw({.inches = false, .minimumMark = 0.03}).minimumMark(), 0.03);
  EXPECT_EQ(params::TrueToneLaw({.inches = true, .minimumMark = 0.001}).minimumMark(), 0.001);
}

// A shallower minimum mark lets a lighter grey have a hole of its own: at
// the ramp's step a 0.05 mm mark covers 0.165693 of a dot, a 0.02 mm one
// 0.118 (tip 0.2 + 2 x 0.02 x tan 30 = 0.2231 mm across).
TEST(TrueToneLaw, AShallowerMinimumMarkReachesLighterGreys) {
  const double step = (150 - 6.35) / 256;
  const params::DepthFrame frame{.workZ = 0, .clearanceZ = 1, .surveyMax = 765};
  const int b = 3 * 220;  // darkness 0.137
  const params::TrueToneLaw standard({.step = step, .toolEndDiameter = 0.2, .vAngle = 60});
  const params::TrueToneLaw fine(
      {.step = step, .toolEndDiameter = 0.2, .vAngle = 60, .minimumMark = 0.02});
  EXPECT_EQ(standard.DepthFor(b, frame), -0.05);
  ASSERT_TRUE(fine.DepthFor(b, frame));
  EXPECT_LT(*fine.DepthFor(b, frame), -0.02);
  EXPECT_GT(*fine.DepthFor(b, frame), -0.05);
}

}  // namespace

namespace {

TEST(DotsFor, ChosenSideGetsTheDotsAndTheOtherFollows) {
  struct Case {
    const char* name;
    int width, height, dots;
    bool widthSpecified;
    std::int64_t expectedWidth, expectedHeight;
  };
  const Case cases[] = {
      {"no dots: the picture's own pixels", 480, 320, 0, true, 480, 320},
      {"200 across a 480 x 320 photo", 480, 320, 200, true, 200, 133},
      {"half rounds up", 4, 3, 2, true, 2, 2},
      {"height chosen", 480, 320, 100, false, 150, 100},
      {"the other side is at least 1", 1000, 1, 3, true, 3, 1},
      {"enlarging", 3, 2, 65535, true, 65535, 43690},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const params::DotGrid grid = params::DotsFor(c.width, c.height, c.dots, c.widthSpecified);
    EXPECT_EQ(grid.width, c.expectedWidth);
    EXPECT_EQ(grid.height, c.expectedHeight);
  }
}

}  // namespace

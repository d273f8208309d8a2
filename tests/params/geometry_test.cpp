// The cut geometry, worked by hand from the worked example: 3 pixels across
// 4.5 mm with a 3 mm tool, a 30 degree V with a 0.2 mm tip.
#include "params/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

}  // namespace

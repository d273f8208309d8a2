/*
 * Tests CheckParameters, which takes a job and a picture size and returns the first broken rule, a
 * status text and whether generation is enabled. The local CheckInput carries the pixel sizes
 * beside the job fields, so one object and one lambda can change either, and the local
 * CheckParameters wrapper splits them apart again. Every case starts from Example() and changes
 * only what it tests. The tables pin the order of the rules: no picture comes before everything,
 * the field rules come before the approach height and the controller limits, and a passing job
 * gets a size summary in its own unit and separator.
 */
#include "params/check.h"

#include <gtest/gtest.h>

namespace {

using params::CheckRule;

// A job with the picture size beside it, so a case can change either.
struct CheckInput : params::Job {
  // Zero pixels on both sides is how a case says no picture is loaded, which the check reports as
  // Load Image.
  int pictureWidth = 0;
  int pictureHeight = 0;
};

// CheckInput derives from Job, so it binds to the Job parameter as it is, and the braces build the
// picture size from the two extra fields.
params::CheckResult CheckParameters(const CheckInput& in) {
  return params::CheckParameters(in, {in.pictureWidth, in.pictureHeight});
}

// The worked example: 160 x 120 pixels, width 100 mm, tool 3, tip 0.2, 30 degrees.
CheckInput Example() {
  // Step = (100 - 3) / 160 = 0.60625, and height = 120 x 0.60625 + 3 = 75.75, which is the summary
  // checked below.
  CheckInput in;
  in.toolDiameter = "3";
  in.toolEndDiameter = "0.2";
  in.vAngle = "30";
  in.dimension = "100";
  in.maxDepthOfCut = "2.5";
  in.workThickness = "3";
  in.pictureWidth = 160;
  in.pictureHeight = 120;
  return in;
}

TEST(ParameterCheck, ShowsSizeSummaryWhenAllRulesHold) {
  const auto result = CheckParameters(Example());
  EXPECT_EQ(result.rule, CheckRule::Passed);
  EXPECT_TRUE(result.generateEnabled);
  // The step 0.60625 is shown as 0.61 at two decimals.
  EXPECT_EQ(result.status, "Dotrelief = 100.00mm W x 75.75mm H. Step per pixel = 0.61mm.");
}

TEST(ParameterCheck, SummarisesHeightSpecifiedAndInches) {
  auto in = Example();
  // With the height chosen, step = (100 - 3) / 200 = 0.485 and width = 250 x 0.485 + 3 = 124.25;
  // the step shows as 0.48 because the double 0.485 lies just below it.
  in.pictureWidth = 250;
  in.pictureHeight = 200;
  in.widthSpecified = false;
  EXPECT_EQ(CheckParameters(in).status,
            "Dotrelief = 124.25mm W x 100.00mm H. Step per pixel = 0.48mm.");

  // Each figure is the millimetre example divided by 25.4 and cut to four decimals: step = (3.9370
  // - 0.1181) / 160 = 0.02387, height = 120 x 0.02387 + 0.1181 = 2.98.
  auto inches = Example();
  inches.inches = true;
  inches.dimension = "3.9370";
  inches.toolDiameter = "0.1181";
  inches.toolEndDiameter = "0.0079";
  inches.maxDepthOfCut = "0.0984";
  inches.workThickness = "0.1181";
  EXPECT_EQ(CheckParameters(inches).status,
            "Dotrelief = 3.94in W x 2.98in H. Step per pixel = 0.02in.");

  auto comma = Example();
  // Only the fields that have a fraction are rewritten, because "3", "100" and "30" read the same
  // under either separator; the summary is then written with commas.
  comma.decimalSeparator = ',';
  comma.toolEndDiameter = "0,2";
  comma.maxDepthOfCut = "2,5";
  EXPECT_EQ(CheckParameters(comma).status,
            "Dotrelief = 100,00mm W x 75,75mm H. Step per pixel = 0,61mm.");
}

TEST(ParameterCheck, ReportsTheFirstBrokenRule) {
  struct Case {
    const char* name;
    void (*change)(CheckInput&);
    CheckRule rule;
    const char* message;
  };
  const Case cases[] = {
      {"no picture", [](CheckInput& in) { in.pictureWidth = in.pictureHeight = 0; },
       CheckRule::LoadImage, "Load Image"},
      {"no picture beats every other rule",
       [](CheckInput& in) {
         // A job that also breaks the angle rule still gets Load Image, so the picture test runs
         // first.
         in.pictureWidth = in.pictureHeight = 0;
         in.vAngle = "0";
       },
       CheckRule::LoadImage, "Load Image"},
      {"tip equal to tool", [](CheckInput& in) { in.toolEndDiameter = "3"; },
       CheckRule::ToolEndTooLarge, "Tool End Larger Diameter than Tool Diameter"},
      {"unreadable tip takes the tool diameter", [](CheckInput& in) { in.toolEndDiameter = "x"; },
       CheckRule::ToolEndTooLarge, "Tool End Larger Diameter than Tool Diameter"},
      {"angle zero", [](CheckInput& in) { in.vAngle = "0"; }, CheckRule::VeeAngleTooSmall,
       "Tool Vee angle too small."},
      {"unreadable angle", [](CheckInput& in) { in.vAngle = "abc"; }, CheckRule::VeeAngleTooSmall,
       "Tool Vee angle too small."},
      {"angle 180", [](CheckInput& in) { in.vAngle = "180"; }, CheckRule::VeeAngleTooLarge,
       "Tool Vee angle too large."},
      {"25 x 20 pixels: step 3.88",
       [](CheckInput& in) {
         // Step = 97 / 25 = 3.88, which is above 0.886 x 3 = 2.658, the coarsest step the 3 mm
         // tool allows.
         in.pictureWidth = 25;
         in.pictureHeight = 20;
       },
       CheckRule::ResolutionTooLow,
       "Either image too low resolution or machined picture too large."},
      {"400 x 300 pixels: step 0.2425",
       [](CheckInput& in) {
         // Step = 97 / 400 = 0.2425, which is below 1.5 x 0.2 = 0.3, the finest step the tip
         // allows.
         in.pictureWidth = 400;
         in.pictureHeight = 300;
       },
       CheckRule::ResolutionTooHigh,
       "Either image too high resolution or machined picture too small."},
      {"dimension below the tool gives a negative step", [](CheckInput& in) { in.dimension = "2"; },
       CheckRule::ResolutionTooHigh,
       "Either image too high resolution or machined picture too small."},
      {"max depth below the full plunge", [](CheckInput& in) { in.maxDepthOfCut = "1.8"; },
       CheckRule::MaxDepthTooSmall,
       "Either 'Max depth of Cut' too small or 'Vee Angle' too small for full plunge depth."},
      {"unreadable max depth", [](CheckInput& in) { in.maxDepthOfCut = "?"; },
       CheckRule::MaxDepthTooSmall,
       "Either 'Max depth of Cut' too small or 'Vee Angle' too small for full plunge depth."},
      {"max depth equal to thickness", [](CheckInput& in) { in.workThickness = "2.5"; },
       CheckRule::MaxDepthAboveThickness, "Max depth of Cut' larger than 'Work Thickness'."},
      {"unreadable thickness", [](CheckInput& in) { in.workThickness = ""; },
       CheckRule::MaxDepthAboveThickness, "Max depth of Cut' larger than 'Work Thickness'."},
  };
  // Each case starts again from a fresh Example(), so no change carries over to the next case, and
  // every broken rule must also disable generation.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto in = Example();
    c.change(in);
    const auto result = CheckParameters(in);
    EXPECT_EQ(result.rule, c.rule);
    EXPECT_FALSE(result.generateEnabled);
    EXPECT_EQ(result.status, c.message);
  }
}

TEST(ParameterCheck, AcceptsTheBoundaryValues) {
  auto in = Example();
  // 180 is refused, so the upper bound on the angle lies between these two values.
  in.vAngle = "179.9";  // the largest angle allowed
  EXPECT_EQ(CheckParameters(in).rule, CheckRule::Passed);

  // Full plunge depth of the example is 1.80576...
  in = Example();
  // With the example's step 0.60625, the full plunge is (1.128 x 0.60625 - 0.2) / tan 15 degrees,
  // which is about 1.80576.
  in.maxDepthOfCut = "1.806";
  EXPECT_EQ(CheckParameters(in).rule, CheckRule::Passed);
  in.maxDepthOfCut = "1.805";
  EXPECT_EQ(CheckParameters(in).rule, CheckRule::MaxDepthTooSmall);

  // 1 pixel: step = dimension - tool; 0.886 x 10 = 8.86 and 1.5 x 2 = 3.
  in = Example();
  in.pictureWidth = in.pictureHeight = 1;
  // The large max depth and thickness keep the depth rules out of the way, so that only the step
  // decides.
  in.toolDiameter = "10";
  in.toolEndDiameter = "2";
  in.maxDepthOfCut = "100";
  in.workThickness = "101";
  in.dimension = "18.86";
  // Step 8.86 equals 0.886 x 10 and still passes, so the coarse bound includes its own limit.
  EXPECT_EQ(CheckParameters(in).rule, CheckRule::Passed);
  in.dimension = "18.87";
  EXPECT_EQ(CheckParameters(in).rule, CheckRule::ResolutionTooLow);
  in.dimension = "13";
  // Step 3 equals 1.5 x 2 and passes, and 2.99 does not, so the fine bound includes its limit as
  // well.
  EXPECT_EQ(CheckParameters(in).rule, CheckRule::Passed);
  in.dimension = "12.99";
  EXPECT_EQ(CheckParameters(in).rule, CheckRule::ResolutionTooHigh);
}

TEST(ParameterCheck, DotsCheckTheGridInsteadOfThePixels) {
  // A 480 x 320 photo 120 mm wide is too fine for a 0.2 mm tip pixel for
  // pixel; at 200 dots across (200 x 133) it fits.
  CheckInput in = Example();
  in.dimension = "120";
  in.pictureWidth = 480;
  in.pictureHeight = 320;
  // Step = (120 - 3) / 480 = 0.24375, which is below 1.5 x 0.2.
  EXPECT_EQ(CheckParameters(in).rule, CheckRule::ResolutionTooHigh);
  // 200 dots across give 320 x 200 / 480 = 133.3, so the grid is 133 high; the height is then 133
  // x 0.585 + 3 = 80.805, shown as 80.80.
  in.options.dots = 200;
  const auto result = CheckParameters(in);
  EXPECT_EQ(result.rule, CheckRule::Passed);
  // 117 / 200 = 0.585 is held as 0.58499999..., so it shows as 0.58.
  EXPECT_EQ(result.status, "Dotrelief = 120.00mm W x 80.80mm H. Step per pixel = 0.58mm.");

  // 65535 dots high on a picture 3 wide and 1 high: 196605 x 65535 dots.
  in.pictureWidth = 3;
  in.pictureHeight = 1;
  in.options.dots = 65535;
  // The dots now count the height, so the width is 3 x 65535 = 196605 dots.
  in.widthSpecified = false;
  const auto tooMany = CheckParameters(in);
  EXPECT_EQ(tooMany.rule, CheckRule::TooManyDots);
  EXPECT_EQ(tooMany.status, "Too many dots for this picture.");
  EXPECT_FALSE(tooMany.generateEnabled);
}

TEST(ParameterCheck, AnApproachHeightMustStayBetweenTheWorkAndTheClearance) {
  CheckInput in = Example();
  in.clearance = "1";
  in.options.approach = "0.5";
  EXPECT_EQ(CheckParameters(in).rule, CheckRule::Passed);
  // The clearance lowered after the height was chosen.
  in.clearance = "0.5";
  const auto refused = CheckParameters(in);
  EXPECT_EQ(refused.rule, CheckRule::ApproachOutOfRange);
  EXPECT_EQ(refused.status, "Approach height must be at least 0 and below the clearance.");
  EXPECT_FALSE(refused.generateEnabled);
  // The rules of the fields come first.
  in.vAngle = "0";
  EXPECT_EQ(CheckParameters(in).rule, CheckRule::VeeAngleTooSmall);
}

// Values that pass the field rules but make a program no controller runs as
// written; the field rules still come first.
TEST(ParameterCheck, RefusesWhatAControllerCannotRun) {
  struct Case {
    const char* name;
    void (*change)(CheckInput&);
    CheckRule rule;
    const char* status;
  };
  // These are the expected status texts, shared by several cases.
  const char* const clearance = "Clearance from Work must be above 0.";
  const char* const feed = "Plunge Feedrate must be above 0.";
  const char* const digits =
      "Picture position or size too large: a coordinate would need more than 8 digits.";
  const char* const step = "Step per pixel too small: positions are written to 4 decimals.";
  const Case cases[] = {
      {"clearance below the work", [](CheckInput& in) { in.clearance = "-5"; },
       CheckRule::ClearanceNotAbove, clearance},
      {"clearance at the work", [](CheckInput& in) { in.clearance = "0"; },
       CheckRule::ClearanceNotAbove, clearance},
      {"feed zero", [](CheckInput& in) { in.feedrate = "0"; }, CheckRule::FeedNotAbove, feed},
      {"feed negative", [](CheckInput& in) { in.feedrate = "-5"; }, CheckRule::FeedNotAbove, feed},
      {"feed with an exponent's size", [](CheckInput& in) { in.feedrate = "1e300"; },
       CheckRule::NumberTooLong, digits},
      {"clearance with an exponent's size", [](CheckInput& in) { in.clearance = "1e300"; },
       CheckRule::NumberTooLong, digits},
      {"work Z far below", [](CheckInput& in) { in.workZ = "-1e300"; }, CheckRule::NumberTooLong,
       digits},
      {"corner at 10 m", [](CheckInput& in) { in.pictureX = "10000"; }, CheckRule::NumberTooLong,
       digits},
      {"picture reaching 10 m", [](CheckInput& in) { in.pictureY = "9950"; },
       CheckRule::NumberTooLong, digits},
      {"step below the last decimal",
       [](CheckInput& in) {
         // Step = (0.31 - 0.3) / 160 = 0.0000625, which is below 0.0001, the last decimal written.
         // The tiny tip keeps the step above 1.5 x tip, and the depth fields keep rules 7 and 8
         // passing.
         in.dimension = "0.31";
         in.toolDiameter = "0.3";
         in.toolEndDiameter = "1e-12";
         in.maxDepthOfCut = "0.5";
         in.workThickness = "1";
       },
       CheckRule::StepTooFine, step},
      {"field rules first",
       [](CheckInput& in) {
         // Both fields are broken, but the angle, a field rule, is the one reported.
         in.clearance = "-5";
         in.vAngle = "0";
       },
       CheckRule::VeeAngleTooSmall, "Tool Vee angle too small."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckInput in = Example();
    c.change(in);
    const auto result = CheckParameters(in);
    EXPECT_EQ(result.rule, c.rule);
    EXPECT_EQ(result.status, c.status);
    EXPECT_FALSE(result.generateEnabled);
  }
  // Just inside every bound.
  CheckInput in = Example();
  // The corner plus the 100 mm width reaches 9900, below the 10000 that the refused cases reach.
  // The feedrate has eight digits, and the clearance is the smallest value above 0 at four
  // decimals.
  in.pictureX = "9800";
  in.feedrate = "999999.99";
  in.clearance = "0.0001";
  EXPECT_EQ(CheckParameters(in).rule, CheckRule::Passed);
}

}  // namespace

/*
 * Tests the parsers and formatters behind single options: dots, depth-law names and numbers,
 * spindle speed, dwell, and the approach height, which is checked against a Job's clearance. Each
 * parser returns nullopt when it refuses a text, and the formatters write values back in the form
 * the parsers take.
 */
#include "params/options.h"

#include <gtest/gtest.h>

#include "params/job.h"

namespace {

// Blank text reads as 0 and DotsText(0) writes empty text, so zero dots round-trips as an empty
// field. Leading zeros are accepted here but not for the spindle speed.
TEST(ParseDots, TakesEmptyOrAWholeNumberUpTo65535) {
  struct Case {
    const char* text;
    std::optional<int> dots;
  };
  const Case cases[] = {
      {"", 0},
      {"  ", 0},
      {"0", 0},
      {"200", 200},
      {" 200 ", 200},
      {"65535", 65535},
      {"00001", 1},
      {"65536", std::nullopt},
      {"-5", std::nullopt},
      {"2.5", std::nullopt},
      {"1e3", std::nullopt},
      {"200x", std::nullopt},
      {"123456", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(params::ParseDots(c.text), c.dots);
  }
  EXPECT_EQ(params::DotsText(0), "");
  EXPECT_EQ(params::DotsText(200), "200");
}

// Names are case-sensitive. A settings number other than 1 falls back to Classic.
TEST(DepthLawNames, CommandLineAndSettingsForms) {
  EXPECT_EQ(params::DepthLawNamed("classic"), params::DepthLawKind::Classic);
  EXPECT_EQ(params::DepthLawNamed("true"), params::DepthLawKind::TrueTone);
  EXPECT_EQ(params::DepthLawNamed("True"), std::nullopt);
  EXPECT_EQ(params::DepthLawNumber(params::DepthLawKind::TrueTone), 1);
  EXPECT_EQ(params::DepthLawFromNumber(1), params::DepthLawKind::TrueTone);
  EXPECT_EQ(params::DepthLawFromNumber(0), params::DepthLawKind::Classic);
  EXPECT_EQ(params::DepthLawFromNumber(7), params::DepthLawKind::Classic);
}

// Unlike ParseDots, empty text and leading zeros such as "0000001" are refused.
TEST(ParseSpindleRpm, TakesAWholeNumberFrom1To100000) {
  struct Case {
    const char* text;
    std::optional<int> rpm;
  };
  const Case cases[] = {
      {"1", 1},
      {"18000", 18000},
      {" 24000 ", 24000},
      {"100000", 100000},
      {"0", std::nullopt},
      {"100001", std::nullopt},
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"1e4", std::nullopt},
      {"0000001", std::nullopt},
      {"12k", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(params::ParseSpindleRpm(c.text), c.rpm);
  }
}

TEST(ParseDwell, TakesSecondsFrom0To60InHundredths) {
  struct Case {
    const char* text;
    char separator;
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"0", '.', 0},
      {"3", '.', 3},
      {" 1.25 ", '.', 1.25},
      {"1,25", ',', 1.25},
      {".5", '.', 0.5},
      {"60", '.', 60},
      {"60.004", '.', 60},  // rounds to what is written
      {"0.004", '.', 0},    // shows as 0.00: no dwell
      {"0.005", '.', 0.01},
      {"60.01", '.', std::nullopt},
      {"-1", '.', std::nullopt},
      {"1e1", '.', std::nullopt},
      {"1,5", '.', std::nullopt},
      {"", '.', std::nullopt},
      {".", '.', std::nullopt},
      {"1.2.3", '.', std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(params::ParseDwell(c.text, c.separator), c.seconds);
  }
  EXPECT_EQ(params::DwellText(3), "3");
  EXPECT_EQ(params::DwellText(1.25, ','), "1,25");
}

// An empty approach means none and is not a refusal. A height must be at least 0 and strictly
// below the clearance, and an empty clearance counts as 1. ApproachTextValid checks only the form,
// so "1" is a valid length yet gives no height below a clearance of 1.
TEST(ApproachHeight, AtLeastZeroAndBelowTheClearance) {
  struct Case {
    const char* approach;
    const char* clearance;
    char separator;
    bool length;  // a text the option takes at all
    std::optional<double> height;
  };
  const Case cases[] = {
      {"", "1", '.', true, std::nullopt},  // off
      {"  ", "1", '.', true, std::nullopt},
      {"0", "1", '.', true, 0},
      {"0.2", "1", '.', true, 0.2},
      {" 0.99 ", "1", '.', true, 0.99},
      {"0,5", "2", ',', true, 0.5},
      {"0.5", "", '.', true, 0.5},  // the clearance's default is 1
      {"1", "1", '.', true, std::nullopt},
      {"1.5", "1", '.', true, std::nullopt},
      {"-0.1", "1", '.', true, std::nullopt},
      {"0.5", "0", '.', true, std::nullopt},
      {"0.5", "-1", '.', true, std::nullopt},
      {"abc", "1", '.', false, std::nullopt},
      {"1e-1", "1", '.', false, std::nullopt},
      {"0,5", "1", '.', false, std::nullopt},
      {"-", "1", '.', false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.approach) + " below " + c.clearance);
    params::Job job;
    job.options.approach = c.approach;
    job.clearance = c.clearance;
    job.decimalSeparator = c.separator;
    EXPECT_EQ(params::ApproachTextValid(c.approach, c.separator), c.length);
    EXPECT_EQ(params::ApproachHeight(job), c.height);
    // Refused: set, but no usable height.
    const bool set = std::string_view(c.approach).find_first_not_of(' ') != std::string_view::npos;
    EXPECT_EQ(params::ApproachRefused(job), set && !c.height);
  }
}

}  // namespace

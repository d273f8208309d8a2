#include "params/options.h"

#include <gtest/gtest.h>

namespace {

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

TEST(DepthLawNames, CommandLineAndSettingsForms) {
  EXPECT_EQ(params::DepthLawNamed("classic"), params::DepthLawKind::Classic);
  EXPECT_EQ(params::DepthLawNamed("true"), params::DepthLawKind::TrueTone);
  EXPECT_EQ(params::DepthLawNamed("True"), std::nullopt);
  EXPECT_EQ(params::DepthLawNumber(params::DepthLawKind::TrueTone), 1);
  EXPECT_EQ(params::DepthLawFromNumber(1), params::DepthLawKind::TrueTone);
  EXPECT_EQ(params::DepthLawFromNumber(0), params::DepthLawKind::Classic);
  EXPECT_EQ(params::DepthLawFromNumber(7), params::DepthLawKind::Classic);
}

}  // namespace

/*
 * ConvertUnitText converts a length text between millimetres and inches at four decimals, using
 * the separator given. Empty or unreadable text is converted as though it were 3, so "" and "abc"
 * both give 0.1181. UnitCaption adds "(mm)" or "(in)", with "/min" for feed rates.
 */
#include "params/units.h"

#include <gtest/gtest.h>

namespace {

TEST(UnitSwitch, ConvertsWithFourDecimalsAndDrifts) {
  const struct {
    const char* mm;
    const char* inches;
    const char* back;
  } cases[] = {
      {"0.2", "0.0079", "0.2007"},  {"3", "0.1181", "2.9997"},     {"2.5", "0.0984", "2.4994"},
      {"100", "3.9370", "99.9998"}, {"200", "7.8740", "199.9996"}, {"0", "0.0000", "0.0000"},
      {"", "0.1181", "2.9997"},     {"abc", "0.1181", "2.9997"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mm);
    const std::string inches = params::ConvertUnitText(c.mm, true);
    EXPECT_EQ(inches, c.inches);
    EXPECT_EQ(params::ConvertUnitText(inches, false), c.back);
  }
  // "junk" read as inches is treated as 3, and 3 × 25.4 = 76.2000.
  EXPECT_EQ(params::ConvertUnitText("junk", false), "76.2000");
  EXPECT_EQ(params::ConvertUnitText("2,5", true, ','), "0,0984");
}

TEST(UnitSwitch, NamesTheUnitInCaptions) {
  EXPECT_EQ(params::UnitCaption("Tool Diameter", false, false), "Tool Diameter (mm)");
  EXPECT_EQ(params::UnitCaption("Work Z", false, true), "Work Z (in)");
  EXPECT_EQ(params::UnitCaption("Plunge Feedrate", true, false), "Plunge Feedrate (mm/min)");
  EXPECT_EQ(params::UnitCaption("Plunge Feedrate", true, true), "Plunge Feedrate (in/min)");
}

}  // namespace

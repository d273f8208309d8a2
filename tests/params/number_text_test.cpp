/*
 * Tests the number-text helpers: ParseNumber reads a field's text and gives back the fallback it
 * is handed when the text holds no number, FormatFixed writes a fixed count of decimals,
 * FormatGeneral writes the shortest form up to fifteen significant digits, and TanDegrees takes
 * its angle in degrees. Each test runs a table of cases, and SCOPED_TRACE names the case that
 * fails.
 */
#include "params/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using params::FormatFixed;
using params::FormatGeneral;
using params::ParseNumber;
using params::TanDegrees;

struct ParseCase {
  const char* name;
  std::string text;
  double expected;
};

TEST(ParseNumber, ReadsFieldTextsWithFullStop) {
  // The fallback 7 sets "no number" apart from a real 0: a lone full stop reads as 0. Stray
  // characters such as units, commas and blanks are dropped, but a misplaced sign, a second
  // separator or a result beyond the doubles gives the fallback. An empty exponent leaves the
  // mantissa as it is, and a value too small for the denormals reads as 0.
  const ParseCase cases[] = {
      {"empty", "", 7},
      {"three blanks", "   ", 7},
      {"blanks around", " 2.5 ", 2.5},
      {"unit letters dropped", "12mm", 12},
      {"comma dropped", "3,5", 35},
      {"inner blank dropped", "1 000", 1000},
      {"leading tab dropped", "\t5", 5},
      {"two separators", "1.2.3", 7},
      {"lone full stop", ".", 0},
      {"trailing full stop", "5.", 5},
      {"leading full stop", ".5", 0.5},
      {"empty exponent", "1e", 1},
      {"empty signed exponent", "1e-", 1},
      {"exponent alone", "e5", 7},
      {"trailing letter dropped", "1E3x", 1000},
      {"two signs", "--5", 7},
      {"sign after", "5-", 7},
      {"exponent digit left unread", "1e5000", 7},
      {"letters", "abc", 7},
      {"sign alone", "-", 7},
      {"negative", "-12.25", -12.25},
      {"plus sign", "+4", 4},
      {"leading zeros in fraction", "0.05", 0.05},
      {"exponent with leading zeros", "2e0000000003", 2000},
      {"exponent of exactly 500 overflows", "1e500", 7},
      {"below the denormals", "1e-499", 0},
      {"smallest denormal", "4.9406564584124654e-324", 4.9406564584124654e-324},
      {"largest double", "1.7976931348623157e308", 1.7976931348623157e308},
      {"beyond the doubles", "1.8e308", 7},
      {"many digits", "0.1000000000000000000000000000001", 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseNumber(c.text, 7), c.expected);
  }
}

TEST(ParseNumber, KeepsTheSignOfZero) {
  // A minus sign is kept even when no digits follow it, so both texts read as negative zero.
  EXPECT_TRUE(std::signbit(ParseNumber("-0", 7)));
  EXPECT_TRUE(std::signbit(ParseNumber("-.", 7)));
}

TEST(ParseNumber, UsesTheRegionalSeparator) {
  EXPECT_EQ(ParseNumber("2,5", 7, ','), 2.5);
  EXPECT_EQ(ParseNumber("2.5", 7, ','), 7);  // the retry keeps the full stop
  EXPECT_EQ(ParseNumber(" 1,5e2 ", 7, ','), 150);
  // Inner blanks are dropped under the comma separator too.
  EXPECT_EQ(ParseNumber("1 5", 7, ','), 15);
}

struct FixedCase {
  double value;
  int decimals;
  const char* expected;
};

TEST(FormatFixed, RoundsHalfAwayAfterEighteenDigits) {
  // 0.125 and -0.005 round away from zero. A negative value that rounds to zero is written without
  // its sign. At 1.23456789012346E15 the output switches to exponent form, and 12345678901234.5678
  // keeps fifteen significant digits before the padding.
  const FixedCase cases[] = {
      {2.5, 4, "2.5000"},
      {0.05, 4, "0.0500"},
      {76.2, 4, "76.2000"},
      {0.125, 2, "0.13"},
      {-0.005, 2, "-0.01"},
      {-0.004, 2, "0.00"},
      {0.0004, 2, "0.00"},
      {-0.0, 4, "0.0000"},
      {12345678901234.5678, 4, "12345678901234.6000"},
      {1234567890123456.0, 4, "1.23456789012346E15"},
      {0, 2, "0.00"},
      {0.5, 0, "1"},
      {-1.3584664, 4, "-1.3585"},
      {200, 2, "200.00"},
      {0.485, 2, "0.48"},  // the double lies just below 0.485
      {9.99996, 4, "10.0000"},
      {0.1181102362204724, 4, "0.1181"},
      {123.456, 0, "123"},
      {0.000123, 6, "0.000123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatFixed(c.value, c.decimals), c.expected);
  }
}

TEST(FormatFixed, WritesTheGivenSeparatorAndSpecialValues) {
  EXPECT_EQ(FormatFixed(2.5, 2, ','), "2,50");
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 4), "INF");
  // Both infinities are written as INF, without a sign.
  EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 4), "INF");
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::quiet_NaN(), 2), "NAN");
}

TEST(FormatGeneral, WritesShortestFormWithFifteenDigits) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {2.5, "2.5"},
      {-1.25, "-1.25"},
      {100, "100"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.333333333333333"},
      {0.0001, "0.0001"},
      {0.00009, "9E-5"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {-2.5e-7, "-2.5E-7"},
      {0.30000000000000004, "0.3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatGeneral(c.value), c.expected);
  }
  EXPECT_EQ(FormatGeneral(-0.25, ','), "-0,25");
  EXPECT_EQ(FormatGeneral(std::numeric_limits<double>::quiet_NaN()), "NAN");
}

TEST(TanDegrees, UsesDegrees) {
  // tan 45 degrees comes out within 2e-16 of 1, and tan 0 comes out as exactly 0.
  EXPECT_NEAR(TanDegrees(45), 1.0, 2e-16);
  EXPECT_NEAR(TanDegrees(15), 0.2679491924311227, 1e-15);
  EXPECT_EQ(TanDegrees(0), 0.0);
}

}  // namespace

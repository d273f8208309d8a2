// The texts dotrelief-cli adds on stderr.
#include "cli/messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

TEST(Messages, DigitsAreGroupedByThousands) {
  struct Case {
    std::uint64_t n;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {1072, "1,072"},
      {123456, "123,456"},
      {1234567, "1,234,567"},
      {6812345678, "6,812,345,678"},
      {UINT64_MAX, "18,446,744,073,709,551,615"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(cli::GroupedDigits(c.n), c.text);
  }
}

TEST(Messages, FailedSaveShowsWhatIsKnown) {
  struct Case {
    const char* name;
    std::string error;
    std::optional<toolpath::SpaceShortfall> shortfall;
    std::string text;
  };
  const Case cases[] = {
      {"disk filled while writing", "No space left on device", std::nullopt,
       "No space left on device\n"},
      {"program found too large before writing", "No space left on device",
       toolpath::SpaceShortfall{6812345678, 1234567},
       "No space left on device\nneeds 6,812,345,678 bytes, 1,234,567 bytes free\n"},
      {"nothing free at all", "No space left on device", toolpath::SpaceShortfall{1072, 0},
       "No space left on device\nneeds 1,072 bytes, 0 bytes free\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toolpath::RunResult result;
    result.outcome = toolpath::Outcome::SaveFailed;
    result.error = c.error;
    result.shortfall = c.shortfall;
    EXPECT_EQ(cli::SaveFailureText(result), c.text);
  }
}

}  // namespace

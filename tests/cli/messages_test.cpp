// The texts dotrelief-cli adds on stderr.
#include "cli/messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

// Printable escapes each control byte as \x plus two uppercase hex digits. That covers C0, DEL,
// and C1 controls, whether raw or UTF-8 encoded. Any byte outside a valid UTF-8 sequence is
// escaped the same way. Valid UTF-8 letters and backslashes pass through unchanged. For example,
// "\xC2\x9F\xC2\xA0" escapes both bytes of U+009F, the last C1 control, and keeps U+00A0. Overlong
// and surrogate forms are escaped byte by byte.
TEST(Messages, TextsFromOutsideCannotReachTheTerminalRaw) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain name", "/home/ann/rose 1.nc", "/home/ann/rose 1.nc"},
      {"empty", "", ""},
      {"window title set by OSC", "a\x1B]0;owned\x07.nc", "a\\x1B]0;owned\\x07.nc"},
      {"screen cleared by CSI", "\x1B[2J\x1B[H", "\\x1B[2J\\x1B[H"},
      {"line break forging a line", "out.nc\nFinished", "out.nc\\x0AFinished"},
      {"carriage return, tab, NUL and DEL", std::string("a\r\t\0\x7F", 5), "a\\x0D\\x09\\x00\\x7F"},
      {"UTF-8 letters kept", "ros\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xB9.nc",
       "ros\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xB9.nc"},
      {"C1 control CSI as UTF-8",
       "a\xC2\x9B"
       "2J",
       "a\\xC2\\x9B"
       "2J"},
      {"last C1 control and first letter after it", "\xC2\x9F\xC2\xA0", "\\xC2\\x9F\xC2\xA0"},
      {"lone C1 byte",
       "a\x9B"
       "2J",
       "a\\x9B"
       "2J"},
      {"Latin-1 letter that is not UTF-8", "ros\xE9.nc", "ros\\xE9.nc"},
      {"sequence cut short", "a\xE2\x82", "a\\xE2\\x82"},
      {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"backslashes kept", "C:\\dir\\x.nc", "C:\\dir\\x.nc"},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case name, so the failing row in the table can be found.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cli::Printable(c.text), c.shown);
  }
}

// GroupedDigits puts a comma before each group of three digits, counting from the right, so 1072
// becomes "1,072". UINT64_MAX checks that the full 20-digit range is grouped.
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

// The error comes first. A non-empty reason follows on its own line. A present shortfall adds
// "needs N bytes, M bytes free" with grouped digits. Every line ends in a newline. The last case
// shows that the error text goes through the same escaping as Printable.
TEST(Messages, FailedSaveShowsWhatIsKnown) {
  struct Case {
    const char* name;
    std::string error;
    std::string reason;
    std::optional<toolpath::SpaceShortfall> shortfall;
    std::string text;
  };
  const Case cases[] = {
      {"disk filled while writing", "No space left on device", "", std::nullopt,
       "No space left on device\n"},
      {"program found too large before writing", "No space left on device", "",
       toolpath::SpaceShortfall{6812345678, 1234567},
       "No space left on device\nneeds 6,812,345,678 bytes, 1,234,567 bytes free\n"},
      {"nothing free at all", "No space left on device", "", toolpath::SpaceShortfall{1072, 0},
       "No space left on device\nneeds 1,072 bytes, 0 bytes free\n"},
      {"name taken", "Cannot create file out.nc", "File exists", std::nullopt,
       "Cannot create file out.nc\nFile exists\n"},
      {"control bytes in the name", "Cannot create file \x1B]0;x\x07/\nout.nc",
       "No such file or directory", std::nullopt,
       "Cannot create file \\x1B]0;x\\x07/\\x0Aout.nc\nNo such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the outcome and the three fields the text is built from are set; everything else keeps
    // its default.
    toolpath::RunResult result;
    result.outcome = toolpath::Outcome::SaveFailed;
    result.error = c.error;
    result.reason = c.reason;
    result.shortfall = c.shortfall;
    EXPECT_EQ(cli::SaveFailureText(result), c.text);
  }
}

}  // namespace

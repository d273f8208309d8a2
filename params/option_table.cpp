/*
 * Holds one constant row per job or machine option and turns that table into every operation on
 * the Options it describes. Each row names the Options member through a pointer-to-member, plus
 * its kind, unit, dialog group, millimetre and inch defaults, range and its command-line and
 * dialog texts. TakeOption reads a user's text strictly by kind, LoadOption reads a settings value
 * leniently and falls back to defaults, and OptionText writes a member back as text. Defaults,
 * comparison with the default, unit conversion and the problem and usage messages are all built on
 * those three. Rows are found by key or flag or by their position in the table.
 */
#include "params/option_table.h"

#include <algorithm>
#include <cmath>

#include "params/machine.h"
#include "params/number_text.h"
#include "params/options.h"
#include "params/units.h"

namespace params {

namespace {

// Table order is the order the dialog lists each group in, and the position OptionIndex reports. A
// row with no caption (ToneLaw) stays out of the dialog, and a row with no flag (Spindle) cannot
// be named on the command line. In help texts, {min}, {max}, {default} and {inches} are filled in
// by OptionRowText.
constexpr OptionRow kRows[] = {
    {.key = "ToneLaw",
     .member = &Options::depthLaw,
     .kind = OptionKind::Law,
     .unit = OptionUnit::None,
     .group = OptionGroup::Job,
     .defaultMm = "classic",
     .defaultInches = "",
     .alwaysWritten = true,
     .flag = "--tone",
     .metavar = "classic|true",
     .help = "depth law: classic (default) or true tone, whose\ndots cover each pixel's darkness"},
    {.key = "Pattern",
     .member = &Options::pattern,
     .kind = OptionKind::Pattern,
     .unit = OptionUnit::None,
     .group = OptionGroup::Job,
     .defaultMm = "Dots",
     .defaultInches = "",
     .flag = "--pattern",
     .metavar = "dots|lines",
     .help = "dots (default): a plunge per pixel; lines:\ngrooves along each row as wide as the\n"
             "darkness, fed at --feedrate",
     .caption = "Pattern",
     .name = "Pattern",
     .widget = "PatternComboBox"},
    {.key = "Dots",
     .member = &Options::dots,
     .kind = OptionKind::Count,
     .unit = OptionUnit::None,
     .group = OptionGroup::Job,
     .defaultMm = "",
     .defaultInches = "",
     .min = 0,
     .max = kMaxDots,
     .alwaysWritten = true,
     .flag = "--dots",
     .metavar = "N",
     .help = "N dots along the chosen side, the picture\nresampled (default 0: one dot per pixel)",
     .caption = "Dots along the chosen side",
     .name = "Dots",
     .widget = "DotsEdit",
     .placeholder = "one per pixel"},
    // True tone's shallowest hole. The inch default is the round figure a
    // user of inches knows, not 0.05 mm converted (0.00197).
    {.key = "MinimumMark",
     .member = &Options::minimumMark,
     .kind = OptionKind::Depth,
     .unit = OptionUnit::Length,
     .group = OptionGroup::Job,
     .defaultMm = "0.05",
     .defaultInches = "0.002",
     .min = 0.0001,
     .max = 1000,
     .converts = true,
     .flag = "--minimum-mark",
     .metavar = "DEPTH",
     .help = "shallowest hole true tone cuts (default {default} mm,\n{inches} in); lighter greys "
             "get such holes, spread",
     .caption = "True tone minimum mark depth",
     .name = "Minimum mark",
     .widget = "MinimumMarkEdit"},
    // The picture as machined, adjusted (picture/adjust.h); a row each,
    // neutral by default.
    {.key = "Brightness",
     .member = &Options::brightness,
     .kind = OptionKind::Whole,
     .unit = OptionUnit::None,
     .group = OptionGroup::Job,
     .defaultMm = "0",
     .defaultInches = "",
     .min = -100,
     .max = 100,
     .emptyIsDefault = true,
     .flag = "--brightness",
     .metavar = "N",
     .help = "lighten (up to {max}) or darken (down to {min})\nthe picture (default {default})",
     .caption = "Brightness ({min} to {max})",
     .name = "Brightness",
     .widget = "BrightnessEdit"},
    {.key = "Contrast",
     .member = &Options::contrast,
     .kind = OptionKind::Whole,
     .unit = OptionUnit::None,
     .group = OptionGroup::Job,
     .defaultMm = "0",
     .defaultInches = "",
     .min = -100,
     .max = 100,
     .emptyIsDefault = true,
     .flag = "--contrast",
     .metavar = "N",
     .help = "more (up to {max}) or less (down to {min})\ncontrast (default {default})",
     .caption = "Contrast ({min} to {max})",
     .name = "Contrast",
     .widget = "ContrastEdit"},
    {.key = "Gamma",
     .member = &Options::gamma,
     .kind = OptionKind::Number,
     .unit = OptionUnit::None,
     .group = OptionGroup::Job,
     .defaultMm = "1",
     .defaultInches = "",
     .min = 0.2,
     .max = 5,
     .emptyIsDefault = true,
     .flag = "--gamma",
     .metavar = "G",
     .help = "above 1 lightens the dark and middle tones,\nbelow 1 darkens them, {min} to {max} "
             "(default "
             "{default})",
     .caption = "Gamma ({min} to {max})",
     .name = "Gamma",
     .widget = "GammaEdit"},
    {.key = "Normalize",
     .member = &Options::normalize,
     .kind = OptionKind::Switch,
     .unit = OptionUnit::None,
     .group = OptionGroup::Job,
     .defaultMm = "0",
     .defaultInches = "",
     .flag = "--normalize",
     .help = "stretch the tones so that the darkest and the\nlightest 0.5 % of the dots are black "
             "and white",
     .caption = "Normalize: the darkest and lightest 0.5 % black and white",
     .name = "Normalize",
     .widget = "NormalizeCheckBox"},
    {.key = "Sharpen",
     .member = &Options::sharpen,
     .kind = OptionKind::Number,
     .unit = OptionUnit::None,
     .group = OptionGroup::Job,
     .defaultMm = "0",
     .defaultInches = "",
     .min = 0,
     .max = 3,
     .emptyIsDefault = true,
     .flag = "--sharpen",
     .metavar = "AMOUNT",
     .help = "sharpen the picture at the scale of a dot,\n{min} to {max} (default {default})",
     .caption = "Sharpen ({min} to {max})",
     .name = "Sharpen",
     .widget = "SharpenEdit"},
    // The machine the time estimate is for.
    {.key = "RapidXY",
     .member = &Options::rapidXY,
     .kind = OptionKind::Figure,
     .unit = OptionUnit::Rate,
     .group = OptionGroup::Machine,
     .defaultMm = "3000",
     .defaultInches = "",
     .converts = true,
     .flag = "--rapid-xy",
     .metavar = "TEXT",
     .help = "rapid rate of X and Y per minute (default {default} mm)",
     .caption = "Rapid rate X and Y",
     .name = "Rapid XY",
     .widget = "RapidXYEdit"},
    {.key = "RapidZ",
     .member = &Options::rapidZ,
     .kind = OptionKind::Figure,
     .unit = OptionUnit::Rate,
     .group = OptionGroup::Machine,
     .defaultMm = "1000",
     .defaultInches = "",
     .converts = true,
     .flag = "--rapid-z",
     .metavar = "TEXT",
     .help = "rapid rate of Z per minute (default {default} mm)",
     .caption = "Rapid rate Z",
     .name = "Rapid Z",
     .widget = "RapidZEdit"},
    {.key = "AccelXY",
     .member = &Options::accelXY,
     .kind = OptionKind::Figure,
     .unit = OptionUnit::Acceleration,
     .group = OptionGroup::Machine,
     .defaultMm = "200",
     .defaultInches = "",
     .converts = true,
     .flag = "--accel-xy",
     .metavar = "TEXT",
     .help = "acceleration of X and Y per s^2 (default {default} mm)",
     .caption = "Acceleration X and Y",
     .name = "Acceleration XY",
     .widget = "AccelXYEdit"},
    {.key = "AccelZ",
     .member = &Options::accelZ,
     .kind = OptionKind::Figure,
     .unit = OptionUnit::Acceleration,
     .group = OptionGroup::Machine,
     .defaultMm = "100",
     .defaultInches = "",
     .converts = true,
     .flag = "--accel-z",
     .metavar = "TEXT",
     .help = "acceleration of Z per s^2 (default {default} mm)",
     .caption = "Acceleration Z",
     .name = "Acceleration Z",
     .widget = "AccelZEdit"},
    // GRBL's $11: the controller's corner speed follows it. Its inch default
    // is the millimetre one as the unit switch converts it.
    {.key = "JunctionDeviation",
     .member = &Options::junctionDeviation,
     .kind = OptionKind::Figure,
     .unit = OptionUnit::Length,
     .group = OptionGroup::Machine,
     .defaultMm = "0.01",
     .defaultInches = "",
     .converts = true,
     .zeroAllowed = true,
     .flag = "--junction-deviation",
     .metavar = "TEXT",
     .help = "how the controller takes corners, 0 to stop at\nevery one (default {default} mm)",
     .caption = "Junction deviation",
     .name = "Junction deviation",
     .widget = "JunctionDeviationEdit"},
    // What the program asks of the controller beyond the moves.
    {.key = "Spindle",
     .member = &Options::spindle,
     .kind = OptionKind::Switch,
     .unit = OptionUnit::None,
     .group = OptionGroup::Job,
     .defaultMm = "0",
     .defaultInches = "",
     .caption = "Start the spindle (M3) and stop it at the end (M5)",
     .name = "Spindle",
     .widget = "SpindleCheckBox"},
    // "--spindle RPM" also switches the spindle on, "--spindle off" off.
    {.key = "SpindleRPM",
     .member = &Options::spindleRpm,
     .kind = OptionKind::Whole,
     .unit = OptionUnit::Rpm,
     .group = OptionGroup::Job,
     .defaultMm = "18000",
     .defaultInches = "",
     .min = 1,
     .max = 100000,
     .switchedBy = "Spindle",
     .flag = "--spindle",
     .metavar = "RPM|off",
     .help = "start the spindle at RPM ({min} to {max}) before\ncutting and stop it at the end "
             "(default off)",
     .offWord = "off",
     .caption = "Spindle speed",
     .name = "Spindle speed",
     .widget = "SpindleRpmEdit"},
    {.key = "Dwell",
     .member = &Options::dwell,
     .kind = OptionKind::Seconds,
     .unit = OptionUnit::Seconds,
     .group = OptionGroup::Job,
     .defaultMm = "3",
     .defaultInches = "",
     .min = 0,
     .max = 60,
     .switchedBy = "Spindle",
     .flag = "--dwell",
     .metavar = "SECONDS",
     .help = "wait after starting the spindle, {min} to {max}\n(default {default})",
     .caption = "Wait after starting it",
     .name = "Wait",
     .widget = "DwellEdit"},
    // A length like the fields' texts, read with the user's separator when
    // the run starts.
    {.key = "Approach",
     .member = &Options::approach,
     .kind = OptionKind::Height,
     .unit = OptionUnit::Length,
     .group = OptionGroup::Job,
     .defaultMm = "",
     .defaultInches = "",
     .converts = true,
     .flag = "--approach",
     .metavar = "H|off",
     .help = "rapid down to H above the work before each\nplunge, 0 <= H < clearance (default off)",
     .offWord = "off",
     .caption = "Rapid approach above the work",
     .name = "Approach",
     .widget = "ApproachEdit",
     .placeholder = "off"},
};

}  // namespace

// OptionIndex subtracts this span's data pointer, so rows must be addressed through this array and
// never copied.
const std::span<const OptionRow> kOptionRows{kRows};

namespace {

// A whole number from the row's min to its max, digits only (after a minus
// where the range goes below 0), blanks around allowed, no more digits than
// the max has.
std::optional<int> ReadWhole(const OptionRow& row, std::string_view text) {
  // Worked example for Brightness (-100 to 100): the widest bound is 100, which has 3 digits. So
  // "-100" loses its minus, reads 100 and becomes -100, while "0050" has 4 characters and is
  // refused. For a row whose min is 0, a minus is not stripped and fails the digit test. The
  // length cap keeps the long long accumulation far from overflow.
  text = TrimBlanks(text);
  const bool negative = row.min < 0 && !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  // The cast truncates toward zero, so the digit count comes from the whole part of the wider
  // bound.
  const double widest = std::max(row.max, -row.min);
  const std::size_t digits = std::to_string(static_cast<long long>(widest)).size();
  // Refuses both an empty text and a lone minus.
  if (text.empty() || text.size() > digits) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < row.min || value > row.max) return std::nullopt;
  return static_cast<int>(value);
}

// A number with at most one separator, rounded to hundredths: seconds as
// the program writes them (a dwell that shows as 0.00 is none), and an
// adjustment's amount, so that the text kept is the value used.
std::optional<double> ReadHundredths(const OptionRow& row, std::string_view text, char separator) {
  text = TrimBlanks(text);
  if (!IsPlainDecimal(text, separator)) return std::nullopt;
  // Rounds half away from zero before the range test, so a value just outside a bound can round
  // onto it. For Gamma, "0.196" becomes 19.6, then 20, then 0.2, and is accepted at the minimum.
  const double value = std::round(ParseNumber(text, 0, separator) * 100) / 100;
  // Written as a negated range test, so any value that fails a comparison is refused along with
  // those out of range.
  if (!(value >= row.min && value <= row.max)) return std::nullopt;
  return value;
}

// A depth with at most one separator, rounded to the four decimals the
// program writes its Z with, from the row's min to its max.
std::optional<double> ReadDepth(const OptionRow& row, std::string_view text, char separator) {
  text = TrimBlanks(text);
  if (!IsPlainDecimal(text, separator)) return std::nullopt;
  // Worked example: "0.00012" becomes 1.2, then 1, then 0.0001, and is accepted. "0.00004" rounds
  // to 0 and falls below MinimumMark's min of 0.0001.
  const double depth = std::round(ParseNumber(text, 0, separator) * 10000) / 10000;
  if (!(depth >= row.min && depth <= row.max)) return std::nullopt;
  return depth;
}

// The law's name must match exactly, with case counting.
std::optional<DepthLawKind> LawNamed(std::string_view name) {
  for (const DepthLawRow& law : kDepthLaws) {
    if (law.name == name) return law.kind;
  }
  return std::nullopt;
}

// A law is written to the settings by its number, which LoadOption reads back; "0" comes out only
// for a kind absent from kDepthLaws.
std::string LawNumberText(DepthLawKind kind) {
  for (const DepthLawRow& law : kDepthLaws) {
    if (law.kind == kind) return std::to_string(law.number);
  }
  return "0";
}

// Compares ASCII letters without regard to case by shifting 'A' to 'Z' down 32 places, so "LINES"
// and "Lines" match a row word "lines". Lengths must be equal first.
std::optional<Pattern> PatternNamed(std::string_view word) {
  for (const PatternRow& row : kPatterns) {
    if (word.size() != row.word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size(); ++i) {
      const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
      };
      same = same && lower(word[i]) == lower(row.word[i]);
    }
    if (same) return row.pattern;
  }
  return std::nullopt;
}

// A pattern with no row gives the first row's word, the same pattern an empty text reads as.
std::string PatternWord(Pattern pattern) {
  for (const PatternRow& row : kPatterns) {
    if (row.pattern == pattern) return std::string(row.word);
  }
  return std::string(kPatterns.front().word);
}

// Figures in messages and help always use a full stop, whatever the user's separator.
std::string Number(double value) { return FormatGeneral(value); }

// std::get selects the pointer of exactly type T from the row's member, so each kind's case must
// be used only with rows whose member has the type that case names.
template <typename T>
T& Value(const OptionRow& row, Options& options) {
  return options.*std::get<T Options::*>(row.member);
}

template <typename T>
const T& Value(const OptionRow& row, const Options& options) {
  return options.*std::get<T Options::*>(row.member);
}

}  // namespace

// Replaces each {name} from left to right, and an unknown name is copied through with its braces.
// When a '{' has no '}' after it, the rest is appended as it stands. Example: Brightness help
// "lighten (up to {max})" gives "lighten (up to 100)". {default} and {inches} insert the raw
// default texts, and {inches} is empty for rows without an inch default.
std::string OptionRowText(const OptionRow& row, std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t open = text.find('{');
    const std::size_t close = text.find('}', open);
    if (open == std::string_view::npos || close == std::string_view::npos) break;
    out += text.substr(0, open);
    const std::string_view name = text.substr(open + 1, close - open - 1);
    if (name == "min") {
      out += Number(row.min);
    } else if (name == "max") {
      out += Number(row.max);
    } else if (name == "default") {
      out += row.defaultMm;
    } else if (name == "inches") {
      out += row.defaultInches;
    } else {
      out += text.substr(open, close - open + 1);
    }
    text.remove_prefix(close + 1);
  }
  return out + std::string(text);
}

// Linear search by exact key; nullptr when no row has it.
const OptionRow* OptionKeyed(std::string_view key) {
  for (const OptionRow& row : kOptionRows) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

const OptionRow* OptionFlagged(std::string_view flag) {
  // Rows without a flag hold an empty flag, so an empty query would otherwise match the first of
  // them.
  if (flag.empty()) return nullptr;
  for (const OptionRow& row : kOptionRows) {
    if (row.flag == flag) return &row;
  }
  return nullptr;
}

// All Job rows come before all Machine rows, each in table order, and only captioned rows are
// listed.
std::vector<const OptionRow*> DialogOptionRows() {
  std::vector<const OptionRow*> rows;
  for (const OptionGroup group : {OptionGroup::Job, OptionGroup::Machine}) {
    for (const OptionRow& row : kOptionRows) {
      if (row.group == group && !row.caption.empty()) rows.push_back(&row);
    }
  }
  return rows;
}

int OptionIndex(const OptionRow& row) { return static_cast<int>(&row - kOptionRows.data()); }

// Inches: the row's own inch default if it has one, otherwise the millimetre default converted for
// rows that convert. Unitless rows and empty defaults keep the millimetre text. Example:
// MinimumMark gives "0.002", while JunctionDeviation's "0.01" goes through ConvertUnitText.
std::string OptionDefaultText(const OptionRow& row, bool inches) {
  if (!inches) return std::string(row.defaultMm);
  if (!row.defaultInches.empty()) return std::string(row.defaultInches);
  if (row.converts && !row.defaultMm.empty()) {
    return ConvertUnitText(row.defaultMm, /*toInches=*/true);
  }
  return std::string(row.defaultMm);
}

// Fills a default-constructed Options by passing every row's default text, in the chosen units,
// through the same strict reading the user's text gets.
Options DefaultOptions(bool inches) {
  Options options;
  for (const OptionRow& row : kOptionRows) {
    const bool taken = TakeOption(row, options, OptionDefaultText(row, inches), inches);
    (void)taken;  // every default is a value its row takes (tested)
  }
  return options;
}

// Count 0 writes an empty text, which TakeOption reads back as 0, so the Dots field shows its
// placeholder. Number-valued kinds use the shortest general form with the given separator. Height
// and Figure return their stored text unchanged.
std::string OptionText(const OptionRow& row, const Options& options, char decimalSeparator) {
  switch (row.kind) {
    case OptionKind::Law:
      return LawNumberText(Value<DepthLawKind>(row, options));
    case OptionKind::Pattern:
      return PatternWord(Value<Pattern>(row, options));
    case OptionKind::Count: {
      const int count = Value<int>(row, options);
      return count > 0 ? std::to_string(count) : std::string();
    }
    case OptionKind::Switch:
      return Value<bool>(row, options) ? "1" : "0";
    case OptionKind::Whole:
      return std::to_string(Value<int>(row, options));
    case OptionKind::Seconds:
    case OptionKind::Depth:
    case OptionKind::Number:
      return FormatGeneral(Value<double>(row, options), decimalSeparator);
    case OptionKind::Height:
    case OptionKind::Figure:
      return Value<std::string>(row, options);
  }
  return {};
}

// A trial TakeOption into throwaway Options. Passing millimetres only affects which default an
// empty Depth or Figure text would fill, and that result is discarded.
bool OptionAccepts(const OptionRow& row, std::string_view text, char decimalSeparator) {
  Options scratch;
  return TakeOption(row, scratch, text, false, decimalSeparator);
}

// Strict reading by kind; on false the member is left unchanged. Law takes a name rather than the
// number OptionText writes, and Switch takes only "1", "0" or empty, untrimmed. Empty means zero
// for Count, off for Height, and the default for Depth, Figure and rows with emptyIsDefault; other
// kinds refuse it.
bool TakeOption(const OptionRow& row, Options& options, std::string_view text, bool inches,
                char decimalSeparator) {
  switch (row.kind) {
    case OptionKind::Law: {
      const std::optional<DepthLawKind> law = LawNamed(text);
      if (!law) return false;
      Value<DepthLawKind>(row, options) = *law;
      return true;
    }
    case OptionKind::Pattern: {
      // Empty is the first pattern, as a file without the key means.
      const std::optional<Pattern> pattern =
          TrimBlanks(text).empty() ? kPatterns.front().pattern : PatternNamed(TrimBlanks(text));
      if (!pattern) return false;
      Value<Pattern>(row, options) = *pattern;
      return true;
    }
    case OptionKind::Count: {
      if (TrimBlanks(text).empty()) {
        Value<int>(row, options) = 0;
        return true;
      }
      const std::optional<int> count = ReadWhole(row, text);
      if (!count) return false;
      Value<int>(row, options) = *count;
      return true;
    }
    case OptionKind::Switch:
      // No trimming here, so " 1" is refused; empty turns the switch off.
      if (text != "1" && text != "0" && !text.empty()) return false;
      Value<bool>(row, options) = text == "1";
      return true;
    case OptionKind::Whole: {
      // Example: an empty Brightness reads its default "0". SpindleRPM lacks emptyIsDefault, so
      // empty is refused there.
      if (row.emptyIsDefault && TrimBlanks(text).empty()) text = row.defaultMm;
      const std::optional<int> whole = ReadWhole(row, text);
      if (!whole) return false;
      Value<int>(row, options) = *whole;
      return true;
    }
    case OptionKind::Seconds:
    case OptionKind::Number: {
      // The numeric defaults these rows carry have no separator, so they read the same whatever
      // decimalSeparator is.
      if (row.emptyIsDefault && TrimBlanks(text).empty()) text = row.defaultMm;
      const std::optional<double> value = ReadHundredths(row, text, decimalSeparator);
      if (!value) return false;
      Value<double>(row, options) = *value;
      return true;
    }
    case OptionKind::Depth: {
      // Empty, as for a figure, is the default in the job's units.
      const std::optional<double> depth = TrimBlanks(text).empty()
                                              ? ReadDepth(row, OptionDefaultText(row, inches), '.')
                                              : ReadDepth(row, text, decimalSeparator);
      if (!depth) return false;
      Value<double>(row, options) = *depth;
      return true;
    }
    case OptionKind::Height: {
      const std::string_view trimmed = TrimBlanks(text);
      // The stored value is the trimmed text, not the number it reads as; the length is read again
      // when it is used.
      if (!trimmed.empty() && !ParseLength(trimmed, decimalSeparator)) return false;
      Value<std::string>(row, options) = std::string(trimmed);
      return true;
    }
    case OptionKind::Figure: {
      const std::string_view trimmed = TrimBlanks(text);
      if (trimmed.empty()) {
        Value<std::string>(row, options) = OptionDefaultText(row, inches);
        return true;
      }
      // zeroAllowed decides whether 0 passes, which JunctionDeviation needs to mean stopping at
      // every corner.
      if (!ParseMachineFigure(trimmed, decimalSeparator, row.zeroAllowed)) return false;
      Value<std::string>(row, options) = std::string(trimmed);
      return true;
    }
  }
  return false;
}

// Reads a value from the settings and always leaves the member set to something. False reports a
// value that was not understood, so the caller can tell it apart from one that was. For the kinds
// without a case of their own, this relies on TakeOption and then the default.
bool LoadOption(const OptionRow& row, Options& options, std::string_view text,
                std::optional<int> number, bool inches) {
  switch (row.kind) {
    case OptionKind::Law: {
      // An unknown number is the first law, as the file has always meant.
      DepthLawKind kind = kDepthLaws.front().kind;
      bool known = false;
      // The loop does not stop at a match, so if two laws shared a number the later one would win.
      for (const DepthLawRow& law : kDepthLaws) {
        if (number && law.number == *number) {
          kind = law.kind;
          known = true;
        }
      }
      Value<DepthLawKind>(row, options) = kind;
      return known;
    }
    case OptionKind::Switch:
      // Any whole number is a switch's reading, as for the fields' choices;
      // an empty text is off, as the dialog writes none.
      Value<bool>(row, options) = number.value_or(0) != 0;
      // A missing number with a non-empty text is reported as not understood, although the switch
      // is still set to off.
      return number.has_value() || TrimBlanks(text).empty();
    case OptionKind::Height: {
      // Whatever separator the window that wrote it used; any other text is
      // off rather than a height nobody chose.
      const bool length = ParseLength(text, '.') || ParseLength(text, ',');
      Value<std::string>(row, options) = length ? std::string(text) : std::string();
      return length || TrimBlanks(text).empty();
    }
    case OptionKind::Figure:
      // Whether a text is a valid figure is for the reader of the job to
      // decide, with the user's decimal separator.
      Value<std::string>(row, options) =
          text.empty() ? OptionDefaultText(row, inches) : std::string(text);
      return true;
    case OptionKind::Pattern:
    case OptionKind::Count:
    case OptionKind::Whole:
    case OptionKind::Seconds:
    case OptionKind::Depth:
    case OptionKind::Number:
      // TakeOption is given its default separator here, with no argument for it.
      if (TakeOption(row, options, text, inches)) return true;
      (void)TakeOption(row, options, OptionDefaultText(row, inches), inches);
      return false;
  }
  return false;
}

// Figures are compared as numbers, because converting units rewrites their text. Every other kind
// compares its written text with that of a fresh Options given only the row's default. The stored
// figure is read with the user's separator, while the default is read with a full stop.
bool OptionIsDefault(const OptionRow& row, const Options& options, bool inches,
                     char decimalSeparator) {
  const std::string fallback = OptionDefaultText(row, inches);
  if (row.kind == OptionKind::Figure) {
    const std::optional<double> value =
        ParseMachineFigure(Value<std::string>(row, options), decimalSeparator, row.zeroAllowed);
    const std::optional<double> standard = ParseMachineFigure(fallback, '.', row.zeroAllowed);
    // Switching units back and forth prints four decimals each way: a small
    // figure (0.01 mm is 0.0004 in) drifts by up to half an inch-decimal.
    const double drift = row.converts ? (inches ? 0.00005 : 0.0013) : 0;
    // A figure that does not read is never the default. Rows that do not convert get only the
    // relative margin of 1e-5.
    return value && standard && std::fabs(*value - *standard) <= std::max(1e-5 * *standard, drift);
  }
  Options standard;
  (void)TakeOption(row, standard, fallback, inches);
  return OptionText(row, options) == OptionText(row, standard);
}

const OptionRow* OptionSwitch(const OptionRow& row) {
  // An unknown switchedBy key also gives nullptr here, the same as having no switch.
  return row.switchedBy.empty() ? nullptr : OptionKeyed(row.switchedBy);
}

bool OptionSwitchedOn(const OptionRow& row, const Options& options) {
  const OptionRow* toggle = OptionSwitch(row);
  // A row with no switch counts as always on; SpindleRPM and Dwell follow the Spindle switch.
  return toggle == nullptr || Value<bool>(*toggle, options);
}

// Touches only rows marked converts: MinimumMark's depth value and the texts of the machine
// figures and Approach. Every other row keeps its value across a change of units.
void ConvertOptions(Options& options, bool toInches, char decimalSeparator) {
  for (const OptionRow& row : kOptionRows) {
    if (!row.converts) continue;
    if (row.kind == OptionKind::Depth) {
      // The default goes to the other unit's default, so that switching
      // units back and forth leaves the program as it was; another depth is
      // converted as a field is, kept within the row's range.
      double& depth = Value<double>(row, options);
      // The default is checked in the units being left, so 0.05 mm becomes the inch default
      // "0.002" rather than a converted 0.00197.
      if (OptionIsDefault(row, options, !toInches)) {
        (void)TakeOption(row, options, OptionDefaultText(row, toInches), toInches);
      } else {
        const std::string text = ConvertUnitText(FormatGeneral(depth), toInches);
        // The converted depth is clamped into 0.0001 to 1000. If the converted text does not read,
        // ParseNumber falls back to the old depth.
        depth = std::clamp(ParseNumber(text, depth), row.min, row.max);
      }
      continue;
    }
    // Figures and approach heights are kept as text, and the conversion rewrites that text in the
    // new unit.
    std::string& text = Value<std::string>(row, options);
    // Off stays off, and a text that does not read stays as it is, for the
    // Options dialog to point at.
    const bool reads = row.kind == OptionKind::Figure
                           ? ParseMachineFigure(text, decimalSeparator, row.zeroAllowed).has_value()
                           : ParseLength(text, decimalSeparator).has_value();
    if (reads) text = ConvertUnitText(text, toInches, decimalSeparator);
  }
}

namespace {

// Builds the phrase for what a row takes. Names in a list are joined as "a, b or c", and two names
// as "a or b". namingUnit adds " of rpm" for rows whose unit is Rpm, which only the command-line
// usage asks for.
std::string Range(const OptionRow& row, bool namingUnit) {
  switch (row.kind) {
    case OptionKind::Law: {
      std::string names;
      for (std::size_t i = 0; i < kDepthLaws.size(); ++i) {
        if (i > 0) names += i + 1 == kDepthLaws.size() ? " or " : ", ";
        names += kDepthLaws[i].name;
      }
      return names;
    }
    case OptionKind::Pattern: {
      std::string words;
      for (std::size_t i = 0; i < kPatterns.size(); ++i) {
        if (i > 0) words += i + 1 == kPatterns.size() ? " or " : ", ";
        words += kPatterns[i].word;
      }
      return words;
    }
    case OptionKind::Count:
    case OptionKind::Whole:
      return std::string("a whole number") +
             (namingUnit && row.unit == OptionUnit::Rpm ? " of rpm" : "") + " from " +
             Number(row.min) + " to " + Number(row.max);
    case OptionKind::Seconds:
      return "seconds from " + Number(row.min) + " to " + Number(row.max);
    case OptionKind::Depth:
      return "a depth from " + Number(row.min) + " to " + Number(row.max);
    case OptionKind::Number:
      return "a number from " + Number(row.min) + " to " + Number(row.max);
    case OptionKind::Switch:
      return "on or off";
    case OptionKind::Height:
      return "a length";
    case OptionKind::Figure:
      // Figures have no row range, only the zero rule that ParseMachineFigure applies.
      return row.zeroAllowed ? "a number of 0 or more" : "a number above 0";
  }
  return {};
}

}  // namespace

std::string OptionRange(const OptionRow& row) { return Range(row, false); }

std::string OptionProblem(const OptionRow& row, std::string_view text, bool inches,
                          char decimalSeparator) {
  // An empty result means the text is accepted. Otherwise the message is built as, for example,
  // "Brightness: a whole number from -100 to 100, or empty for 0."
  if (OptionAccepts(row, text, decimalSeparator)) return {};
  std::string problem = std::string(row.name) + ": " + OptionRange(row);
  switch (row.kind) {
    case OptionKind::Count:
      problem += ", or empty";
      break;
    case OptionKind::Height:
      problem += ", or empty for none";
      break;
    case OptionKind::Figure:
    case OptionKind::Depth:
      // The empty-text hint names the default in the job's units, even though acceptance was
      // tested in millimetres.
      problem += ", or empty for " + OptionDefaultText(row, inches);
      break;
    default:
      // Rows without emptyIsDefault, such as SpindleRPM and the switches, get no empty hint.
      if (row.emptyIsDefault) problem += ", or empty for " + OptionDefaultText(row, inches);
      break;
  }
  return problem + ".";
}

// Example: "--spindle takes a whole number of rpm from 1 to 100000 or off, not "x"". A figure's
// message also names its settings key, as in "--rapid-xy (RapidXY in the settings) takes a number
// above 0, not ...".
std::string OptionUsage(const OptionRow& row, std::string_view value) {
  std::string usage(row.flag);
  // A figure is read when it is used, so it may come from the settings file.
  if (row.kind == OptionKind::Figure) usage += " (" + std::string(row.key) + " in the settings)";
  usage += " takes " + Range(row, true);
  if (!row.offWord.empty()) usage += " or " + std::string(row.offWord);
  return usage + ", not \"" + std::string(value) + "\"";
}

}  // namespace params

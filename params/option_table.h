// The option table: every setting beyond the window's fourteen fields, one
// row each. A row says everything the program knows of its option: its key in
// the settings file's [Options] section, its command-line flag and help, its
// caption in the Options dialog, its default (per unit system), how a text is
// read and what range it takes, and whether the unit switch converts it. The
// command-line tool, the settings file, the Options dialog and the window all
// loop over this table, so a new option is one row here and its effect where
// it acts (the plan, the writer, the estimate).
//
// Contract:
// - Rows are in the order the settings file writes their keys.
// - A value lives in params::Options (`member`); OptionText and TakeOption
//   turn it into the text that the dialog shows and the settings file keeps,
//   and back. TakeOption refuses a text outside the row's range and leaves
//   the value as it was; its refusal is worded from the range (OptionProblem
//   for the dialog, OptionUsage for the command line), so the range is stated
//   one way everywhere.
// - A Height or a Figure is kept as the text given, since it is read with
//   the user's decimal separator, which only the run knows; the command-line
//   tool checks it once that is known, the dialog as it is typed.
// - Texts are single-byte, like the fields.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "params/geometry.h"
#include "params/job.h"

namespace params {

enum class OptionKind {
  Law,      // a depth law: its name on the command line, its number in the file
  Count,    // a whole number from `min` to `max`; empty is 0
  Switch,   // on or off; "1" or "0" in the file; a check box in the dialog
  Whole,    // a whole number from `min` to `max`, signed when `min` is below 0
  Seconds,  // seconds from `min` to `max`, in hundredths
  Number,   // a number from `min` to `max`, in hundredths
  Height,   // a length, or empty for none
  Figure,   // a number above 0 (or 0 too, where the row allows), or empty for the default
  Depth,    // a length from `min` to `max`, in the four decimals the program writes;
            // empty for the default
  Pattern,  // a word of kPatterns, any letter case, empty for the first; a list in the dialog
};

// What the dialog's caption names after the value; lengths follow the units.
enum class OptionUnit { None, Rpm, Seconds, Length, Rate, Acceleration };

// Where --help and the Options dialog list a row: with the job's options, or
// with the machine figures of the estimate.
enum class OptionGroup { Job, Machine };

using OptionMember = std::variant<DepthLawKind Options::*, Pattern Options::*, int Options::*,
                                  bool Options::*, double Options::*, std::string Options::*>;

struct OptionRow {
  std::string_view key;  // in [Options]
  OptionMember member;   // where params::Options keeps the value
  OptionKind kind;
  OptionUnit unit;
  OptionGroup group;
  std::string_view defaultMm;           // the default's text in millimetres
  std::string_view defaultInches = {};  // in inches; "" for the millimetre text, converted
                                        // when `converts`, else as it is
  double min = 0;                       // range of a Count, a Whole, Seconds, a Depth or a Number
  double max = 0;
  bool converts = false;        // the unit switch converts the text, as it does a length or feed
  bool alwaysWritten = false;   // written whenever [Options] is; else only once not the default
  bool emptyIsDefault = false;  // an empty text takes the default (a Whole or a Number)
  bool zeroAllowed = false;     // a Figure that takes 0 as well
  std::string_view switchedBy = {};  // key of the Switch row that enables this one; "" for none
  // Command line; a Switch's flag takes no value and turns it on.
  std::string_view flag = {};     // "" for none
  std::string_view metavar = {};  // what it takes, as --help shows it
  // --help text; a "\n" continues it on the next line. Here and in the
  // caption, "{min}", "{max}", "{default}" and "{inches}" stand for the
  // row's range and defaults (OptionRowText), which are not typed twice.
  std::string_view help = {};
  std::string_view offWord = {};  // a value that turns it off ("off"); "" for none
  // Options dialog; no caption: not in the dialog.
  std::string_view caption = {};      // without the unit
  std::string_view name = {};         // what the dialog's refusal calls it
  std::string_view widget = {};       // object name of its control
  std::string_view placeholder = {};  // shown while its field is empty; "" for the default
};

// The rows, in the settings file's order.
extern const std::span<const OptionRow> kOptionRows;

// `text` (the row's help or caption) with "{min}" and "{max}" as the row's
// range, "{default}" and "{inches}" as its millimetre and inch defaults.
std::string OptionRowText(const OptionRow& row, std::string_view text);

// The row of settings key `key`; nullptr for none.
const OptionRow* OptionKeyed(std::string_view key);
// The row of command-line flag `flag`; nullptr for none.
const OptionRow* OptionFlagged(std::string_view flag);
// The row's index in kOptionRows.
int OptionIndex(const OptionRow& row);

// The rows the Options dialog shows (those with a caption): the job's
// options first, then the machine figures, each group in the table's order.
std::vector<const OptionRow*> DialogOptionRows();

// The default's text in the job's units.
std::string OptionDefaultText(const OptionRow& row, bool inches);

// The option's text: as the dialog shows it (`decimalSeparator` the user's)
// and the settings file keeps it ('.').
std::string OptionText(const OptionRow& row, const Options& options, char decimalSeparator = '.');

// Whether `text` is a value the row takes.
bool OptionAccepts(const OptionRow& row, std::string_view text, char decimalSeparator = '.');

// Sets the option from `text` when the row takes it (an empty Figure is the
// default in those units); false, and nothing changed, otherwise.
bool TakeOption(const OptionRow& row, Options& options, std::string_view text, bool inches,
                char decimalSeparator = '.');

// Reads the option from the settings file's text, which a person may have
// edited (`number`: the file's integer reading of it, which a Law and a
// Switch go by): a text the row does not take is the default, except that a
// Figure keeps any text (the run reports it) and a Height accepts either
// separator. False when the row did not take the text and the option got its
// default instead (a Law's unknown number, a Switch's word, a Height that is
// no length, a Count, Whole or Seconds out of its range), so that the reader
// can say so and keep the text as the person wrote it.
bool LoadOption(const OptionRow& row, Options& options, std::string_view text,
                std::optional<int> number, bool inches);

// Whether the option needs no storing: it is the default in those units (a
// Figure up to the drift that switching units back and forth leaves).
bool OptionIsDefault(const OptionRow& row, const Options& options, bool inches,
                     char decimalSeparator = '.');

// The Switch row that enables `row`; nullptr for none.
const OptionRow* OptionSwitch(const OptionRow& row);

// Whether the option is in effect: its Switch, if any, is on.
bool OptionSwitchedOn(const OptionRow& row, const Options& options);

// Switches every option that converts between units, as the unit switch
// does the fields; a text that does not read stays as it is.
void ConvertOptions(Options& options, bool toInches, char decimalSeparator);

// What the range is, in words: "a whole number from 0 to 65535".
std::string OptionRange(const OptionRow& row);

// The dialog's refusal of a text: "Dots: a whole number from 0 to 65535, or
// empty."; "" when the row takes it.
std::string OptionProblem(const OptionRow& row, std::string_view text, bool inches,
                          char decimalSeparator);

// The command line's refusal of a value: "--dwell takes seconds from 0 to 60,
// not \"61\"" (`value` as the user may see it).
std::string OptionUsage(const OptionRow& row, std::string_view value);

// The depth laws, a row each: a new law is a row here, a DepthLaw class and
// a case in MakeDepthLaw.
struct DepthLawRow {
  DepthLawKind kind;
  std::string_view name;  // on the command line
  int number;             // in the settings file
};
inline constexpr std::array<DepthLawRow, 2> kDepthLaws{{
    {DepthLawKind::Classic, "classic", 0},
    {DepthLawKind::TrueTone, "true", 1},
}};

// The patterns, a row each, by the word the settings file, the command line
// (in any letter case) and the dialog use.
struct PatternRow {
  Pattern pattern;
  std::string_view word;
};
inline constexpr std::array<PatternRow, 2> kPatterns{{
    {Pattern::Dots, "Dots"},
    {Pattern::Lines, "Lines"},
}};

}  // namespace params

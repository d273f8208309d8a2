/*
 * Tests the option table, in which each row ties a settings key to an optional command-line flag,
 * an optional dialog caption and widget, a default for each unit system and a range. Rows are
 * found by key with OptionKeyed, and the other calls take a row together with an Options value, an
 * inches flag and sometimes a decimal separator. The tests cover the table's consistency,
 * placeholder expansion, defaults in both units, refusal wording, taking typed text, loading
 * edited settings, the unit switch and the order of rows in the dialog.
 */
#include "params/option_table.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// Finds a row by its settings key, adding a failure that names the key when OptionKeyed returns
// null, so a misspelt key in a case table is reported by name.
const params::OptionRow& Row(std::string_view key) {
  const params::OptionRow* row = params::OptionKeyed(key);
  if (row == nullptr) ADD_FAILURE() << "no option row " << key;
  return *row;
}

// What every consumer of the table relies on: one key and one flag per row,
// a default its own row takes in both unit systems, a switch that exists,
// a control name for every dialog row.
TEST(OptionTable, EveryRowIsWhole) {
  // Duplicates are caught through set::insert, whose second member is false when the value was
  // already present.
  std::set<std::string_view> keys;
  std::set<std::string_view> flags;
  std::set<std::string_view> widgets;
  for (const params::OptionRow& row : params::kOptionRows) {
    SCOPED_TRACE(std::string(row.key));
    // Each settings key appears in exactly one row.
    EXPECT_TRUE(keys.insert(row.key).second);
    // An empty flag means the row has no command-line form, so flag uniqueness, the "--" prefix,
    // the metavar and the help are checked only for flagged rows.
    if (!row.flag.empty()) {
      EXPECT_TRUE(flags.insert(row.flag).second);
      EXPECT_EQ(row.flag.substr(0, 2), "--");
      // A switch's flag takes no value.
      EXPECT_EQ(row.metavar.empty(), row.kind == params::OptionKind::Switch);
      EXPECT_FALSE(row.help.empty());
    }
    // Every placeholder for the row's own numbers is one it knows.
    EXPECT_EQ(params::OptionRowText(row, row.help).find('{'), std::string::npos);
    EXPECT_EQ(params::OptionRowText(row, row.caption).find('{'), std::string::npos);
    // Only rows with a caption appear in the dialog, and each of them needs a name and a widget
    // that no other row uses.
    if (!row.caption.empty()) {
      EXPECT_FALSE(row.name.empty());
      EXPECT_TRUE(widgets.insert(row.widget).second);
    }
    // The row's default text must pass its own checks in both units, and the defaults produced by
    // DefaultOptions must count as default when compared through the row.
    for (const bool inches : {false, true}) {
      params::Options options;
      EXPECT_TRUE(params::TakeOption(row, options, params::OptionDefaultText(row, inches), inches));
      EXPECT_TRUE(params::OptionIsDefault(row, params::DefaultOptions(inches), inches));
    }
    // switchedBy names the switch row that enables this row; the ASSERT ends the test before a
    // null result would be dereferenced.
    if (!row.switchedBy.empty()) {
      ASSERT_NE(params::OptionSwitch(row), nullptr);
      EXPECT_EQ(params::OptionSwitch(row)->kind, params::OptionKind::Switch);
    }
  }
}

// Gamma's range is 0.2 to 5 with default 1, and MinimumMark's default is 0.05 mm or 0.002 in. An
// unknown placeholder and a lone brace pass through unchanged.
TEST(OptionTable, HelpAndCaptionsTakeTheRowsOwnNumbers) {
  const struct {
    const char* key;
    const char* text;
    const char* expanded;
  } cases[] = {
      {"Gamma", "Gamma ({min} to {max}), default {default}", "Gamma (0.2 to 5), default 1"},
      {"Brightness", "{min} to {max}", "-100 to 100"},
      {"MinimumMark", "{default} mm or {inches} in", "0.05 mm or 0.002 in"},
      {"Dwell", "{unknown} stays, { too", "{unknown} stays, { too"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(params::OptionRowText(*params::OptionKeyed(c.key), c.text), c.expanded) << c.key;
  }
}

// A default-constructed Job carries the millimetre defaults. Lengths are held as text, and in
// inches they are written to four decimals: 3000 / 25.4 = 118.1102 and 100 / 25.4 = 3.9370. The
// spindle speed has no unit, an empty approach means none, and the minimum mark is a double with a
// separate default in each unit.
TEST(OptionTable, DefaultsFollowTheUnits) {
  const params::Options mm = params::DefaultOptions(false);
  const params::Options in = params::DefaultOptions(true);
  EXPECT_EQ(params::Job{}.options, mm);
  EXPECT_EQ(mm.rapidXY, "3000");
  EXPECT_EQ(in.rapidXY, "118.1102");
  EXPECT_EQ(in.accelZ, "3.9370");
  EXPECT_EQ(mm.spindleRpm, in.spindleRpm);
  EXPECT_EQ(mm.dwell, 3);
  EXPECT_EQ(in.approach, "");
  EXPECT_EQ(mm.minimumMark, 0.05);
  EXPECT_EQ(in.minimumMark, 0.002);
}

// The refusals are worded from each row's range, one way in the dialog and
// on the command line.
TEST(OptionTable, RefusalsStateTheRange) {
  // An empty problem means the dialog takes the text, and an empty usage means the command line
  // takes it.
  struct Case {
    std::string_view key;
    std::string_view text;
    bool inches;
    std::string_view problem;  // the dialog's; "" when taken
    std::string_view usage;    // the command line's
  };
  // ToneLaw has no caption (it is absent from the dialog list tested below), so only its
  // command-line refusal is checked. Pattern ignores case and surrounding spaces, "+5" and "1e-1"
  // are refused, and SpindleRPM refuses a leading zero.
  const Case cases[] = {
      {"Dots", "65536", false, "Dots: a whole number from 0 to 65535, or empty.",
       "--dots takes a whole number from 0 to 65535, not \"65536\""},
      {"Dots", " 200 ", false, "", ""},
      {"Dots", "", false, "", ""},
      {"SpindleRPM", "0", false, "Spindle speed: a whole number from 1 to 100000.",
       "--spindle takes a whole number of rpm from 1 to 100000 or off, not \"0\""},
      {"SpindleRPM", "0100000", false, "Spindle speed: a whole number from 1 to 100000.",
       "--spindle takes a whole number of rpm from 1 to 100000 or off, not \"0100000\""},
      {"Dwell", "60.01", false, "Wait: seconds from 0 to 60.",
       "--dwell takes seconds from 0 to 60, not \"60.01\""},
      {"Dwell", "0.004", false, "", ""},
      {"MinimumMark", "0.00004", false,
       "Minimum mark: a depth from 0.0001 to 1000, or empty for 0.05.",
       "--minimum-mark takes a depth from 0.0001 to 1000, not \"0.00004\""},
      {"MinimumMark", "-0.05", true,
       "Minimum mark: a depth from 0.0001 to 1000, or empty for 0.002.",
       "--minimum-mark takes a depth from 0.0001 to 1000, not \"-0.05\""},
      {"MinimumMark", "", false, "", ""},
      {"MinimumMark", " .03 ", false, "", ""},
      {"Approach", "1e-1", false, "Approach: a length, or empty for none.",
       "--approach takes a length or off, not \"1e-1\""},
      {"Approach", " -0.5 ", false, "", ""},
      {"RapidZ", "0", false, "Rapid Z: a number above 0, or empty for 1000.",
       "--rapid-z (RapidZ in the settings) takes a number above 0, not \"0\""},
      {"RapidZ", "fast", true, "Rapid Z: a number above 0, or empty for 39.3701.",
       "--rapid-z (RapidZ in the settings) takes a number above 0, not \"fast\""},
      {"RapidZ", "", true, "", ""},
      {"ToneLaw", "sepia", false, "", "--tone takes classic or true, not \"sepia\""},
      {"Pattern", "lines", false, "", ""},
      {"Pattern", " DOTS ", false, "", ""},
      {"Pattern", "", false, "", ""},
      {"Pattern", "grooves", false, "Pattern: Dots or Lines.",
       "--pattern takes Dots or Lines, not \"grooves\""},
      {"JunctionDeviation", "0", false, "", ""},
      {"JunctionDeviation", "-0.01", false,
       "Junction deviation: a number of 0 or more, or empty for 0.01.",
       "--junction-deviation (JunctionDeviation in the settings) takes a number of 0 or more, "
       "not \"-0.01\""},
      {"Brightness", "-100", false, "", ""},
      {"Brightness", " 100 ", false, "", ""},
      {"Brightness", "-101", false, "Brightness: a whole number from -100 to 100, or empty for 0.",
       "--brightness takes a whole number from -100 to 100, not \"-101\""},
      {"Brightness", "+5", false, "Brightness: a whole number from -100 to 100, or empty for 0.",
       "--brightness takes a whole number from -100 to 100, not \"+5\""},
      {"Contrast", "--5", false, "Contrast: a whole number from -100 to 100, or empty for 0.",
       "--contrast takes a whole number from -100 to 100, not \"--5\""},
      {"Contrast", "-", false, "Contrast: a whole number from -100 to 100, or empty for 0.",
       "--contrast takes a whole number from -100 to 100, not \"-\""},
      {"Dots", "-1", false, "Dots: a whole number from 0 to 65535, or empty.",
       "--dots takes a whole number from 0 to 65535, not \"-1\""},
      {"Gamma", "0.2", false, "", ""},
      {"Gamma", "0.19", false, "Gamma: a number from 0.2 to 5, or empty for 1.",
       "--gamma takes a number from 0.2 to 5, not \"0.19\""},
      {"Gamma", "", false, "", ""},  // the default, as the dialog's placeholder shows
      {"Sharpen", "3", false, "", ""},
      {"Sharpen", "3.5", false, "Sharpen: a number from 0 to 3, or empty for 0.",
       "--sharpen takes a number from 0 to 3, not \"3.5\""},
  };
  // OptionProblem depends on the unit because its wording names the default, for example RapidZ's
  // 1000 against 39.3701. OptionAccepts and OptionUsage take only the row and the text.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " \"" + std::string(c.text) + "\"");
    const params::OptionRow& row = Row(c.key);
    // Rows without a caption have no dialog wording to compare.
    if (!row.caption.empty()) {
      EXPECT_EQ(params::OptionProblem(row, c.text, c.inches, '.'), c.problem);
    }
    // A case with a usage text is one the command line refuses.
    if (!c.usage.empty()) {
      EXPECT_FALSE(params::OptionAccepts(row, c.text));
      EXPECT_EQ(params::OptionUsage(row, c.text), c.usage);
    } else {
      EXPECT_TRUE(params::OptionAccepts(row, c.text));
    }
  }
}

// A refused text leaves the value as it was; an accepted one is kept in
// its shown form.
TEST(OptionTable, TakingATextKeepsTheValueWhenRefused) {
  params::Options options = params::DefaultOptions(false);
  // An exponent is refused, so the spindle keeps its default of 18000.
  EXPECT_FALSE(params::TakeOption(Row("SpindleRPM"), options, "1.5e4", false));
  EXPECT_EQ(options.spindleRpm, 18000);
  // The value is held without its separator: 1.256 is rounded to hundredths, then shown with
  // whichever separator OptionText is given, '.' when none is passed.
  EXPECT_TRUE(params::TakeOption(Row("Dwell"), options, "1,256", false, ','));
  EXPECT_EQ(params::OptionText(Row("Dwell"), options, ','), "1,26");
  EXPECT_EQ(params::OptionText(Row("Dwell"), options), "1.26");
  // The minimum mark keeps four decimals: 0.03456 becomes 0.0346.
  EXPECT_TRUE(params::TakeOption(Row("MinimumMark"), options, "0,03456", false, ','));
  EXPECT_EQ(params::OptionText(Row("MinimumMark"), options, ','), "0,0346");
  EXPECT_FALSE(params::TakeOption(Row("MinimumMark"), options, "3e-2", false));
  EXPECT_EQ(options.minimumMark, 0.0346);
  EXPECT_TRUE(params::TakeOption(Row("AccelXY"), options, " 150 ", false));
  EXPECT_EQ(options.accelXY, "150");
  // Empty text takes the row's default in the unit given, here inches: 200 mm is 7.8740 in.
  EXPECT_TRUE(params::TakeOption(Row("AccelXY"), options, "", true));
  EXPECT_EQ(options.accelXY, "7.8740");
  // ToneLaw is taken by its command-line name and shown by its settings number.
  EXPECT_TRUE(params::TakeOption(Row("ToneLaw"), options, "true", false));
  EXPECT_EQ(params::OptionText(Row("ToneLaw"), options), "1");
}

// What a person may have left in the settings file.
TEST(OptionTable, LoadingToleratesAnEditedFile) {
  // LoadOption receives both the raw text and the file's integer reading of it, and rows use
  // whichever suits them.
  struct Case {
    std::string_view key;
    std::string_view text;
    std::optional<int> number;  // the file's integer reading of the text
    std::string_view shown;     // OptionText afterwards
  };
  // An out-of-range number or an unreadable text falls back to the default, so ToneLaw 7 shows as
  // 0, SpindleRPM -3 as 18000 and Contrast 150 as 0. A length that cannot be read stays as
  // written, and Pattern is normalised to its canonical spelling.
  const Case cases[] = {
      {"ToneLaw", "1", 1, "1"},
      {"ToneLaw", "7", 7, "0"},  // no such law: the first one
      {"Dots", "x", std::nullopt, ""},
      {"Spindle", "$1", 1, "1"},
      {"SpindleRPM", "-3", -3, "18000"},
      {"Dwell", "2,5", std::nullopt, "3"},
      {"MinimumMark", "0.02", std::nullopt, "0.02"},
      {"MinimumMark", "0", 0, "0.05"},
      {"Brightness", "-40", -40, "-40"},
      {"Contrast", "150", 150, "0"},
      {"Gamma", "2.345", std::nullopt, "2.35"},  // in hundredths, as it is used
      {"Gamma", "0", 0, "1"},
      {"Normalize", "1", 1, "1"},
      {"Sharpen", "x", std::nullopt, "0"},
      {"Approach", "0,4", std::nullopt, "0,4"},  // a window with a comma wrote it
      {"Approach", "1e-1", std::nullopt, ""},
      {"RapidXY", "fast", std::nullopt, "fast"},  // the run reports it
      {"RapidXY", "", std::nullopt, "3000"},
      {"Pattern", "lines", std::nullopt, "Lines"},
      {"Pattern", "hatch", std::nullopt, "Dots"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " \"" + std::string(c.text) + "\"");
    // Each case starts from fresh millimetre defaults, so a text that is not taken shows the
    // default rather than an earlier case's value.
    params::Options options = params::DefaultOptions(false);
    params::LoadOption(Row(c.key), options, c.text, c.number, false);
    EXPECT_EQ(params::OptionText(Row(c.key), options), c.shown);
  }
}

// Whether the row took the file's text, or put its default in its place:
// what the reader reports and keeps as the person wrote it.
TEST(OptionTable, LoadingSaysWhetherTheTextWasTaken) {
  struct Case {
    std::string_view key;
    std::string_view text;
    std::optional<int> number;  // the file's integer reading of the text
    bool taken;
  };
  // The file holds ToneLaw as a number, so the command-line name "true" is not taken. Spindle
  // counts any non-zero reading as on. Dwell is read with '.' only, so "2,5" is not taken, while
  // Approach keeps "0,4" as text.
  const Case cases[] = {
      {"ToneLaw", "0", 0, true},
      {"ToneLaw", "1", 1, true},
      {"ToneLaw", "7", 7, false},
      {"ToneLaw", "true", std::nullopt, false},
      {"Dots", "", std::nullopt, true},
      {"Dots", "400", 400, true},
      {"Dots", "-1", -1, false},
      {"Dots", "x", std::nullopt, false},
      {"Spindle", "0", 0, true},
      {"Spindle", "$1", 1, true},
      {"Spindle", "2", 2, true},  // any non-zero number is on
      {"Spindle", "", std::nullopt, true},
      {"Spindle", "yes", std::nullopt, false},
      {"SpindleRPM", "12000", 12000, true},
      {"SpindleRPM", "0", 0, false},
      {"SpindleRPM", "abc", std::nullopt, false},
      {"Dwell", "2.5", std::nullopt, true},
      {"Dwell", "61", 61, false},
      {"Dwell", "2,5", std::nullopt, false},
      {"MinimumMark", "0.03", std::nullopt, true},
      {"MinimumMark", "", std::nullopt, true},
      {"MinimumMark", "deep", std::nullopt, false},
      {"Approach", "", std::nullopt, true},
      {"Approach", "0,4", std::nullopt, true},
      {"Approach", "abc", std::nullopt, false},
      {"Approach", "1e-1", std::nullopt, false},
      {"RapidXY", "fast", std::nullopt, true},  // kept as it is; the run reports it
      {"RapidXY", "", std::nullopt, true},
      {"Pattern", "Lines", std::nullopt, true},
      {"Pattern", "", std::nullopt, true},
      {"Pattern", "hatch", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " \"" + std::string(c.text) + "\"");
    params::Options options = params::DefaultOptions(false);
    EXPECT_EQ(params::LoadOption(Row(c.key), options, c.text, c.number, false), c.taken);
  }
}

// ConvertOptions rewrites length texts at four decimals: 0.5 mm becomes 0.0197 in. An unreadable
// or empty length is left as it is, and the spindle speed is not converted.
TEST(OptionTable, TheUnitSwitchConvertsLengthsAndFigures) {
  params::Options options = params::DefaultOptions(false);
  options.approach = "0.5";
  options.rapidZ = "abc";  // stays, for the dialog to point at
  params::ConvertOptions(options, /*toInches=*/true, '.');
  EXPECT_EQ(options.approach, "0.0197");
  EXPECT_EQ(options.rapidXY, "118.1102");
  EXPECT_EQ(options.rapidZ, "abc");
  EXPECT_EQ(options.spindleRpm, 18000);
  options.approach.clear();
  params::ConvertOptions(options, /*toInches=*/false, '.');
  EXPECT_EQ(options.approach, "");
  // Back and forth drifts by the printed decimals, which still counts as
  // the default.
  EXPECT_EQ(options.rapidXY, "2999.9991");
  EXPECT_TRUE(params::OptionIsDefault(Row("RapidXY"), options, false));
  // A small length drifts by more than its share: 0.01 mm is 0.0004 in, and
  // back 0.0102 mm.
  EXPECT_EQ(options.junctionDeviation, "0.0102");
  EXPECT_TRUE(params::OptionIsDefault(Row("JunctionDeviation"), options, false));
  // 0.0115 is further from 0.01 than the drift of a round trip, so it no longer counts as the
  // default.
  options.junctionDeviation = "0.0115";
  EXPECT_FALSE(params::OptionIsDefault(Row("JunctionDeviation"), options, false));
}

// The minimum mark's default goes to the other unit's default, so that a
// job switched back and forth cuts as before; another depth is converted
// to four decimals, within its range.
TEST(OptionTable, TheUnitSwitchConvertsTheMinimumMark) {
  struct Case {
    const char* name;
    double depth;
    bool toInches;
    double converted;
  };
  // 0.03 / 25.4 is 0.0012, and 0.0012 × 25.4 = 0.03048, which gives 0.0305. 0.001 mm falls below
  // the 0.0001 minimum, and 500 in is 12700 mm, above the 1000 maximum, so both are clamped to the
  // range.
  const Case cases[] = {
      {"the millimetre default", 0.05, true, 0.002}, {"the inch default", 0.002, false, 0.05},
      {"another depth", 0.03, true, 0.0012},         {"another depth back", 0.0012, false, 0.0305},
      {"too fine for inches", 0.001, true, 0.0001},  {"too deep for millimetres", 500, false, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the defaults of the unit being converted from, so that the default cases begin
    // at the real default.
    params::Options options = params::DefaultOptions(!c.toInches);
    options.minimumMark = c.depth;
    params::ConvertOptions(options, c.toInches, ',');
    EXPECT_EQ(options.minimumMark, c.converted);
  }
}

// DialogOptionRows gives the captioned rows in dialog order: the job's picture options, then the
// machine's. ToneLaw has no caption and does not appear.
TEST(OptionTable, TheDialogListsTheJobsOptionsThenTheMachine) {
  std::string keys;
  for (const params::OptionRow* row : params::DialogOptionRows())
    keys += std::string(row->key) + " ";
  EXPECT_EQ(keys,
            "Pattern Dots MinimumMark Brightness Contrast Gamma Normalize Sharpen Spindle "
            "SpindleRPM Dwell Approach RapidXY RapidZ AccelXY AccelZ JunctionDeviation ");
}

}  // namespace

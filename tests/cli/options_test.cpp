// Argument parsing of dotrelief-cli: option values are raw field texts.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using cli::ParseStatus;

// The arguments are views. Strings built inside the call expression, such as "--settings=" + path,
// last only until that full expression ends.
cli::ParseResult Parse(const std::vector<std::string_view>& args) {
  return cli::ParseArguments(args);
}

// With only the two names, every field holds the millimetre default text. widthSpecified is true,
// so "100" is read as a width.
TEST(ParseArguments, UnsetFieldsShowTheFirstStartTexts) {
  const cli::ParseResult r = Parse({"rose.bmp", "rose.nc"});
  ASSERT_EQ(r.status, ParseStatus::Run);
  const params::Job& j = r.job;
  EXPECT_EQ(j.pictureName, "rose.bmp");
  EXPECT_EQ(j.outputName, "rose.nc");
  EXPECT_EQ(j.toolDiameter, "3.0");
  EXPECT_EQ(j.feedrate, "200");
  EXPECT_EQ(j.pictureX, "0");
  EXPECT_EQ(j.pictureY, "0");
  EXPECT_EQ(j.workZ, "0");
  EXPECT_EQ(j.clearance, "1");
  EXPECT_EQ(j.dimension, "100");
  EXPECT_EQ(r.job.workThickness, "3.0");
  EXPECT_EQ(r.job.maxDepthOfCut, "2.5");
  EXPECT_EQ(j.vAngle, "30");
  EXPECT_EQ(j.toolEndDiameter, "0.2");
  EXPECT_TRUE(j.widthSpecified);
  EXPECT_FALSE(j.inches);
  EXPECT_FALSE(j.invert);
}

// The starting texts in both units: in inches, those the window shows after
// switching a first start's millimetre texts to inches; the angle stays.
TEST(ParseArguments, DefaultsFollowTheUnitsChosen) {
  // A pointer to a string member of Job lets one table check each field in both units.
  struct Case {
    std::string params::Job::*text;
    const char* mm;
    const char* inches;
  };
  // Each inch text is the millimetre value divided by 25.4 and written with four decimals. For
  // example, 3.0/25.4 = 0.11811 gives "0.1181", 200/25.4 = 7.87402 gives "7.8740", and 0 gives
  // "0.0000". The angle is in degrees and stays "30".
  const Case cases[] = {
      {&params::Job::toolDiameter, "3.0", "0.1181"},
      {&params::Job::feedrate, "200", "7.8740"},
      {&params::Job::pictureX, "0", "0.0000"},
      {&params::Job::pictureY, "0", "0.0000"},
      {&params::Job::workZ, "0", "0.0000"},
      {&params::Job::clearance, "1", "0.0394"},
      {&params::Job::dimension, "100", "3.9370"},
      {&params::Job::workThickness, "3.0", "0.1181"},
      {&params::Job::maxDepthOfCut, "2.5", "0.0984"},
      {&params::Job::vAngle, "30", "30"},
      {&params::Job::toolEndDiameter, "0.2", "0.0079"},
  };
  const cli::ParseResult mm = Parse({"--units", "mm", "rose.bmp", "rose.nc"});
  // --units is found after the two names too, so its position among the arguments does not matter.
  const cli::ParseResult inches = Parse({"rose.bmp", "rose.nc", "--units", "inches"});
  // A field given keeps its text whatever the units.
  const cli::ParseResult given = Parse({"--units", "inches", "--feedrate", "20", "r.bmp", "r.nc"});
  ASSERT_EQ(inches.status, ParseStatus::Run);
  for (const Case& c : cases) {
    EXPECT_EQ(mm.job.*c.text, c.mm);
    EXPECT_EQ(inches.job.*c.text, c.inches);
    // DefaultJob(true) must produce the same inch texts the parser fills in, so both sources of
    // defaults stay in step.
    EXPECT_EQ(cli::DefaultJob(true).*c.text, c.inches);
  }
  EXPECT_TRUE(inches.job.inches);
  EXPECT_EQ(given.job.feedrate, "20");
  // The feedrate given keeps its text and is not converted, while the unset clearance still takes
  // the inch default.
  EXPECT_EQ(given.job.clearance, "0.0394");
}

// Option values are stored exactly as typed, with no trimming or number check. A value is the next
// argument even when it starts with - or --, or the text after the first = in the option.
TEST(ParseArguments, ValuesAreTakenAsGiven) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    std::function<std::string(const params::Job&)> field;
    const char* value;
  };
  // Reader for pictureX shared by the first four cases.
  auto x = [](const params::Job& o) { return o.pictureX; };
  // The last rows cover encoding. A UTF-8 value is stored as Latin-1, so "\xC2\xBD" becomes byte
  // BD. A character outside Latin-1 becomes "?", and bytes that are not UTF-8 stay as they are.
  // "--" ends option parsing and a lone "-" is a name.
  const Case cases[] = {
      {"negative value as next argument", {"--x", "-12.5", "p.bmp", "o.nc"}, x, "-12.5"},
      {"value after =", {"--x=-12.5", "p.bmp", "o.nc"}, x, "-12.5"},
      {"empty value after =", {"--x=", "p.bmp", "o.nc"}, x, ""},
      {"= inside the value", {"--x=a=b", "p.bmp", "o.nc"}, x, "a=b"},
      {"value that looks like an option",
       {"p.bmp", "--v-angle", "--5", "o.nc"},
       [](const params::Job& o) { return o.vAngle; },
       "--5"},
      {"empty value",
       {"--tool-diameter", "", "p.bmp", "o.nc"},
       [](const params::Job& o) { return o.toolDiameter; },
       ""},
      {"blanks kept",
       {"--tool-diameter", " 3 ", "p.bmp", "o.nc"},
       [](const params::Job& o) { return o.toolDiameter; },
       " 3 "},
      {"later option wins",
       {"--feedrate", "100", "--feedrate", "150", "p.bmp", "o.nc"},
       [](const params::Job& o) { return o.feedrate; },
       "150"},
      {"--y", {"--y", "7", "p.bmp", "o.nc"}, [](const params::Job& o) { return o.pictureY; }, "7"},
      {"--work-z",
       {"--work-z", "-1", "p.bmp", "o.nc"},
       [](const params::Job& o) { return o.workZ; },
       "-1"},
      {"--clearance",
       {"--clearance", "2", "p.bmp", "o.nc"},
       [](const params::Job& o) { return o.clearance; },
       "2"},
      {"--thickness",
       {"--thickness", "6", "p.bmp", "o.nc"},
       [](const params::Job& o) { return o.workThickness; },
       "6"},
      {"--max-depth",
       {"--max-depth", "4", "p.bmp", "o.nc"},
       [](const params::Job& o) { return o.maxDepthOfCut; },
       "4"},
      {"--tip-diameter",
       {"--tip-diameter", "0.1", "p.bmp", "o.nc"},
       [](const params::Job& o) { return o.toolEndDiameter; },
       "0.1"},
      {"UTF-8 text stored as Latin-1",
       {"--tool-diameter", "3 \xC2\xBD", "p.bmp", "o.nc"},
       [](const params::Job& o) { return o.toolDiameter; },
       "3 \xBD"},
      {"character outside Latin-1",
       {"--tool-diameter", "3\xE2\x82\xAC", "p.bmp", "o.nc"},
       [](const params::Job& o) { return o.toolDiameter; },
       "3?"},
      {"bytes that are not UTF-8 kept",
       {"--tool-diameter", "3 \xBD", "p.bmp", "o.nc"},
       [](const params::Job& o) { return o.toolDiameter; },
       "3 \xBD"},
      {"picture name after --",
       {"--", "-rose.bmp", "o.nc"},
       [](const params::Job& o) { return o.pictureName; },
       "-rose.bmp"},
      {"a lone - is a name",
       {"-", "o.nc"},
       [](const params::Job& o) { return o.pictureName; },
       "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cli::ParseResult r = Parse(c.args);
    // ASSERT returns from the whole test, so a case that fails to parse stops the remaining cases.
    // The streamed problem text shows why.
    ASSERT_EQ(r.status, ParseStatus::Run) << r.problem;
    EXPECT_EQ(c.field(r.job), c.value);
  }
}

// --width and --height set dimension and choose widthSpecified. --units picks inch mode and
// converts the default width. --invert and --overwrite are plain flags. Overwrite is reported on
// ParseResult, not on the job.
TEST(ParseArguments, ChoicesSetWidthOrHeightUnitsAndInvert) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    const char* dimension;
    bool widthSpecified;
    bool inches;
    bool invert;
    // Defaults to false so that only the overwrite row needs to name it.
    bool overwrite = false;
  };
  const Case cases[] = {
      {"width", {"--width", "80", "p.bmp", "o.nc"}, "80", true, false, false},
      {"height", {"--height=60", "p.bmp", "o.nc"}, "60", false, false, false},
      // The default width converted, as the window's unit switch gives it.
      {"inches", {"--units", "inches", "p.bmp", "o.nc"}, "3.9370", true, true, false},
      {"mm", {"--units=mm", "p.bmp", "o.nc"}, "100", true, false, false},
      {"invert", {"p.bmp", "--invert", "o.nc"}, "100", true, false, true},
      {"overwrite", {"--overwrite", "p.bmp", "o.nc"}, "100", true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cli::ParseResult r = Parse(c.args);
    ASSERT_EQ(r.status, ParseStatus::Run) << r.problem;
    EXPECT_EQ(r.job.dimension, c.dimension);
    EXPECT_EQ(r.job.widthSpecified, c.widthSpecified);
    EXPECT_EQ(r.job.inches, c.inches);
    EXPECT_EQ(r.job.invert, c.invert);
    EXPECT_EQ(r.overwrite, c.overwrite);
  }
}

// Without options the tone law is Classic and dots is 0. --tone and --dots set them directly. The
// settings file's [Options] ToneLaw and Dots keys set them too. Explicit options beat the file
// even when they give the default values "classic" and "0".
TEST(ParseArguments, ToneAndDotsFromOptionsOrTheSettingsFile) {
  const cli::ParseResult plain = Parse({"p.bmp", "o.nc"});
  EXPECT_EQ(plain.job.options.depthLaw, params::DepthLawKind::Classic);
  EXPECT_EQ(plain.job.options.dots, 0);
  const cli::ParseResult given = Parse({"--tone", "true", "--dots=200", "p.bmp", "o.nc"});
  ASSERT_EQ(given.status, ParseStatus::Run) << given.problem;
  EXPECT_EQ(given.job.options.depthLaw, params::DepthLawKind::TrueTone);
  EXPECT_EQ(given.job.options.dots, 200);

  const std::string path =
      (std::filesystem::temp_directory_path() / "dotrelief_cli_options_test.ini").string();
  // The file is written in binary mode so the CRLF line endings reach the disk as written. The
  // temporary stream is closed at the end of this statement, before Parse reads the file.
  std::ofstream(path, std::ios::binary) << "[Options]\r\nToneLaw=1\r\nDots=120\r\n";
  const cli::ParseResult stored = Parse({"--settings", path, "p.bmp", "o.nc"});
  EXPECT_EQ(stored.job.options.depthLaw, params::DepthLawKind::TrueTone);
  EXPECT_EQ(stored.job.options.dots, 120);
  const cli::ParseResult overridden =
      Parse({"--settings", path, "--tone", "classic", "--dots", "0", "p.bmp", "o.nc"});
  EXPECT_EQ(overridden.job.options.depthLaw, params::DepthLawKind::Classic);
  EXPECT_EQ(overridden.job.options.dots, 0);
  // EXPECT failures do not return, so the file is removed even when a check above fails.
  std::filesystem::remove(path);
}

// The spindle is off by default with 18000 rpm, a dwell of 3 and an empty approach text. --spindle
// with a number switches it on and sets the speed. Dwell accepts a fraction, and the approach is
// kept as text.
TEST(ParseArguments, SpindleAndApproachFromOptionsOrTheSettingsFile) {
  const cli::ParseResult plain = Parse({"p.bmp", "o.nc"});
  EXPECT_FALSE(plain.job.options.spindle);
  EXPECT_EQ(plain.job.options.spindleRpm, 18000);
  EXPECT_EQ(plain.job.options.dwell, 3);
  EXPECT_EQ(plain.job.options.approach, "");
  const cli::ParseResult given =
      Parse({"--spindle", "24000", "--dwell=0.5", "--approach", "0.2", "p.bmp", "o.nc"});
  ASSERT_EQ(given.status, ParseStatus::Run) << given.problem;
  EXPECT_TRUE(given.job.options.spindle);
  EXPECT_EQ(given.job.options.spindleRpm, 24000);
  // An exact double comparison holds here because 0.5 is exactly representable.
  EXPECT_EQ(given.job.options.dwell, 0.5);
  EXPECT_EQ(given.job.options.approach, "0.2");

  const std::string path =
      (std::filesystem::temp_directory_path() / "dotrelief_cli_spindle_test.ini").string();
  std::ofstream(path, std::ios::binary)
      << "[Options]\r\nSpindle=1\r\nSpindleRPM=12000\r\nDwell=2\r\nApproach=0.3\r\n";
  const cli::ParseResult stored = Parse({"--settings", path, "p.bmp", "o.nc"});
  EXPECT_TRUE(stored.job.options.spindle);
  EXPECT_EQ(stored.job.options.spindleRpm, 12000);
  EXPECT_EQ(stored.job.options.dwell, 2);
  EXPECT_EQ(stored.job.options.approach, "0.3");
  // "off" wins over the file wherever it stands; the stored speed is kept.
  const cli::ParseResult off =
      Parse({"--spindle", "off", "--approach=off", "--settings", path, "p.bmp", "o.nc"});
  ASSERT_EQ(off.status, ParseStatus::Run) << off.problem;
  EXPECT_FALSE(off.job.options.spindle);
  EXPECT_EQ(off.job.options.spindleRpm, 12000);
  EXPECT_EQ(off.job.options.approach, "");
  std::filesystem::remove(path);
}

// Each misuse gives BadUsage with the exact problem text, and Help and Version give an empty
// problem. --help or --version anywhere wins over a wrong name count or an unknown option. Ranges
// checked are dots 0 to 65535, spindle 1 to 100000 whole rpm or off, and dwell 0 to 60 seconds.
// Flags reject a value after =, --version included.
TEST(ParseArguments, RejectsBadUsageAndAnswersHelp) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    ParseStatus status;
    const char* problem;
  };
  const Case cases[] = {
      {"no arguments", {}, ParseStatus::BadUsage, "expected a picture and an output file name"},
      {"one name", {"p.bmp"}, ParseStatus::BadUsage, "expected a picture and an output file name"},
      {"three names",
       {"a", "b", "c"},
       ParseStatus::BadUsage,
       "expected a picture and an output file name"},
      {"unknown option",
       {"--bogus", "p.bmp", "o.nc"},
       ParseStatus::BadUsage,
       "unknown option --bogus"},
      {"short option", {"-x", "1", "p.bmp", "o.nc"}, ParseStatus::BadUsage, "unknown option -x"},
      {"value missing", {"p.bmp", "o.nc", "--x"}, ParseStatus::BadUsage, "--x needs a value"},
      {"width and height",
       {"--width", "1", "--height", "2", "p.bmp", "o.nc"},
       ParseStatus::BadUsage,
       "give --width or --height, not both"},
      {"unknown unit",
       {"--units", "cm", "p.bmp", "o.nc"},
       ParseStatus::BadUsage,
       "--units takes mm or inches, not \"cm\""},
      {"unknown tone",
       {"--tone", "sepia", "p.bmp", "o.nc"},
       ParseStatus::BadUsage,
       "--tone takes classic or true, not \"sepia\""},
      {"dots beyond 65535",
       {"--dots", "65536", "p.bmp", "o.nc"},
       ParseStatus::BadUsage,
       "--dots takes a whole number from 0 to 65535, not \"65536\""},
      {"dots not a whole number",
       {"--dots=2.5", "p.bmp", "o.nc"},
       ParseStatus::BadUsage,
       "--dots takes a whole number from 0 to 65535, not \"2.5\""},
      {"spindle at 0 rpm",
       {"--spindle", "0", "p.bmp", "o.nc"},
       ParseStatus::BadUsage,
       "--spindle takes a whole number of rpm from 1 to 100000 or off, not \"0\""},
      {"spindle beyond 100000 rpm",
       {"--spindle=100001", "p.bmp", "o.nc"},
       ParseStatus::BadUsage,
       "--spindle takes a whole number of rpm from 1 to 100000 or off, not \"100001\""},
      {"spindle speed not whole",
       {"--spindle", "1.5e4", "p.bmp", "o.nc"},
       ParseStatus::BadUsage,
       "--spindle takes a whole number of rpm from 1 to 100000 or off, not \"1.5e4\""},
      {"spindle on",
       {"--spindle", "on", "p.bmp", "o.nc"},
       ParseStatus::BadUsage,
       "--spindle takes a whole number of rpm from 1 to 100000 or off, not \"on\""},
      {"dwell beyond a minute",
       {"--dwell", "61", "p.bmp", "o.nc"},
       ParseStatus::BadUsage,
       "--dwell takes seconds from 0 to 60, not \"61\""},
      {"negative dwell",
       {"--dwell", "-1", "p.bmp", "o.nc"},
       ParseStatus::BadUsage,
       "--dwell takes seconds from 0 to 60, not \"-1\""},
      {"dwell missing",
       {"p.bmp", "o.nc", "--dwell"},
       ParseStatus::BadUsage,
       "--dwell needs a value"},
      {"flag with a value",
       {"--invert=yes", "p.bmp", "o.nc"},
       ParseStatus::BadUsage,
       "--invert takes no value"},
      {"--overwrite with a value",
       {"--overwrite=yes", "p.bmp", "o.nc"},
       ParseStatus::BadUsage,
       "--overwrite takes no value"},
      {"help alone", {"--help"}, ParseStatus::Help, ""},
      {"help among other arguments", {"p.bmp", "--help", "--bogus"}, ParseStatus::Help, ""},
      {"version alone", {"--version"}, ParseStatus::Version, ""},
      {"version among other arguments", {"p.bmp", "--version"}, ParseStatus::Version, ""},
      {"version with a value",
       {"--version=1", "p.bmp", "o.nc"},
       ParseStatus::BadUsage,
       "--version takes no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cli::ParseResult r = Parse(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.problem, c.problem);
  }
}

TEST(ParseArguments, StartsFromTheWindowsSettingsFile) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "dotrelief_cli_settings_test.ini").string();
  // Only the [halftone] section is read, so toolD=9 under [Other] is ignored, and keys match
  // regardless of case (TOOLD, feedrate). Width=0 means a height was given. A non-zero
  // InvertColours means true. Units=7 is taken as inches.
  std::ofstream(path, std::ios::binary)
      << "[Other]\r\ntoolD=9\r\n"
         "[halftone]\r\nTOOLD=4.5\r\nfeedrate=abc\r\nSize=120\r\nVAngle=60\r\n"
         "Width=0\r\nInvertColours=2\r\nUnits=7\r\nPicX=5\r\n";
  // --settings applies first wherever it stands; explicit options win.
  const cli::ParseResult r =
      Parse({"--x", "-2", "--settings", path, "--v-angle", "45", "p.bmp", "o.nc"});
  // Uses the --settings=path form. The explicit --width and --units mm override the file's Width=0
  // and Units=7, and the 80 is kept unconverted.
  const cli::ParseResult overridden =
      Parse({"--settings=" + path, "--width", "80", "--units", "mm", "p.bmp", "o.nc"});
  // The file is removed right after both parses. The checks below read only the results, and the
  // final parse depends on the file being gone.
  std::remove(path.c_str());
  ASSERT_EQ(overridden.status, ParseStatus::Run) << overridden.problem;
  EXPECT_TRUE(overridden.job.widthSpecified);
  EXPECT_EQ(overridden.job.dimension, "80");
  EXPECT_FALSE(overridden.job.inches);

  ASSERT_EQ(r.status, ParseStatus::Run) << r.problem;
  const params::Job& j = r.job;
  EXPECT_EQ(j.toolDiameter, "4.5");
  EXPECT_EQ(j.feedrate, "abc");  // texts are not checked
  EXPECT_EQ(j.dimension, "120");
  EXPECT_EQ(j.pictureX, "-2");  // explicit beats the file
  EXPECT_EQ(j.vAngle, "45");
  EXPECT_EQ(j.toolEndDiameter, "0.2");  // missing key: the settings default
  EXPECT_EQ(r.job.workThickness, "3.0");
  EXPECT_FALSE(j.widthSpecified);  // Width=0: height specified
  EXPECT_TRUE(j.invert);           // any non-zero integer is true
  EXPECT_TRUE(j.inches);           // Units 7 is taken as 1

  // An unreadable settings file makes the whole parse BadUsage, and the problem text names the
  // path.
  const cli::ParseResult missing = Parse({"--settings", path, "p.bmp", "o.nc"});
  EXPECT_EQ(missing.status, ParseStatus::BadUsage);  // the file is gone now
  EXPECT_EQ(missing.problem, "cannot read settings file " + path);
}

}  // namespace

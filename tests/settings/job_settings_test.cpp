/*
 * Tests the reading and writing of a job's settings file, an INI-style text with a [HalfTone]
 * section of fourteen keys and an optional [Options] section. ReadJob returns a StoredJob holding
 * the job, the units index, any preview place, the options whose text was not taken and a
 * read-failure reason; tests change that job and hand it back to WriteJob, then compare the file's
 * raw bytes. The expectations pin down several rules. A missing file reads as the first-start job,
 * and a rewrite keeps line ends, a byte order mark, comments, foreign sections and unknown keys in
 * place. [Options] appears only once something in it differs from its default, and unreadable
 * option text is written back unchanged unless the user changed that option.
 */
#include "settings/job_settings.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "params/machine.h"
#include "params/parameters.h"
#include "tests/settings/settings_test_support.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own empty temporary folder, so Data.ini under it does not exist until a test
// writes it.
class JobSettings : public settings_test::SettingsFolder {};

TEST_F(JobSettings, AMissingFileGivesTheFirstStartJob) {
  // The file is absent, so every field comes from the first-start defaults checked below.
  const settings::StoredJob stored = settings::ReadJob((folder_ / "Data.ini").string());
  EXPECT_EQ(stored.job.toolDiameter, "3.0");
  EXPECT_EQ(stored.job.feedrate, "200");
  EXPECT_EQ(stored.job.clearance, "1");
  EXPECT_EQ(stored.job.dimension, "100");
  EXPECT_EQ(stored.job.workThickness, "3.0");
  EXPECT_EQ(stored.job.maxDepthOfCut, "2.5");
  EXPECT_EQ(stored.job.toolEndDiameter, "0.2");
  EXPECT_TRUE(stored.job.widthSpecified);
  EXPECT_FALSE(stored.job.invert);
  EXPECT_FALSE(stored.job.inches);
  // Units index 0 is millimetres, hence inches is false.
  EXPECT_EQ(stored.unitsIndex, 0);
}

TEST_F(JobSettings, WritesTheFourteenKeysInOrderIntoANewFolder) {
  // The job read from an empty path serves as the default job; the written text below shows its
  // values.
  params::Job job = settings::ReadJob("").job;
  // Leading and trailing spaces survive only because the writer quotes the value, as the expected
  // toolD line shows, and the reader strips the quotes again.
  job.toolDiameter = " 6.35 ";
  job.widthSpecified = false;
  job.invert = true;
  // The folder "new" does not exist yet, so the write must create it before the file.
  const fs::path path = folder_ / "new" / "Data.ini";
  ASSERT_TRUE(settings::WriteJob(path.string(), job, 1));
  // A new file gets CR LF ends and the fixed key order; Width=0 and InvertColours=1 come from the
  // two flags, and Units=1 is the index argument, not a job field.
  EXPECT_EQ(Read(path),
            "[HalfTone]\r\ntoolD=\" 6.35 \"\r\nfeedrate=200\r\nPicX=0\r\nPicY=0\r\nWorkZ=0\r\n"
            "FullBrightnessClearance=1\r\nSize=100\r\nWorkThickness=3.0\r\nMaxDepthofCut=2.5\r\n"
            "VAngle=30\r\ntoolendD=0.2\r\nWidth=0\r\nInvertColours=1\r\nUnits=1\r\n");

  const settings::StoredJob back = settings::ReadJob(path.string());
  EXPECT_EQ(back.job.toolDiameter, " 6.35 ");
  EXPECT_FALSE(back.job.widthSpecified);
  EXPECT_TRUE(back.job.invert);
  // Inches is not stored as a key of its own; it is derived from Units=1 on reading.
  EXPECT_TRUE(back.job.inches);
}

TEST_F(JobSettings, AnyUnitsIndexButZeroMeansInchesAndReadsBackAsItWas) {
  const fs::path path = folder_ / "Data.ini";
  // The index is stored as written, even -1 or 7, and only 0 reads back as millimetres.
  for (const int index : {-1, 0, 7}) {
    SCOPED_TRACE(index);
    // A value-initialised Job, not the first-start one, so even empty fields must round-trip.
    ASSERT_TRUE(settings::WriteJob(path.string(), params::Job{}, index));
    const settings::StoredJob stored = settings::ReadJob(path.string());
    EXPECT_EQ(stored.unitsIndex, index);
    EXPECT_EQ(stored.job.inches, index != 0);
  }
}

// The fourteen lines of a stored job, in writing order, without line ends.
std::vector<std::string> JobLines(const params::Job& job, int unitsIndex) {
  // Comparing two of these vectors checks every stored field plus the units index in one
  // assertion, and the order matches the order the writer uses.
  return {"toolD=" + job.toolDiameter,
          "feedrate=" + job.feedrate,
          "PicX=" + job.pictureX,
          "PicY=" + job.pictureY,
          "WorkZ=" + job.workZ,
          "FullBrightnessClearance=" + job.clearance,
          "Size=" + job.dimension,
          "WorkThickness=" + job.workThickness,
          "MaxDepthofCut=" + job.maxDepthOfCut,
          "VAngle=" + job.vAngle,
          "toolendD=" + job.toolEndDiameter,
          std::string("Width=") + (job.widthSpecified ? "1" : "0"),
          std::string("InvertColours=") + (job.invert ? "1" : "0"),
          "Units=" + std::to_string(unitsIndex)};
}

// The section with its header and lines, line i ending in ends[i % size].
std::string SectionText(const std::vector<std::string>& lines,
                        const std::vector<std::string>& ends) {
  std::string text = "[HalfTone]" + ends.back();
  for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[i % ends.size()];
  return text;
}

TEST_F(JobSettings, AJobIsReadWholeAndRewrittenInPlaceWhateverTheLineEndsAndMark) {
  // Every field differs from its default, so a key the reader skipped would show in the comparison
  // below.
  params::Job stored = settings::ReadJob("").job;
  stored.toolDiameter = "6";
  stored.feedrate = "150";
  stored.pictureX = "1";
  stored.pictureY = "2";
  stored.workZ = "-1";
  stored.clearance = "4";
  stored.dimension = "80";
  stored.workThickness = "5";
  stored.maxDepthOfCut = "3";
  stored.vAngle = "60";
  stored.toolEndDiameter = "0.1";
  stored.widthSpecified = false;
  stored.invert = true;
  // Writing the defaults with units 0 changes the value on each of the fourteen lines, so the
  // rewrite has to replace every value while keeping each line's own end.
  const params::Job saved = settings::ReadJob("").job;

  struct Case {
    const char* name;
    std::string mark;
    std::vector<std::string> ends;
  };
  // The UTF-8 byte order mark, which the reader must skip and the writer must keep in front.
  const std::string bom = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"CR LF", "", {"\r\n"}},
      {"LF", "", {"\n"}},
      {"CR", "", {"\r"}},
      {"mixed", "", {"\r", "\n", "\r\n"}},
      {"byte order mark, CR LF", bom, {"\r\n"}},
      {"byte order mark, CR", bom, {"\r"}},
  };
  const fs::path path = folder_ / "Data.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Binary mode keeps CR and LF exactly as given; the [Tail] section checks that text after
    // [HalfTone] survives the rewrite.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << c.mark << SectionText(JobLines(stored, 1), c.ends) << "[Tail]" << c.ends.front();

    const settings::StoredJob read = settings::ReadJob(path.string());
    EXPECT_EQ(JobLines(read.job, read.unitsIndex), JobLines(stored, 1));
    EXPECT_TRUE(read.job.inches);

    ASSERT_TRUE(settings::WriteJob(path.string(), saved, 0));
    // Expected: the same mark, each line keeping its original end, and the tail untouched.
    EXPECT_EQ(Read(path),
              c.mark + SectionText(JobLines(saved, 0), c.ends) + "[Tail]" + c.ends.front());
  }
}

TEST_F(JobSettings, AFileThatCannotBeWrittenIsReported) {
  const fs::path inFile = folder_ / "plain" / "Data.ini";
  // A plain file named "plain" stands where the parent folder would be, so the folder cannot be
  // made and WriteJob must return false.
  std::ofstream(folder_ / "plain") << "a file, not a folder";
  EXPECT_FALSE(settings::WriteJob(inFile.string(), params::Job{}, 0));
  // The message only prefixes the path; the path need not exist.
  EXPECT_EQ(settings::UnableToWriteMessage("/x/Data.ini"), "Unable to write to /x/Data.ini");
}

}  // namespace

namespace {

// Uses path_, the fixture's Data.ini, rather than building paths from folder_.
class JobOptions : public settings_test::SettingsFolder {};

TEST_F(JobOptions, ASectionOfTheirOwnWrittenOnlyOnceUsed) {
  // Nothing is on disk yet, so the options are at their defaults.
  params::Job job = settings::ReadJob(path_).job;
  ASSERT_TRUE(settings::WriteJob(path_, job, 0));
  const std::string withoutOptions = Read();
  // With every option at its default no [Options] section is written at all.
  EXPECT_EQ(withoutOptions.find("[Options]"), std::string::npos);

  job.options.depthLaw = params::DepthLawKind::TrueTone;
  job.options.dots = 200;
  ASSERT_TRUE(settings::WriteJob(path_, job, 0));
  // The section is appended after the existing text; TrueTone is stored as 1.
  EXPECT_EQ(Read(), withoutOptions + "[Options]\r\nToneLaw=1\r\nDots=200\r\n");
  const params::Job back = settings::ReadJob(path_).job;
  EXPECT_EQ(back.options.depthLaw, params::DepthLawKind::TrueTone);
  EXPECT_EQ(back.options.dots, 200);

  // Back to the defaults: the section stays and says so.
  job.options.depthLaw = params::DepthLawKind::Classic;
  // Dots 0 means the default, written as an empty value, while the section itself is not removed.
  job.options.dots = 0;
  ASSERT_TRUE(settings::WriteJob(path_, job, 0));
  EXPECT_EQ(Read(), withoutOptions + "[Options]\r\nToneLaw=0\r\nDots=\r\n");
}

// The minimum mark is written only once it is not the default of the
// job's units, after the keys always written, and read back in those units.
TEST_F(JobOptions, TheMinimumMarkIsWrittenOnlyAwayFromItsDefault) {
  // Each case writes a fresh file and compares only the [Options] tail.
  struct Case {
    const char* name;
    int unitsIndex;
    double mark;
    const char* written;  // the [Options] section; "" for none
  };
  // The default mark follows the units: 0.05 for millimetres, 0.002 for inches, so 0.05 in an
  // inches job counts as changed and is written.
  const Case cases[] = {
      {"the millimetre default", 0, 0.05, ""},
      {"the inch default", 1, 0.002, ""},
      {"shallower", 0, 0.03, "[Options]\r\nToneLaw=0\r\nDots=\r\nMinimumMark=0.03\r\n"},
      {"the millimetre default in inches", 1, 0.05,
       "[Options]\r\nToneLaw=0\r\nDots=\r\nMinimumMark=0.05\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the file keeps an [Options] section from a previous case from being kept.
    std::filesystem::remove(path_);
    params::Job job = settings::ReadJob(path_).job;
    job.inches = params::IsInches(c.unitsIndex);
    // Options are reset to the defaults of the chosen units before only the mark is changed.
    job.options = params::DefaultOptions(job.inches);
    job.options.minimumMark = c.mark;
    ASSERT_TRUE(settings::WriteJob(path_, job, c.unitsIndex));
    const std::string text = Read();
    const std::size_t section = text.find("[Options]");
    // Everything from the header to the end of the file, or empty when there is no section.
    EXPECT_EQ(section == std::string::npos ? "" : text.substr(section), c.written);
    // Exact equality: the written decimal text must parse back to the same double.
    EXPECT_EQ(settings::ReadJob(path_).job.options.minimumMark, c.mark);
  }
}

TEST_F(JobOptions, UnreadableOptionsAreTheDefaults) {
  // No [HalfTone] section; ToneLaw 7 is outside 0 or 1 and Dots 70000 outside 0 to 65535, so both
  // fall back.
  std::ofstream(path_, std::ios::binary) << "[Options]\r\nToneLaw=7\r\nDots=70000\r\n";
  const params::Job job = settings::ReadJob(path_).job;
  EXPECT_EQ(job.options.depthLaw, params::DepthLawKind::Classic);
  EXPECT_EQ(job.options.dots, 0);
}

// The machine figures of the estimate: kept as typed in [Options], beside
// whatever else the file holds; their defaults follow the units.
TEST_F(JobOptions, MachineFiguresRoundTripAndKeepTheRest) {
  // A comment line, a foreign section, an unknown key and a trailing section must all survive;
  // AccelZ is set while RapidXY is absent.
  std::ofstream(path_, std::ios::binary)
      << "; "
         "mine\r\n[Other]\r\nfoo=bar\r\n[Options]\r\nExtra=keep\r\nAccelZ=90\r\n[Tail]\r\nx=1\r\n";
  params::Job job = settings::ReadJob(path_).job;
  // A missing key reads as the default for millimetres; a present one is kept as text.
  EXPECT_EQ(job.options.rapidXY, "3000");
  EXPECT_EQ(job.options.accelZ, "90");
  job.options.rapidXY = "4500";
  // Machine figures are kept as typed text, so a comma decimal separator is written unchanged.
  job.options.rapidZ = "1200,5";  // as typed with a comma separator
  job.options.accelXY = "250";
  ASSERT_TRUE(settings::WriteJob(path_, job, 0));
  const std::string text = Read();
  EXPECT_NE(text.find("; mine\r\n[Other]\r\nfoo=bar\r\n"), std::string::npos) << text;
  // Keys already in the section stay where they were, AccelZ included, and the new ones are
  // appended after them within [Options], before [Tail].
  EXPECT_NE(text.find("[Options]\r\nExtra=keep\r\nAccelZ=90\r\nToneLaw=0\r\nDots=\r\n"
                      "RapidXY=4500\r\nRapidZ=1200,5\r\nAccelXY=250\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[Tail]\r\nx=1\r\n"), std::string::npos) << text;
  const params::Job back = settings::ReadJob(path_).job;
  EXPECT_EQ(back.options.rapidXY, "4500");
  EXPECT_EQ(back.options.rapidZ, "1200,5");
  EXPECT_EQ(back.options.accelXY, "250");
  EXPECT_EQ(back.options.accelZ, "90");
}

TEST_F(JobOptions, MachineFiguresAtTheirDefaultsAreNotWritten) {
  struct Case {
    const char* name;
    int unitsIndex;
    const char* rapidXY;
    bool written;
  };
  // The comparison with the default tolerates conversion rounding, so 2999.9991 still counts as
  // 3000 in millimetres, while the text 3000 in an inches job differs from 118.1102 and is
  // written.
  for (const Case& c : {Case{"millimetres", 0, "3000", false}, Case{"inches", 1, "118.1102", false},
                        Case{"after switching there and back", 0, "2999.9991", false},
                        Case{"the millimetre text in inches", 1, "3000", true},
                        Case{"another rate", 0, "2500", true}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path_);
    params::Job job = settings::ReadJob(path_).job;
    job.inches = params::IsInches(c.unitsIndex);
    // Sets the machine figures to the defaults of the chosen units.
    params::SetDefaultMachine(job);
    // The minimum mark is put at its units' default so that only rapidXY decides whether [Options]
    // appears.
    job.options.minimumMark = params::DefaultOptions(job.inches).minimumMark;
    job.options.rapidXY = c.rapidXY;
    ASSERT_TRUE(settings::WriteJob(path_, job, c.unitsIndex));
    EXPECT_EQ(Read().find("[Options]") != std::string::npos, c.written);
  }
  // An inches file without the keys reads the defaults converted.
  std::ofstream(path_, std::ios::binary) << "[HalfTone]\r\nUnits=1\r\n";
  // Units=1 with no machine keys: the millimetre defaults are converted to four decimals, so 3000
  // / 25.4 = 118.11024 gives 118.1102.
  const params::Job job = settings::ReadJob(path_).job;
  EXPECT_EQ(job.options.rapidXY, "118.1102");
  EXPECT_EQ(job.options.rapidZ, "39.3701");
  EXPECT_EQ(job.options.accelXY, "7.8740");
  EXPECT_EQ(job.options.accelZ, "3.9370");
}

TEST_F(JobOptions, SpindleAndApproachRoundTripBesideOtherSectionsAndKeys) {
  // HalfTone is not first and [Options] holds an unknown key, Future=7, to check that the writer
  // edits values without reordering the file.
  const std::string before =
      "[Machine]\r\nname=router\r\n"
      "[HalfTone]\r\ntoolD=6\r\nfeedrate=300\r\nPicX=0\r\nPicY=0\r\nWorkZ=2\r\n"
      "FullBrightnessClearance=1\r\nSize=100\r\nWorkThickness=3.0\r\nMaxDepthofCut=2.5\r\n"
      "VAngle=30\r\ntoolendD=0.2\r\nWidth=1\r\nInvertColours=0\r\nUnits=0\r\n"
      "[Options]\r\nToneLaw=0\r\nDots=\r\nFuture=7\r\n";
  std::ofstream(path_, std::ios::binary) << before;
  params::Job job = settings::ReadJob(path_).job;
  job.options.spindle = true;
  job.options.spindleRpm = 24000;
  job.options.dwell = 0.5;
  job.options.approach = "0.25";
  // The new keys go after Future=7 at the end of [Options]; nothing before changes.
  ASSERT_TRUE(settings::WriteJob(path_, job, 0));
  // One write: HalfTone and every other line as they were, the options at
  // the end of their section.
  EXPECT_EQ(Read(), before + "Spindle=1\r\nSpindleRPM=24000\r\nDwell=0.5\r\nApproach=0.25\r\n");
  const params::Job back = settings::ReadJob(path_).job;
  EXPECT_TRUE(back.options.spindle);
  EXPECT_EQ(back.options.spindleRpm, 24000);
  EXPECT_EQ(back.options.dwell, 0.5);
  EXPECT_EQ(back.options.approach, "0.25");

  // Back to the defaults: the keys stay and say so; none is added for an
  // option that was never used.
  job.options.spindle = false;
  // 18000 and 3 are the defaults; because the keys now exist they are rewritten with those values
  // rather than removed.
  job.options.spindleRpm = 18000;
  job.options.dwell = 3;
  job.options.approach = "";
  ASSERT_TRUE(settings::WriteJob(path_, job, 0));
  EXPECT_EQ(Read(), before + "Spindle=0\r\nSpindleRPM=18000\r\nDwell=3\r\nApproach=\r\n");

  // A file without these keys: spindle off, 18000 and 3 are defaults and add nothing, so only a
  // non-empty Approach is appended.
  std::ofstream(path_, std::ios::binary) << before;
  job.options.approach = "0,4";  // as a window with a comma separator shows it
  ASSERT_TRUE(settings::WriteJob(path_, job, 0));
  EXPECT_EQ(Read(), before + "Approach=0,4\r\n");
}

TEST_F(JobOptions, UnreadableSpindleAndApproachValuesAreTheDefaults) {
  struct Case {
    const char* lines;
    bool spindle;
    int rpm;
    double dwell;
    const char* approach;
  };
  // Spindle=2 reads as on while "yes" falls back; RPM must be 1 to 100000 and a whole number,
  // dwell 0 to 60; Approach refuses "high" and "1e-1" but keeps "-0.5".
  const Case cases[] = {
      {"Spindle=2\r\nSpindleRPM=12000\r\nDwell=1.5\r\nApproach=0.3\r\n", true, 12000, 1.5, "0.3"},
      {"Spindle=yes\r\nSpindleRPM=0\r\nDwell=61\r\nApproach=high\r\n", false, 18000, 3, ""},
      {"SpindleRPM=100001\r\nDwell=-1\r\nApproach=1e-1\r\n", false, 18000, 3, ""},
      {"SpindleRPM=1.5\r\nDwell=x\r\nApproach=-0.5\r\n", false, 18000, 3, "-0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::ofstream(path_, std::ios::binary) << "[Options]\r\n" << c.lines;
    const params::Job job = settings::ReadJob(path_).job;
    EXPECT_EQ(job.options.spindle, c.spindle);
    EXPECT_EQ(job.options.spindleRpm, c.rpm);
    EXPECT_EQ(job.options.dwell, c.dwell);
    // A length out of range is kept: the check refuses it with its message.
    EXPECT_EQ(job.options.approach, c.approach);
  }
}

// The preview window's place: four integers in [Options], read when whole.
TEST(PreviewPlace, ReadsOnlyFourIntegersWithASize) {
  struct Case {
    const char* text;
    std::optional<settings::WindowPlace> place;
  };
  // Negative positions are allowed, and 0x10 and $20 read as 16 and 32; a zero or negative size, a
  // wrong count, a trailing space, another separator or a fraction rejects the whole text.
  const Case cases[] = {
      {"912,80,900,560", settings::WindowPlace{912, 80, 900, 560}},
      {"-1600, -20, 700, 600", settings::WindowPlace{-1600, -20, 700, 600}},  // a screen left
      {"0x10,$20,300,200", settings::WindowPlace{16, 32, 300, 200}},          // as ParseInteger
      {"", std::nullopt},
      {"912,80,900", std::nullopt},
      {"912,80,900,560,1", std::nullopt},
      {"912,80,0,560", std::nullopt},
      {"912,80,900,-560", std::nullopt},
      {"912,80,900,560 ", std::nullopt},
      {"912;80;900;560", std::nullopt},
      {"912.5,80,900,560", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(settings::ParsePlace(c.text), c.place);
  }
  // Written with commas and no spaces, so the text reads back through ParsePlace.
  EXPECT_EQ(settings::PlaceText({-1600, -20, 700, 600}), "-1600,-20,700,600");
}

TEST_F(JobOptions, ThePreviewPlaceIsWrittenOnlyWhenGivenAndElseKept) {
  params::Job job = settings::ReadJob(path_).job;
  ASSERT_TRUE(settings::WriteJob(path_, job, 0));
  const std::string withoutOptions = Read();
  // No [Options] section means no place.
  EXPECT_FALSE(settings::ReadJob(path_).previewPlace);

  // Without a place nothing changes: a session that never opened the
  // preview leaves the file as it always was.
  ASSERT_TRUE(settings::WriteJob(path_, job, 0, {}, std::nullopt));
  // Passing no place leaves the file byte for byte as it was.
  EXPECT_EQ(Read(), withoutOptions);

  // With one the section is made, with the options always written.
  const settings::WindowPlace place{912, 80, 900, 560};
  // A place alone is enough to create the section, and ToneLaw and Dots come with it.
  ASSERT_TRUE(settings::WriteJob(path_, job, 0, {}, place));
  EXPECT_EQ(Read(),
            withoutOptions + "[Options]\r\nToneLaw=0\r\nDots=\r\nPreviewPlace=912,80,900,560\r\n");
  EXPECT_EQ(settings::ReadJob(path_).previewPlace, place);

  // A write without one keeps the file's; a new one replaces it in place.
  job.options.dots = 200;
  // Called without a place, the existing PreviewPlace line is kept rather than dropped.
  ASSERT_TRUE(settings::WriteJob(path_, job, 0));
  EXPECT_EQ(Read(), withoutOptions +
                        "[Options]\r\nToneLaw=0\r\nDots=200\r\nPreviewPlace=912,80,900,560\r\n");
  ASSERT_TRUE(settings::WriteJob(path_, job, 0, {}, settings::WindowPlace{-1600, 0, 700, 600}));
  EXPECT_EQ(Read(), withoutOptions +
                        "[Options]\r\nToneLaw=0\r\nDots=200\r\nPreviewPlace=-1600,0,700,600\r\n");

  // A place that does not read is none, and is kept as it stands.
  std::ofstream(path_, std::ios::binary) << "[Options]\r\nPreviewPlace=here\r\n";
  // Unparseable text gives no place.
  EXPECT_FALSE(settings::ReadJob(path_).previewPlace);
  // The rewrite keeps "PreviewPlace=here" where it stands and appends ToneLaw and Dots after it.
  ASSERT_TRUE(settings::WriteJob(path_, settings::ReadJob(path_).job, 0));
  EXPECT_NE(Read().find("[Options]\r\nPreviewPlace=here\r\nToneLaw=0\r\nDots=\r\n"),
            std::string::npos)
      << Read();
}

}  // namespace

namespace {

// Covers option values that are not taken and files that cannot be read.
class UnreadSettings : public settings_test::SettingsFolder {};

// A value its option does not take is listed with the text the file holds,
// and a save that leaves the option alone writes that text back as it was.
TEST_F(UnreadSettings, ValuesNotTakenAreListedAndKeptAsWritten) {
  struct Case {
    std::string_view line;  // in [Options]
    std::string_view key;
    std::string_view text;     // as listed
    std::string_view message;  // UnreadOptionMessage
  };
  // Each message names the key and its text, the accepted range, and the default used instead.
  const Case cases[] = {
      {"SpindleRPM=abc", "SpindleRPM", "abc",
       "SpindleRPM=abc is not a whole number from 1 to 100000; the default 18000 is used instead"},
      {"SpindleRPM=0", "SpindleRPM", "0",
       "SpindleRPM=0 is not a whole number from 1 to 100000; the default 18000 is used instead"},
      {"Dwell=61", "Dwell", "61",
       "Dwell=61 is not seconds from 0 to 60; the default 3 is used instead"},
      {"Dots=-1", "Dots", "-1",
       "Dots=-1 is not a whole number from 0 to 65535, or empty; the default one per pixel is "
       "used instead"},
      {"Approach=abc", "Approach", "abc",
       "Approach=abc is not a length, or empty for none; the default off is used instead"},
      {"ToneLaw=7", "ToneLaw", "7",
       "ToneLaw=7 is not 0 (classic) or 1 (true); the default classic is used instead"},
      {"Spindle=yes", "Spindle", "yes",
       "Spindle=yes is not 0 or 1; the default 0 (off) is used instead"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    // Other=x is not a known option, so it must not be listed as unread.
    const std::string content =
        "[HalfTone]\r\ntoolD=3.0\r\n[Options]\r\n" + std::string(c.line) + "\r\nOther=x\r\n";
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << content;
    const settings::StoredJob stored = settings::ReadJob(path_);
    // A file that was read reports an empty failure reason even when options were refused.
    EXPECT_EQ(stored.readFailure, "");
    ASSERT_EQ(stored.unreadOptions.size(), 1U);
    EXPECT_EQ(stored.unreadOptions[0].key, c.key);
    EXPECT_EQ(stored.unreadOptions[0].text, c.text);
    EXPECT_EQ(settings::UnreadOptionMessage(stored.unreadOptions[0], false), c.message);

    // Unchanged: the text stays as the person wrote it.
    const std::vector<settings::UnreadOption> kept =
        settings::KeptOptions(stored, stored.job.options);
    // Passing the kept list makes the writer put back the original text instead of the default
    // value.
    ASSERT_TRUE(settings::WriteJob(path_, stored.job, stored.unitsIndex, kept));
    EXPECT_NE(Read().find("\r\n" + std::string(c.line) + "\r\n"), std::string::npos) << Read();
    // The bad text is still there, so it is listed again on the next read.
    EXPECT_EQ(settings::ReadJob(path_).unreadOptions.size(), 1U);
  }
}

TEST_F(UnreadSettings, AnOptionTheUserChangedIsWrittenAsChanged) {
  std::ofstream(path_, std::ios::binary) << "[Options]\r\nSpindleRPM=abc\r\nDots=x\r\n";
  const settings::StoredJob stored = settings::ReadJob(path_);
  ASSERT_EQ(stored.unreadOptions.size(), 2U);
  params::Job job = stored.job;
  job.options.spindleRpm = 12000;  // the user set a speed; Dots left alone
  // KeptOptions drops any unread option whose value now differs from what was read, so SpindleRPM
  // goes and only Dots stays.
  const std::vector<settings::UnreadOption> kept = settings::KeptOptions(stored, job.options);
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(kept[0].key, "Dots");
  ASSERT_TRUE(settings::WriteJob(path_, job, 0, kept));
  const std::string written = Read();
  EXPECT_NE(written.find("SpindleRPM=12000\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("Dots=x\r\n"), std::string::npos) << written;
}

TEST_F(UnreadSettings, AFileOfValidValuesIsWrittenBackByteForByte) {
  // All values valid, keys in writing order, CR LF throughout, so nothing may change on rewrite.
  const std::string content =
      "[HalfTone]\r\ntoolD=3.0\r\nfeedrate=200\r\nPicX=0\r\nPicY=0\r\nWorkZ=0\r\n"
      "FullBrightnessClearance=1\r\nSize=100\r\nWorkThickness=3.0\r\nMaxDepthofCut=2.5\r\n"
      "VAngle=30\r\ntoolendD=0.2\r\nWidth=1\r\nInvertColours=0\r\nUnits=0\r\n"
      "[Options]\r\nToneLaw=1\r\nDots=\r\nSpindle=1\r\nSpindleRPM=12000\r\nDwell=2.5\r\n"
      "Approach=0.5\r\n";
  std::ofstream(path_, std::ios::binary) << content;
  const settings::StoredJob stored = settings::ReadJob(path_);
  EXPECT_TRUE(stored.unreadOptions.empty());
  EXPECT_EQ(stored.readFailure, "");
  ASSERT_TRUE(settings::WriteJob(path_, stored.job, stored.unitsIndex,
                                 settings::KeptOptions(stored, stored.job.options)));
  EXPECT_EQ(Read(), content);
}

// Why a file was not read, for the start-up message; a missing file is a
// first run's and says nothing.
TEST_F(UnreadSettings, AFileThatCannotBeReadSaysWhy) {
  struct Case {
    std::string_view name;
    std::string_view reason;
  };
  // A folder, a named pipe and an oversized file, each sitting where a settings file would be.
  fs::create_directory(folder_ / "folder");
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  // The 12-byte header plus 1024 * 1024 semicolons puts the file just over 1 MB.
  std::ofstream(folder_ / "large", std::ios::binary) << "[HalfTone]\r\n"
                                                     << std::string(1024 * 1024, ';');
  const Case cases[] = {
      {"missing", ""},
      {"folder", "it is a folder"},
      {"fifo", "it is not a regular file"},
      {"large", "it is larger than 1 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    // A missing name gives an empty reason, since a first run has no file.
    EXPECT_EQ(settings::ReadJob((folder_ / c.name).string()).readFailure, c.reason);
  }
}

TEST_F(UnreadSettings, AFileWithoutReadPermissionSaysSo) {
  // Root can read the file regardless of its permission bits, so the test cannot fail the read
  // there.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file without read permission";
  std::ofstream(path_, std::ios::binary) << "[HalfTone]\r\ntoolD=4\r\n";
  // Only write permission is left, so opening for reading fails.
  fs::permissions(path_, fs::perms::owner_write);
  // The reason is the system's own error text for the failed open.
  EXPECT_EQ(settings::ReadJob(path_).readFailure, "Permission denied");
}

}  // namespace

// The worked example of the program format, compared byte for byte with
// tests/golden/worked_example/expected.nc (written by hand from the example),
// and the same job with each controller option on, each in a folder of its
// own (written by hand from the worked example's file).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tests/toolpath/test_support.h"
#include "toolpath/generate.h"
#include "toolpath/plan.h"

namespace {

using namespace testing_support;

TEST(GoldenProgram, WorkedExampleIsReproducedByteForByte) {
  ScratchFolder folder;
  params::Job texts = WorkedExampleTexts();
  texts.outputName = folder / "example.nc";
  RecordingObserver observer;

  const toolpath::RunResult result = toolpath::Generate(texts, WorkedExamplePicture(), observer);

  EXPECT_EQ(result.outcome, toolpath::Outcome::Saved);
  EXPECT_EQ(result.lineCount, 41);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(observer.statuses,
            (std::vector<std::string>{"Checking image brightness values", "Writing toolpath",
                                      "Saving File", "Clearing Memory",
                                      "Finished, 41 Lines of G Code saved."}));
  EXPECT_TRUE(observer.messages.empty());
  // Only the output is left: the temporary file became it.
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"example.nc"});
  ExpectMatchesGolden("worked_example", ReadBytes(texts.outputName), folder.path().string());
}

// The same picture and fields with the depth law that reproduces the greys:
// black D = 0.707107 mm, depth 0.946274; brightness 192 depth 0.537944;
// brightness 384 depth 0.369770.
TEST(GoldenProgram, WorkedExampleUnderTrueTone) {
  ScratchFolder folder;
  params::Job texts = WorkedExampleTexts();
  texts.options.depthLaw = params::DepthLawKind::TrueTone;
  texts.outputName = folder / "example.nc";
  RecordingObserver observer;

  const toolpath::RunResult result = toolpath::Generate(texts, WorkedExamplePicture(), observer);

  EXPECT_EQ(result.outcome, toolpath::Outcome::Saved);
  EXPECT_EQ(result.lineCount, 41);
  ExpectMatchesGolden("worked_example_true_tone", ReadBytes(texts.outputName),
                      folder.path().string());
}

// The same picture and fields cut as grooves: each pixel its own run between
// white ones (or the row's end), so each run is a plunge, the feed to the
// pixel's centre and on to the run's end, the rapid up. Black: groove width
// = step 0.5, depth (0.5 - 0.2) / (2 tan 15) = 0.5598, the run's ends
// 0.25 - pi 0.5 / 8 = 0.0537 either side of the centre; grey 128 (brightness
// 384): width 0.2490, depth 0.0915; grey 64 (192): width 0.3745, depth 0.3256.
TEST(GoldenProgram, WorkedExampleAsLines) {
  ScratchFolder folder;
  params::Job texts = WorkedExampleTexts();
  texts.options.pattern = params::Pattern::Lines;
  texts.outputName = folder / "example.nc";
  RecordingObserver observer;

  const toolpath::RunResult result = toolpath::Generate(texts, WorkedExamplePicture(), observer);

  EXPECT_EQ(result.outcome, toolpath::Outcome::Saved);
  EXPECT_EQ(result.lineCount, 49);
  const std::string bytes = ReadBytes(texts.outputName);
  const std::optional<toolpath::Plan> plan = toolpath::PlanRun(texts, WorkedExamplePicture());
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->lineCount, 49);
  EXPECT_EQ(plan->byteCount, static_cast<std::int64_t>(bytes.size()));
  ExpectMatchesGolden("worked_example_lines", bytes, folder.path().string());
}

// The spindle and approach options on the worked example. Spindle: M3 and
// the dwell after the tool line, M5 before M30. Approach: a comment after the
// clearance's, and a rapid to work Z + h before each of the four plunges.
struct OptionsCase {
  const char* golden;
  bool spindle;
  int rpm;
  double dwell;
  const char* approach;
  std::int64_t lines;
};

class GoldenOptions : public testing::TestWithParam<OptionsCase> {};

TEST_P(GoldenOptions, WorkedExampleWithOptionsIsReproducedByteForByte) {
  const OptionsCase& c = GetParam();
  ScratchFolder folder;
  params::Job texts = WorkedExampleTexts();
  texts.options.spindle = c.spindle;
  texts.options.spindleRpm = c.rpm;
  texts.options.dwell = c.dwell;
  texts.options.approach = c.approach;
  texts.outputName = folder / "example.nc";
  RecordingObserver observer;

  const toolpath::RunResult result = toolpath::Generate(texts, WorkedExamplePicture(), observer);

  EXPECT_EQ(result.outcome, toolpath::Outcome::Saved);
  EXPECT_EQ(result.lineCount, c.lines);
  ASSERT_FALSE(observer.statuses.empty());
  EXPECT_EQ(observer.statuses.back(),
            "Finished, " + std::to_string(c.lines) + " Lines of G Code saved.");
  const std::string bytes = ReadBytes(texts.outputName);
  EXPECT_EQ(static_cast<std::int64_t>(Lines(bytes).size()), c.lines);
  const std::optional<toolpath::Plan> plan = toolpath::PlanRun(texts, WorkedExamplePicture());
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->lineCount, c.lines);
  EXPECT_EQ(plan->byteCount, static_cast<std::int64_t>(bytes.size()));
  ExpectMatchesGolden(c.golden, bytes, folder.path().string());
}

INSTANTIATE_TEST_SUITE_P(
    Options, GoldenOptions,
    testing::Values(
        // 41 + M3 + G4 + M5.
        OptionsCase{"worked_example_spindle", true, 18000, 3, "", 44},
        // 41 + the comment + one rapid for each of the four plunges.
        OptionsCase{"worked_example_approach", false, 18000, 3, "0.2", 46},
        OptionsCase{"worked_example_spindle_approach", true, 24000, 0.5, "0.25", 49}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.golden); });

}  // namespace

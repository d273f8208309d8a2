// The worked example of the program format, compared byte for byte with
// tests/golden/worked_example/expected.nc (written by hand from the example).
#include <gtest/gtest.h>

#include "tests/toolpath/test_support.h"
#include "toolpath/generate.h"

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
  texts.depthLaw = params::DepthLawKind::TrueTone;
  texts.outputName = folder / "example.nc";
  RecordingObserver observer;

  const toolpath::RunResult result = toolpath::Generate(texts, WorkedExamplePicture(), observer);

  EXPECT_EQ(result.outcome, toolpath::Outcome::Saved);
  EXPECT_EQ(result.lineCount, 41);
  ExpectMatchesGolden("worked_example_true_tone", ReadBytes(texts.outputName),
                      folder.path().string());
}

}  // namespace

// What the check's neighbours tell the user: the dot counts that fit and how
// a field that is not a plain number is read.
#include "params/advice.h"

#include <gtest/gtest.h>

#include "params/parameters.h"

namespace {

// A hobbyist's photo job: a 60 degree V bit of 6.35 mm with a 0.2 mm tip,
// the picture 120 mm wide.
params::Job PhotoJob() {
  params::Job job;
  job.toolDiameter = "6.35";
  job.toolEndDiameter = "0.2";
  job.vAngle = "60";
  job.dimension = "120";
  job.maxDepthOfCut = "2.5";
  job.workThickness = "3";
  return job;
}

params::CheckRule RuleWith(params::Job job, params::PictureSize picture, int dots) {
  job.options.dots = dots;
  return params::CheckParameters(job, picture).rule;
}

TEST(TooManyPixels, OffersTheLargestDotCountAndTheSmallestSizeThatPass) {
  struct Case {
    const char* name;
    params::PictureSize picture;
    bool widthSpecified;
    int largestDots;
    const char* smallestDimension;
  };
  const Case cases[] = {
      // (120 - 6.35) / (1.5 x 0.2) = 378.8. The sizes are a hundredth above
      // pixels x 0.3 + 6.35: at that size the step as a double falls just
      // short of 1.5 x 0.2 in extended precision, and the check refuses it.
      {"phone photo, width", {4000, 3000}, true, 378, "1206.36"},
      {"small photo, width", {480, 360}, true, 378, "150.36"},
      {"phone photo, height", {4000, 3000}, false, 378, "906.36"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    params::Job job = PhotoJob();
    job.widthSpecified = c.widthSpecified;
    ASSERT_EQ(params::CheckParameters(job, c.picture).rule, params::CheckRule::ResolutionTooHigh);
    const auto advice = params::AdviseTooManyPixels(job, c.picture);
    ASSERT_TRUE(advice);
    EXPECT_EQ(advice->largestDots, c.largestDots);
    EXPECT_EQ(advice->smallestDimension, c.smallestDimension);
    // The count offered passes and one more does not.
    EXPECT_EQ(RuleWith(job, c.picture, advice->largestDots), params::CheckRule::Passed);
    EXPECT_EQ(RuleWith(job, c.picture, advice->largestDots + 1),
              params::CheckRule::ResolutionTooHigh);
    // So does the size offered, at the picture's own pixels.
    job.dimension = advice->smallestDimension;
    EXPECT_NE(params::CheckParameters(job, c.picture).rule, params::CheckRule::ResolutionTooHigh);
  }
}

TEST(TooManyPixels, NothingIsOfferedForAnyOtherOutcome) {
  params::Job job = PhotoJob();
  EXPECT_FALSE(params::AdviseTooManyPixels(job, {300, 200}));  // passes
  EXPECT_FALSE(params::AdviseTooManyPixels(job, {0, 0}));      // Load Image
  EXPECT_FALSE(params::AdviseTooManyPixels(job, {20, 10}));    // too few pixels
  job.toolEndDiameter = "7";
  EXPECT_FALSE(params::AdviseTooManyPixels(job, {4000, 3000}));  // tip too large
}

TEST(TooManyPixels, AdviceTextNamesTheCountAndTheSizeInTheJobsUnit) {
  params::Job job = PhotoJob();
  EXPECT_EQ(params::AdviceText({378, "1206.35"}, job),
            "At most 378 dots fit here (Options, Dots), or a width of at least 1206.35mm.");
  job.inches = true;
  job.widthSpecified = false;
  EXPECT_EQ(params::AdviceText({10, "1.50"}, job),
            "At most 10 dots fit here (Options, Dots), or a height of at least 1.50in.");
}

TEST(FittingDots, TheRangeEndsWhereRulesFiveAndSixBegin) {
  const params::Job job = PhotoJob();
  const params::PictureSize photo{4000, 3000};
  const auto range = params::FittingDots(job, photo);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->most, 378);
  // The fewest dots still pass rules 5 and 6 (the depth, rule 7, is the
  // max depth's business); one fewer is too coarse for the tool.
  EXPECT_NE(RuleWith(job, photo, range->least), params::CheckRule::ResolutionTooLow);
  EXPECT_NE(RuleWith(job, photo, range->least), params::CheckRule::ResolutionTooHigh);
  EXPECT_EQ(RuleWith(job, photo, range->least - 1), params::CheckRule::ResolutionTooLow);
  EXPECT_EQ(params::DotsRangeText(job, photo),
            "Dots that fit this job: " + std::to_string(range->least) + " to 378.");
  EXPECT_EQ(params::DotsRangeText(job, {0, 0}), "");
}

TEST(FieldReading, ATextThatIsNotAPlainNumberIsNamedWithItsReading) {
  const params::ParameterField& tool = *params::FieldForControl("Edit3");
  const params::ParameterField& feed = *params::FieldForControl("Edit4");
  struct Case {
    const params::ParameterField& field;
    const char* text;
    char separator;
    const char* note;
  };
  const Case cases[] = {
      {tool, "6.35", '.', ""},
      {tool, " 2.5 ", '.', ""},
      {tool, "1e1", '.', ""},
      {tool, "2,5", ',', ""},
      {tool, "1/4", '.', "Tool Diameter \"1/4\" is read as 14."},
      {tool, "12O", '.', "Tool Diameter \"12O\" is read as 12."},
      {tool, "0x10", '.', "Tool Diameter \"0x10\" is read as 10."},
      {tool, "6,35", '.',
       "Tool Diameter \"6,35\" has a decimal comma, which is not read here: read as 635."},
      {tool, "6.35", ',',
       "Tool Diameter \"6.35\" has a decimal point, which is not read here: read as 0."},
      {tool, "abc", '.', "Tool Diameter \"abc\" holds no number: read as 0."},
      {tool, "", '.', "Tool Diameter is empty: read as 0."},
      {feed, "fast", '.', "Plunge Feedrate \"fast\" holds no number: read as 200."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(params::FieldReadingNote(c.field, c.text, c.separator), c.note);
  }
}

TEST(FieldReading, TheJobsNotesFollowTheTablesOrder) {
  params::Job job = PhotoJob();
  job.feedrate = "200";
  job.pictureX = job.pictureY = job.workZ = job.clearance = "0";
  EXPECT_TRUE(params::FieldReadingNotes(job).empty());
  job.vAngle = "60deg";
  job.toolDiameter = "1/4";
  EXPECT_EQ(params::FieldReadingNotes(job),
            (std::vector<std::string>{"Tool Diameter \"1/4\" is read as 14.",
                                      "V Tool included angle \"60deg\" is read as 60."}));
}

}  // namespace

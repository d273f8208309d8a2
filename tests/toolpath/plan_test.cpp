// The run plan against the program it describes: the numbers a preview reads
// are those of the worked example, and the line and byte counts known before
// writing are those of the text the writer then produces.
#include "toolpath/plan.h"

#include <gtest/gtest.h>

#include <charconv>
#include <functional>

#include "picture/adjust.h"
#include "tests/toolpath/test_support.h"
#include "toolpath/byte_sink.h"
#include "toolpath/coverage.h"
#include "toolpath/gcode_writer.h"
#include "toolpath/grooves.h"
#include "toolpath/internal/program_text.h"
#include "toolpath/preview.h"

namespace {

using namespace testing_support;

std::string WrittenText(const toolpath::Plan& plan, const picture::Raster& picture) {
  toolpath::StringSink sink;
  const toolpath::WriteResult written = toolpath::WriteProgram(plan, picture, sink);
  EXPECT_FALSE(written.error);
  EXPECT_EQ(written.lineCount, plan.lineCount);
  return sink.text;
}

// A picture of many colours and brightnesses, light greys among them.
picture::Raster Varied(int width, int height) {
  picture::Raster picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto v = static_cast<std::uint8_t>((x * 37 + y * 11 + (x * y) % 13) % 256);
      picture.setPixel(
          x, y,
          {v, static_cast<std::uint8_t>(255 - v / 4), static_cast<std::uint8_t>(v / 2 + 100)});
    }
  }
  return picture;
}

// The worked example's job for a `width` x `height` picture, its positions
// crossing zero and powers of ten along the long side.
params::Job LongJob(int width, int height) {
  params::Job job = WorkedExampleTexts();
  job.pictureX = "-3.00004";
  job.pictureY = "-50";
  job.dimension = "100";
  job.widthSpecified = width >= height;
  return job;
}

// A white run here and there, black and greys between.
picture::Raster Striped(int width, int height) {
  picture::Raster picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int i = x + y;
      picture.setPixel(x, y, i % 7 == 3 ? kWhite : Grey(static_cast<std::uint8_t>(i % 200)));
    }
  }
  return picture;
}

// The shortest text that reads back as exactly `v`.
std::string ExactText(double v) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  EXPECT_EQ(ec, std::errc());
  return std::string(buffer, end);
}

TEST(RunPlan, HoldsTheWorkedExamplesGeometry) {
  const std::optional<toolpath::Plan> plan =
      toolpath::PlanRun(WorkedExampleTexts(), WorkedExamplePicture());
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->values.step, 0.5);
  EXPECT_EQ(plan->columnX, (std::vector<double>{1.5, 2.0, 2.5}));
  EXPECT_EQ(plan->rowY, (std::vector<double>{2.5, 2.0}));
  EXPECT_EQ(plan->values.clearanceZ, 1.0);
  EXPECT_EQ(plan->values.retractZ, 3.0);
  EXPECT_NEAR(plan->values.lowestZ, -1.358466, 1e-6);
  EXPECT_NEAR(plan->depthZ[384], -0.6765696, 1e-6);  // grey 128: 384 / 765 of the way up
  EXPECT_FALSE(plan->machined[765]);
  EXPECT_EQ(plan->machinedCount, 4);
  EXPECT_EQ(plan->lineCount, 41);

  toolpath::StringSink sink;
  toolpath::WriteProgram(*plan, WorkedExamplePicture(), sink);
  ScratchFolder folder;
  ExpectMatchesGolden("worked_example", sink.text, folder.path().string());
}

TEST(RunPlan, CountsLinesAndBytesBeforeWriting) {
  struct Case {
    const char* name;
    std::function<void(params::Job&)> edit;
    std::int64_t machined;
    std::int64_t fixedLines = 29;  // header and trailer
    std::int64_t blockLines = 3;
  };
  // The Z of grey 128 in the worked example, as a clearance: that pixel's Z
  // then equals the clearance height and it gets no block, though it is not
  // white.
  const std::string greyZ =
      ExactText(toolpath::PlanRun(WorkedExampleTexts(), WorkedExamplePicture())->depthZ[384]);
  const Case cases[] = {
      {"worked example", [](params::Job&) {}, 4},
      {"inverted: the white pixels are cut, the black ones not",
       [](params::Job& j) { j.invert = true; }, 4},
      {"inches and long texts",
       [](params::Job& j) {
         j.inches = true;
         j.pictureX = "-12345.678";
         j.workZ = "-100.5";
       },
       4},
      {"a grey whose Z equals the clearance", [&](params::Job& j) { j.clearance = greyZ; }, 3},
      // M3, G4 and M5.
      {"spindle", [](params::Job& j) { j.options.spindle = true; }, 4, 32},
      {"spindle without a dwell",
       [](params::Job& j) {
         j.options.spindle = true;
         j.options.dwell = 0;
       },
       4, 31},
      // The comment, and a rapid in each block.
      {"approach, inches and long texts",
       [](params::Job& j) {
         j.inches = true;
         j.pictureX = "-12345.678";
         j.workZ = "-100.5";
         j.options.approach = "0.04";
       },
       4, 30, 4},
      {"approach at the work, inverted",
       [](params::Job& j) {
         j.invert = true;
         j.options.approach = "0";
       },
       4, 30, 4},
      {"spindle and approach",
       [](params::Job& j) {
         j.options.spindle = true;
         j.options.spindleRpm = 100000;
         j.options.dwell = 60;
         j.options.approach = "0.999";
       },
       4, 33, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    params::Job job = WorkedExampleTexts();
    c.edit(job);
    const picture::Raster picture = WorkedExamplePicture();
    const std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, picture);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->machinedCount, c.machined);
    EXPECT_EQ(plan->blockLineCount, c.blockLines);
    EXPECT_EQ(plan->lineCount, c.fixedLines + c.blockLines * c.machined);
    const std::string text = WrittenText(*plan, picture);
    EXPECT_EQ(plan->byteCount, static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(static_cast<std::int64_t>(Lines(text).size()), plan->lineCount);
  }
}

// What a machining-time estimate reads besides the moves: the height each
// plunge feeds from and the wait after the spindle start.
TEST(RunPlan, HoldsTheApproachHeightAndTheDwell) {
  struct Case {
    const char* name;
    bool spindle;
    double dwell;
    const char* approach;
    std::optional<double> approachZ;  // on a work Z of 2, clearance 1
    double dwellSeconds;
  };
  const Case cases[] = {
      {"neither", false, 3, "", std::nullopt, 0},
      {"spindle off keeps no dwell", false, 3, "0.25", 2.25, 0},
      {"spindle on", true, 1.5, "", std::nullopt, 1.5},
      {"a dwell in hundredths", true, 0.004, "", std::nullopt, 0},
      {"approach at the work", true, 3, "0", 2, 3},
      {"approach at the clearance is not used", false, 3, "1", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    params::Job job = WorkedExampleTexts();
    job.workZ = "2";
    job.options.spindle = c.spindle;
    job.options.dwell = c.dwell;
    job.options.approach = c.approach;
    const std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, WorkedExamplePicture());
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->values.approachZ, c.approachZ);
    EXPECT_EQ(plan->values.dwellSeconds, c.dwellSeconds);
    EXPECT_EQ(plan->values.spindle, c.spindle);
    EXPECT_EQ(plan->values.clearanceZ, 3);  // unchanged by the approach
    const std::string text = WrittenText(*plan, WorkedExamplePicture());
    EXPECT_EQ(text.find("G4 P") != std::string::npos, c.dwellSeconds > 0);
  }
}

// The worked example holds black and white twice, grey 128 (brightness 384)
// and grey 64 (192) once; inverted, brightness b counts as 765 - b.
TEST(RunPlan, KeepsTheSurveysCountsPerBrightnessAfterInversion) {
  struct Case {
    bool invert;
    std::vector<std::pair<int, std::int64_t>> counts;  // brightness, pixels
  };
  for (const Case& c : {Case{false, {{0, 2}, {192, 1}, {384, 1}, {765, 2}}},
                        Case{true, {{0, 2}, {381, 1}, {573, 1}, {765, 2}}}}) {
    SCOPED_TRACE(c.invert ? "inverted" : "as stored");
    params::Job job = WorkedExampleTexts();
    job.invert = c.invert;
    const std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, WorkedExamplePicture());
    ASSERT_TRUE(plan);
    toolpath::BrightnessCounts expected{};
    for (const auto& [b, n] : c.counts) expected[static_cast<std::size_t>(b)] = n;
    EXPECT_EQ(plan->brightnessCounts, expected);
  }
}

TEST(RunPlan, APictureWithoutDetailHasNoPlan) {
  const params::Job job = WorkedExampleTexts();
  EXPECT_FALSE(toolpath::PlanRun(job, Picture({{kWhite, kWhite}})));
  EXPECT_FALSE(toolpath::PlanRun(job, Picture({{kBlack}})));
  EXPECT_FALSE(toolpath::PlanRun(job, picture::Raster()));
  // Pure red and pure green have the same brightness.
  EXPECT_FALSE(toolpath::PlanRun(job, Picture({{{255, 0, 0}, {0, 255, 0}}})));
}

TEST(RunPlan, DotsResampleThePictureAndKeepTheWorkingBitmap) {
  // The worked example with every pixel doubled, cut at 3 dots across, is
  // the worked example.
  const picture::Raster example = WorkedExamplePicture();
  picture::Raster doubled(6, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) doubled.setPixel(x, y, example.pixel(x / 2, y / 2));
  }
  const picture::Raster kept = doubled;
  params::Job job = WorkedExampleTexts();
  job.options.dots = 3;
  picture::Raster storage;
  const picture::Raster& machined = toolpath::MachinedPicture(job, doubled, storage);
  EXPECT_EQ(machined, example);
  EXPECT_EQ(doubled, kept);

  ScratchFolder folder;
  toolpath::StringSink sink;
  toolpath::WriteProgram(*toolpath::PlanRun(job, machined), machined, sink);
  ExpectMatchesGolden("worked_example", sink.text, folder.path().string());

  job.options.dots = 0;
  EXPECT_EQ(&toolpath::MachinedPicture(job, doubled, storage), &doubled);
  job.options.dots = params::kMaxDots;
  job.widthSpecified = false;  // 65535 high, 98303 wide: beyond the cap
  EXPECT_THROW(toolpath::MachinedPicture(job, doubled, storage), std::length_error);
}

// The survey an adjustment makes as it writes the picture is the one a
// survey of the written picture makes: small and large pictures (one band
// and several), wide and thin ones (without column or row tables), with and
// without the inversion.
TEST(RunPlan, ASharpenedPictureIsSurveyedAsItIsWritten) {
  struct Case {
    int width;
    int height;
  };
  for (const Case size : {Case{7, 5}, Case{700, 600}, Case{20000, 2}, Case{2, 20000}}) {
    const picture::Raster source = Varied(size.width, size.height);
    for (const bool invert : {false, true}) {
      SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " invert " << invert);
      params::Job job = WorkedExampleTexts();
      job.invert = invert;
      job.options.contrast = 40;
      job.options.normalize = true;
      job.options.sharpen = 1.5;
      picture::Raster storage;
      std::optional<toolpath::Survey> survey;
      const picture::Raster& machined = toolpath::MachinedPicture(job, source, storage, &survey);
      ASSERT_TRUE(survey);
      ASSERT_EQ(&machined, &storage);
      const toolpath::Survey read = toolpath::SurveyPicture(machined, invert);
      EXPECT_EQ(survey->min, read.min);
      EXPECT_EQ(survey->max, read.max);
      EXPECT_EQ(survey->brightnessCounts, read.brightnessCounts);
      EXPECT_EQ(survey->index, read.index);
      EXPECT_EQ(survey->columnCounts, read.columnCounts);
      EXPECT_EQ(survey->rowCounts, read.rowCounts);
    }
  }
}

// Tones alone copy nothing: the plan reads the picture through their curve,
// and the program, its counts, the figures the preview shows and its faces
// are those of the picture adjusted first and planned without adjustments.
// Across both patterns and depth laws (True tone's light greys decided on
// the toned picture), with and without the inversion, and with curves that
// leave no stored brightness reading as white, or as black.
TEST(RunPlan, TonesAreReadThroughThePlan) {
  const picture::Raster source = Varied(23, 17);
  struct Tones {
    const char* name;
    void (*set)(params::Options&);
  };
  const Tones tones[] = {
      {"lighter", [](params::Options& o) { o.brightness = 30; }},
      {"darker", [](params::Options& o) { o.brightness = -60; }},
      {"flatter, lifted",
       [](params::Options& o) {
         o.contrast = -40;
         o.gamma = 2;
       }},
      {"normalized, steeper",
       [](params::Options& o) {
         o.normalize = true;
         o.contrast = 50;
       }},
  };
  for (const Tones& t : tones) {
    for (const params::DepthLawKind law :
         {params::DepthLawKind::Classic, params::DepthLawKind::TrueTone}) {
      for (const params::Pattern pattern : {params::Pattern::Dots, params::Pattern::Lines}) {
        for (const bool invert : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << t.name << " law " << static_cast<int>(law) << " pattern "
                       << static_cast<int>(pattern) << " invert " << invert);
          params::Job job = WorkedExampleTexts();
          job.invert = invert;
          job.options.depthLaw = law;
          job.options.pattern = pattern;
          t.set(job.options);
          picture::Raster storage;
          std::optional<toolpath::Survey> survey;
          const picture::Raster& machined =
              toolpath::MachinedPicture(job, source, storage, &survey);
          EXPECT_EQ(&machined, &source);
          EXPECT_FALSE(survey);
          const std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, machined);

          picture::Raster adjusted;
          picture::Adjust(source, toolpath::PictureAdjustments(job.options), adjusted);
          params::Job plain = job;
          plain.options = params::Options{};
          plain.options.depthLaw = law;
          plain.options.pattern = pattern;
          const std::optional<toolpath::Plan> expected = toolpath::PlanRun(plain, adjusted);

          ASSERT_EQ(plan.has_value(), expected.has_value());
          if (!plan) continue;
          EXPECT_EQ(plan->byteCount, expected->byteCount);
          EXPECT_EQ(plan->lineCount, expected->lineCount);
          EXPECT_EQ(plan->brightnessCounts, expected->brightnessCounts);
          EXPECT_EQ(WrittenText(*plan, machined), WrittenText(*expected, adjusted));
          const auto tone = toolpath::MeasureTone(*plan, machined);
          const auto expectedTone = toolpath::MeasureTone(*expected, adjusted);
          EXPECT_EQ(tone->seen, expectedTone->seen);
          EXPECT_EQ(tone->dot, expectedTone->dot);
          for (const double scale : {0.5, 4.0}) {
            EXPECT_EQ(toolpath::RenderPreview(*plan, machined, scale)->grey,
                      toolpath::RenderPreview(*expected, adjusted, scale)->grey);
          }
          const toolpath::PreviewRect all{0, 0, 23 * 4, 17 * 4};
          EXPECT_EQ(toolpath::RenderAimRegion(*plan, machined, 4, all)->grey,
                    toolpath::RenderAimRegion(*expected, adjusted, 4, all)->grey);
        }
      }
    }
  }
}

}  // namespace

// A long and thin picture keeps no tables along its long side: the positions
// are computed, and the program, its line and byte counts are those of the
// block layout written out by hand from Plan::X and Plan::Y.
TEST(RunPlan, LongAndThinPicturesComputeTheirPositions) {
  struct Case {
    const char* name;
    int width;
    int height;
    bool columnTables;
    bool rowTables;
    std::function<void(params::Job&)> edit;
  };
  const Case cases[] = {
      {"one column, many rows", 1, 40000, true, false, [](params::Job&) {}},
      {"many columns, one row", 40000, 1, false, true, [](params::Job&) {}},
      {"many columns, two rows, approach and inverted", 40000, 2, false, true,
       [](params::Job& j) {
         j.invert = true;
         j.options.approach = "0.5";
       }},
      {"one column, inches", 1, 40000, true, false, [](params::Job& j) { j.inches = true; }},
      {"tiny pictures keep their tables", 3, 2, true, true, [](params::Job&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    params::Job job = LongJob(c.width, c.height);
    c.edit(job);
    const picture::Raster picture = Striped(c.width, c.height);
    EXPECT_EQ(toolpath::KeepsColumnTables(c.width, c.height), c.columnTables);
    EXPECT_EQ(toolpath::KeepsRowTables(c.width, c.height), c.rowTables);
    const std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, picture);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->columnX.size(), c.columnTables ? static_cast<std::size_t>(c.width) : 0u);
    EXPECT_EQ(plan->rowY.size(), c.rowTables ? static_cast<std::size_t>(c.height) : 0u);

    std::string blocks;
    std::int64_t machined = 0;
    const std::string clearance = toolpath::F4(plan->values.clearanceZ);
    for (int y = 0; y < c.height; ++y) {
      for (int i = 0; i < c.width; ++i) {
        const int x = y % 2 == 0 ? i : c.width - 1 - i;
        EXPECT_EQ(plan->X(x), x * plan->values.step + plan->values.xOrigin);
        const int b = toolpath::Brightness(picture.row(y) + 3 * x, plan->invert);
        if (!plan->machined[static_cast<std::size_t>(b)]) continue;
        ++machined;
        blocks += toolpath::RapidTo(plan->X(x), plan->Y(y)) + "\r\n";
        if (plan->values.approachZ)
          blocks += "G0 Z" + toolpath::F4(*plan->values.approachZ) + "\r\n";
        blocks += "G1 Z" + toolpath::F4(plan->depthZ[static_cast<std::size_t>(b)]) + "\r\nG0 Z" +
                  clearance + "\r\n";
      }
      EXPECT_EQ(plan->Y(y), plan->values.topRowY - y * plan->values.step);
    }
    const std::string text = WrittenText(*plan, picture);
    std::string expected;
    for (const std::string& line : plan->header) expected += line + "\r\n";
    expected += blocks;
    for (const std::string& line : plan->trailer) expected += line + "\r\n";
    EXPECT_TRUE(text == expected);
    EXPECT_EQ(plan->machinedCount, machined);
    EXPECT_EQ(plan->byteCount, static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(static_cast<std::int64_t>(Lines(text).size()), plan->lineCount);
  }
}

// The Lines pattern's program, sized by the plan and laid out by the
// writer, against the grooves' lines built here from the plan's numbers
// with F4 (toolpath/grooves.h): on the worked example with the options, in
// inches, inverted, and on long and thin pictures whose positions cross zero
// and powers of ten and which keep no table of their long side.
TEST(RunPlan, LinesAreTheGroovesOfEachRun) {
  struct Case {
    const char* name;
    int width;
    int height;
    std::function<void(params::Job&)> edit;
  };
  const Case cases[] = {
      {"worked example size", 3, 2, [](params::Job&) {}},
      {"spindle and approach", 30, 4,
       [](params::Job& j) {
         j.options.spindle = true;
         j.options.approach = "0.5";
       }},
      {"inches, inverted", 30, 4,
       [](params::Job& j) {
         j.inches = true;
         j.invert = true;
       }},
      {"many columns, one row", 40000, 1, [](params::Job&) {}},
      {"one column, many rows", 1, 40000, [](params::Job&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    params::Job job = LongJob(c.width, c.height);
    job.options.pattern = params::Pattern::Lines;
    c.edit(job);
    const picture::Raster picture = Striped(c.width, c.height);
    const std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, picture);
    ASSERT_TRUE(plan);
    std::string expected;
    for (const std::string& line : plan->header) expected += line + "\r\n";
    const auto z = [&](int b) { return toolpath::F4(plan->depthZ[static_cast<std::size_t>(b)]); };
    std::int64_t runs = 0;
    // The light greys decided dot by dot: the picture as cut.
    const picture::Raster& cut = plan->Cut(picture);
    for (int y = 0; y < c.height; ++y) {
      int lastX = -1;
      int lastB = 0;
      const auto end = [&] {
        expected += "G1 X" + toolpath::F4(toolpath::GrooveEndX(*plan, plan->X(lastX), lastB, y)) +
                    "\r\nG0 Z" + toolpath::F4(plan->values.clearanceZ) + "\r\n";
        lastX = -1;
      };
      for (int i = 0; i < c.width; ++i) {
        const int x = y % 2 == 0 ? i : c.width - 1 - i;
        const int b = toolpath::Brightness(cut.row(y) + 3 * x, plan->invert);
        if (!plan->machined[static_cast<std::size_t>(b)]) {
          if (lastX >= 0) end();
          continue;
        }
        if (lastX < 0) {
          ++runs;
          expected +=
              toolpath::RapidTo(toolpath::GrooveStartX(*plan, plan->X(x), b, y), plan->Y(y)) +
              "\r\n";
          if (plan->values.approachZ) {
            expected += "G0 Z" + toolpath::F4(*plan->values.approachZ) + "\r\n";
          }
          expected += "G1 Z" + z(b) + "\r\n";
        }
        expected += "G1 X" + toolpath::F4(plan->X(x)) + " Z" + z(b) + "\r\n";
        lastX = x;
        lastB = b;
      }
      if (lastX >= 0) end();
    }
    for (const std::string& line : plan->trailer) expected += line + "\r\n";
    const std::string text = WrittenText(*plan, picture);
    EXPECT_TRUE(text == expected);
    EXPECT_EQ(plan->plungeCount, runs);
    EXPECT_EQ(plan->byteCount, static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(static_cast<std::int64_t>(Lines(text).size()), plan->lineCount);
  }
}

// The length of a number's F4 text, computed without the text where that is
// safe, against the text itself around each place where it changes.
TEST(ProgramText, F4LengthIsTheTextsLength) {
  const double values[] = {0,
                           -0.0,
                           0.00004,
                           -0.00004,
                           0.00005,
                           -0.00005,
                           0.0009999,
                           -0.0010001,
                           0.5,
                           -0.5,
                           0.99996,
                           -0.99996,
                           1,
                           -1,
                           9.99994,
                           9.99995,
                           -9.99995,
                           9.9999,
                           10.0001,
                           -10.0001,
                           99.99995,
                           100,
                           999.99999,
                           -1000.00001,
                           12345.678,
                           -12345.678,
                           99999999.99996,
                           1e10 - 0.0001,
                           1e10,
                           99999999999.9999,
                           1e11,
                           -1e11,
                           123456789012.3456,
                           1e12 - 0.004,
                           1e15,
                           -1e15,
                           1e16,
                           1.5e300,
                           -2.5e-300};
  for (double v : values) {
    SCOPED_TRACE(ExactText(v));
    EXPECT_EQ(toolpath::F4Length(v), toolpath::F4(v).size());
  }
  // Every step of a fine walk across zero and the first powers of ten.
  for (double v = -120; v < 120; v += 0.0003731) {
    if (toolpath::F4Length(v) != toolpath::F4(v).size()) {
      ADD_FAILURE() << ExactText(v);
      break;
    }
  }
}

// The generation run: visiting order, depths, inversion, uniform pictures,
// field texts and units. Expected numbers are worked by hand from the
// geometry (step = (dimension - tool) / pixels, full plunge depth =
// (1.128 x step - tool end) / tan(angle / 2)).
#include "toolpath/generate.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "tests/toolpath/test_support.h"
#include "toolpath/figures.h"
#include "toolpath/internal/plan_count.h"
#include "toolpath/preview.h"

namespace {

using namespace testing_support;
using TextLines = std::vector<std::string>;

struct Program {
  toolpath::RunResult result;
  RecordingObserver observer;
  TextLines lines;
  // The pixel blocks: everything between header line 24 and the trailer.
  TextLines blocks() const {
    if (lines.size() < 29) return {};
    return TextLines(lines.begin() + 24, lines.end() - 5);
  }
};

Program GenerateProgram(params::Job texts, const picture::Raster& picture) {
  ScratchFolder folder;
  texts.outputName = folder / "out.nc";
  Program p;
  p.result = toolpath::Generate(texts, picture, p.observer);
  if (p.result.outcome == toolpath::Outcome::Saved) p.lines = Lines(ReadBytes(texts.outputName));
  return p;
}

// Only the rapid moves of the blocks: the order in which pixels are visited.
TextLines RapidMoves(const TextLines& blocks) {
  TextLines moves;
  for (std::size_t i = 0; i < blocks.size(); i += 3) moves.push_back(blocks[i]);
  return moves;
}

TEST(GenerationRun, VisitsRowsInSerpentineOrder) {
  struct Case {
    const char* name;
    picture::Raster picture;
    TextLines moves;
  };
  const Case cases[] = {
      // Step 0.5, X origin 1.5, top-row Y 2.5: (0,0) (1,0) (2,0) (2,1) (1,1) (0,1).
      {"3x2",
       Picture({{Grey(0), Grey(10), Grey(20)}, {Grey(30), Grey(40), Grey(50)}}),
       {"G0 X1.5000 Y2.5000", "G0 X2.0000 Y2.5000", "G0 X2.5000 Y2.5000", "G0 X2.5000 Y2.0000",
        "G0 X2.0000 Y2.0000", "G0 X1.5000 Y2.0000"}},
      // An odd number of rows: the last one runs left to right again.
      {"3x3",
       Picture(
           {{Grey(0), Grey(1), Grey(2)}, {Grey(3), Grey(4), Grey(5)}, {Grey(6), Grey(7), Grey(8)}}),
       {"G0 X1.5000 Y3.0000", "G0 X2.0000 Y3.0000", "G0 X2.5000 Y3.0000", "G0 X2.5000 Y2.5000",
        "G0 X2.0000 Y2.5000", "G0 X1.5000 Y2.5000", "G0 X1.5000 Y2.0000", "G0 X2.0000 Y2.0000",
        "G0 X2.5000 Y2.0000"}},
      // One row: step 0.375, top-row Y 1.875, one left-to-right sweep.
      {"one row 4x1",
       Picture({{Grey(0), Grey(100), Grey(0), Grey(200)}}),
       {"G0 X1.5000 Y1.8750", "G0 X1.8750 Y1.8750", "G0 X2.2500 Y1.8750", "G0 X2.6250 Y1.8750"}},
      // One column: step 1.5, top-row Y 6; each row visited once.
      {"one column 1x3",
       Picture({{Grey(0)}, {Grey(100)}, {Grey(200)}}),
       {"G0 X1.5000 Y6.0000", "G0 X1.5000 Y4.5000", "G0 X1.5000 Y3.0000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Program p = GenerateProgram(WorkedExampleTexts(), c.picture);
    ASSERT_EQ(p.result.outcome, toolpath::Outcome::Saved);
    EXPECT_EQ(RapidMoves(p.blocks()), c.moves);
    EXPECT_EQ(p.result.lineCount, static_cast<std::int64_t>(29 + 3 * c.moves.size()));
    EXPECT_EQ(p.lines.size(), static_cast<std::size_t>(p.result.lineCount));
  }
}

TEST(GenerationRun, DepthFollowsBrightnessAndInversion) {
  struct Case {
    const char* name;
    picture::Raster picture;
    bool invert;
    const char* workZ;
    TextLines blocks;
  };
  const Case cases[] = {
      // max 150: Z = -1.358466 x (1 - b / 150); the brightest pixel touches work Z.
      {"linear in brightness",
       Picture({{Grey(0), Grey(10), Grey(20)}, {Grey(30), Grey(40), Grey(50)}}),
       false,
       "0",
       {"G0 X1.5000 Y2.5000", "G1 Z-1.3585", "G0 Z1.0000",  //
        "G0 X2.0000 Y2.5000", "G1 Z-1.0868", "G0 Z1.0000",  //
        "G0 X2.5000 Y2.5000", "G1 Z-0.8151", "G0 Z1.0000",  //
        "G0 X2.5000 Y2.0000", "G1 Z0.0000", "G0 Z1.0000",   //
        "G0 X2.0000 Y2.0000", "G1 Z-0.2717", "G0 Z1.0000",  //
        "G0 X1.5000 Y2.0000", "G1 Z-0.5434", "G0 Z1.0000"}},
      // Step 0.75, full plunge 2.410905: black to 2 - 2.4109, light grey to
      // work Z; clearance is work Z + 1 in every case.
      {"light grey brightest pixel plunged to work Z",
       Picture({{kBlack, Grey(200)}}),
       false,
       "2",
       {"G0 X1.5000 Y2.2500", "G1 Z-0.4109", "G0 Z3.0000",  //
        "G0 X2.2500 Y2.2500", "G1 Z2.0000", "G0 Z3.0000"}},
      {"black plunged, white skipped",
       Picture({{kBlack, kWhite}}),
       false,
       "0",
       {"G0 X1.5000 Y2.2500", "G1 Z-2.4109", "G0 Z1.0000"}},
      {"inverted: white plunged, black skipped",
       Picture({{kBlack, kWhite}}),
       true,
       "0",
       {"G0 X2.2500 Y2.2500", "G1 Z-2.4109", "G0 Z1.0000"}},
      // max 300 before inversion; grey 300 becomes 465, above max: Z above
      // work Z (2.410905 x 0.55), still machined.
      {"inverted above the surveyed max",
       Picture({{kBlack, Grey(100)}}),
       true,
       "0",
       {"G0 X2.2500 Y2.2500", "G1 Z1.3260", "G0 Z1.0000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    params::Job texts = WorkedExampleTexts();
    texts.invert = c.invert;
    texts.workZ = c.workZ;
    const Program p = GenerateProgram(texts, c.picture);
    ASSERT_EQ(p.result.outcome, toolpath::Outcome::Saved);
    EXPECT_EQ(p.blocks(), c.blocks);
  }
}

TEST(GenerationRun, StopsOnPictureWithoutDetail) {
  struct Case {
    const char* name;
    picture::Raster picture;
    bool invert;
  };
  const Case cases[] = {
      {"white", Picture({{kWhite, kWhite}, {kWhite, kWhite}}), false},
      {"black", Picture({{kBlack, kBlack}}), false},
      {"black inverted", Picture({{kBlack, kBlack}}), true},
      {"one grey", Picture({{Grey(90)}, {Grey(90)}}), false},
      {"red and green, both 255", Picture({{{255, 0, 0}, {0, 255, 0}}}), false},
      {"no pixels", picture::Raster(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    params::Job texts = WorkedExampleTexts();
    texts.invert = c.invert;
    texts.outputName = folder / "out.nc";
    RecordingObserver observer;
    const toolpath::RunResult result = toolpath::Generate(texts, c.picture, observer);
    EXPECT_EQ(result.outcome, toolpath::Outcome::UniformPicture);
    EXPECT_EQ(result.lineCount, 0);
    ASSERT_EQ(observer.messages.size(), 1u);
    EXPECT_EQ(observer.messages[0].caption, "Error");
    EXPECT_EQ(observer.messages[0].text,
              "Picture is all the same colour - no detail is visible.\n\nMachining aborted");
    EXPECT_EQ(observer.statuses, (TextLines{"Checking image brightness values", "Clearing Memory",
                                            "Finished, 0 Lines of G Code saved."}));
    EXPECT_TRUE(folder.Entries().empty());
  }
}

// A caller that reports on the run (the command line's --figures and
// --preview) takes the run's own plan with the picture it was made for: the
// job is planned once.
TEST(GenerationRun, HandsItsPlanToTheCallerAndPlansOnce) {
  ScratchFolder folder;
  params::Job texts = WorkedExampleTexts();
  texts.outputName = folder / "out.nc";
  const picture::Raster working = WorkedExamplePicture();
  RecordingObserver observer;
  const std::int64_t plansBefore = toolpath::PlansMade();

  toolpath::PlannedJob planned;
  const toolpath::RunResult result =
      toolpath::Generate(texts, working, observer, toolpath::ExistingOutput::Refuse, &planned);
  ASSERT_EQ(result.outcome, toolpath::Outcome::Saved);
  ASSERT_TRUE(planned.plan);
  const picture::Raster& picture = planned.picture(working);
  const auto figures = toolpath::ComputeFigures(*planned.plan, picture, {});
  const auto preview = toolpath::RenderPreview(*planned.plan, picture, 4);

  EXPECT_EQ(toolpath::PlansMade() - plansBefore, 1);
  EXPECT_EQ(&picture, &working);  // no dots: the working bitmap itself
  EXPECT_EQ(planned.plan->lineCount, result.lineCount);
  EXPECT_EQ(planned.plan->byteCount, static_cast<std::int64_t>(ReadBytes(texts.outputName).size()));
  ASSERT_TRUE(figures && preview);
  EXPECT_EQ(toolpath::FigureLines(*figures)[0], "Plunges: 4");
  EXPECT_EQ(preview->width, 12);
  EXPECT_EQ(preview->height, 8);

  // Nothing is planned for a picture without detail, and nothing is handed
  // over; a failed save still hands over the plan it made.
  const picture::Raster white = Picture({{kWhite, kWhite}});
  texts.outputName = folder / "white.nc";
  EXPECT_EQ(toolpath::Generate(texts, white, observer, toolpath::ExistingOutput::Refuse, &planned)
                .outcome,
            toolpath::Outcome::UniformPicture);
  EXPECT_FALSE(planned.plan);
  texts.outputName = folder / "out.nc";  // exists
  EXPECT_EQ(toolpath::Generate(texts, working, observer, toolpath::ExistingOutput::Refuse, &planned)
                .outcome,
            toolpath::Outcome::SaveFailed);
  EXPECT_TRUE(planned.plan);
  EXPECT_EQ(toolpath::PlansMade() - plansBefore, 2);
}

TEST(GenerationRun, LineCountIs29PlusThreePerMachinedPixel) {
  struct Case {
    const char* name;
    picture::Raster picture;
    const char* vAngle;
    std::int64_t lines;
  };
  const Case cases[] = {
      // A zero V angle makes the depth infinite and every Z not a number:
      // nothing is machined and the trailer follows header line 24.
      {"no machined pixel", Picture({{kBlack, Grey(100)}}), "0", 29},
      {"one machined pixel", Picture({{kBlack, kWhite}}), "30", 32},
      {"two machined pixels", Picture({{kBlack, kWhite, kBlack}}), "30", 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    params::Job texts = WorkedExampleTexts();
    texts.vAngle = c.vAngle;
    const Program p = GenerateProgram(texts, c.picture);
    ASSERT_EQ(p.result.outcome, toolpath::Outcome::Saved);
    EXPECT_EQ(p.result.lineCount, c.lines);
    EXPECT_EQ(p.observer.statuses.back(),
              "Finished, " + std::to_string(c.lines) + " Lines of G Code saved.");
    ASSERT_EQ(p.lines.size(), static_cast<std::size_t>(c.lines));
    EXPECT_EQ(p.lines[p.lines.size() - 5], "(Move to retract plane)");
    EXPECT_EQ(p.lines.back(), "M30");
  }
  const Program none = GenerateProgram(
      [] {
        auto t = WorkedExampleTexts();
        t.vAngle = "0";
        return t;
      }(),
      Picture({{kBlack, Grey(100)}}));
  EXPECT_EQ(none.lines[12], "(Lowest point machined is with black pixels at ZINF mm )");
}

TEST(GenerationRun, HeaderCarriesRawTextsAndParsedNumbers) {
  struct Case {
    const char* name;
    std::function<void(params::Job&)> edit;
    std::size_t line;  // 1-based header line
    const char* text;
  };
  const Case cases[] = {
      {"blanks kept around the tool diameter", [](auto& t) { t.toolDiameter = " 3 "; }, 4,
       "(Cutter Diameter =  3  mm )"},
      {"...while the parsed 3 sets the step", [](auto& t) { t.toolDiameter = " 3 "; }, 12,
       "(Step Per Pixel = 0.5000 mm )"},
      {"angle copied as typed", [](auto& t) { t.vAngle = "30.0"; }, 5,
       "(Cutter Vee Angle = 30.0 degrees )"},
      {"feed text with words", [](auto& t) { t.feedrate = "200 mm/min"; }, 6,
       "(Feedrate = 200 mm/min mm/min )"},
      {"...and the feed parsed from it", [](auto& t) { t.feedrate = "200 mm/min"; }, 22, "F200.00"},
      {"corner texts copied, unreadable Y taken as 0",
       [](auto& t) {
         t.pictureX = "-12.5";
         t.pictureY = "abc";
       },
       7, "(Picture Bottom Left Corner = X-12.5 Yabc mm )"},
      {"...X origin moves, top-row Y from Y = 0",
       [](auto& t) {
         t.pictureX = "-12.5";
         t.pictureY = "abc";
       },
       21, "G0 X-11.0000 Y2.5000"},
      {"clearance copied", [](auto& t) { t.clearance = "1.50"; }, 8,
       "(Tool Clearance above work for White areas is 1.50 mm )"},
      {"work Z in general form", [](auto& t) { t.workZ = "-0.250"; }, 3,
       "(Z at top of Work = -0.25)"},
      {"regional comma read, full stop written",
       [](auto& t) {
         t.decimalSeparator = ',';
         t.workZ = "0,5";
       },
       3, "(Z at top of Work = 0.5)"},
      {"comma separator: dimension 4,5 and tool 3,0",
       [](auto& t) {
         t.decimalSeparator = ',';
         t.dimension = "4,5";
         t.toolDiameter = "3,0";
       },
       11, "(Picture Size o/a inc. cutter \xD8= 4.5000W, 4.0000H mm )"},
      {"height specified: (5 - 3) / 2 rows",
       [](auto& t) {
         t.widthSpecified = false;
         t.dimension = "5";
       },
       10, "(Picture Size scanned by cutter= 3.0000W, 2.0000H mm )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    params::Job texts = WorkedExampleTexts();
    c.edit(texts);
    const Program p = GenerateProgram(texts, WorkedExamplePicture());
    ASSERT_EQ(p.result.outcome, toolpath::Outcome::Saved);
    EXPECT_EQ(p.lines.at(c.line - 1), c.text);
  }
}

TEST(GenerationRun, EchoedTextsCannotLeaveTheirComments) {
  // Header lines 4 to 8 of the worked example, one field replaced each time.
  const TextLines example{"(Cutter Diameter = 3 mm )", "(Cutter Vee Angle = 30 degrees )",
                          "(Feedrate = 200 mm/min )", "(Picture Bottom Left Corner = X0 Y0 mm )",
                          "(Tool Clearance above work for White areas is 1 mm )"};
  struct Case {
    const char* name;
    std::function<void(params::Job&)> edit;
    std::size_t line;  // 1-based header line that changes
    const char* text;
  };
  const Case cases[] = {
      {"comment closed early to smuggle a plunge",
       [](auto& t) { t.feedrate = "200 ) G1 Z-40 F500 ("; }, 6,
       "(Feedrate = 200 ] G1 Z-40 F500 [ mm/min )"},
      {"nested comment", [](auto& t) { t.toolDiameter = "3 (quarter)"; }, 4,
       "(Cutter Diameter = 3 [quarter] mm )"},
      {"line break starts a block of its own", [](auto& t) { t.vAngle = "30\r\nG1 Z-40\n"; }, 5,
       "(Cutter Vee Angle = 30  G1 Z-40  degrees )"},
      {"every control byte and DEL",
       [](auto& t) { t.clearance = std::string("1\0\t\x1B[J\x7F", 7); }, 8,
       "(Tool Clearance above work for White areas is 1   [J  mm )"},
      {"both corner texts",
       [](auto& t) {
         t.pictureX = ")0";
         t.pictureY = "0(";
       },
       7, "(Picture Bottom Left Corner = X]0 Y0[ mm )"},
      {"brackets and ; kept", [](auto& t) { t.toolDiameter = "3 [;]"; }, 4,
       "(Cutter Diameter = 3 [;] mm )"},
      // GRBL acts on these wherever they stand: a feed hold, a cycle start,
      // a status report, a reset, and the bytes from 0x80 (safety door,
      // overrides), Latin-1 letters among them.
      {"real-time commands", [](auto& t) { t.toolDiameter = "3!~?\x18"; }, 4,
       "(Cutter Diameter = 3     mm )"},
      {"bytes from 0x80", [](auto& t) { t.feedrate = "200\x80\x84\x91\xA4\xBD\xFF"; }, 6,
       "(Feedrate = 200       mm/min )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    params::Job texts = WorkedExampleTexts();
    c.edit(texts);
    const Program p = GenerateProgram(texts, WorkedExamplePicture());
    ASSERT_EQ(p.result.outcome, toolpath::Outcome::Saved);
    ASSERT_EQ(p.lines.size(), 41u);  // no text made a line of its own
    TextLines expected = example;
    expected[c.line - 4] = c.text;
    EXPECT_EQ(TextLines(p.lines.begin() + 3, p.lines.begin() + 8), expected);
    // The numbers still come from the texts as typed, which each case chose
    // to read as the example's 3, 30, 200, 0 0 and 1.
    EXPECT_EQ(p.lines[11], "(Step Per Pixel = 0.5000 mm )");
    EXPECT_EQ(p.lines[12], "(Lowest point machined is with black pixels at Z-1.3585 mm )");
    EXPECT_EQ(p.lines[20], "G0 X1.5000 Y2.5000");
    EXPECT_EQ(p.lines[21], "F200.00");
    EXPECT_EQ(p.lines[23], "G0 Z1.0000");
  }
}

TEST(GenerationRun, UnreadableFieldsTakeTheRunsDefaults) {
  // Dimension 100, tool 0, corner 0 0, work Z 0, clearance 1, feed 200,
  // angle 30, tool end 0.2. Two pixels wide: step 50, top-row Y 50, full
  // plunge (56.4 - 0.2) / tan 15 = 209.741255.
  params::Job texts;
  for (std::string* field :
       {&texts.toolDiameter, &texts.feedrate, &texts.pictureX, &texts.pictureY, &texts.workZ,
        &texts.clearance, &texts.dimension, &texts.vAngle, &texts.toolEndDiameter}) {
    *field = "?";
  }
  const Program p = GenerateProgram(texts, Picture({{kBlack, kWhite}}));
  ASSERT_EQ(p.result.outcome, toolpath::Outcome::Saved);
  ASSERT_EQ(p.lines.size(), 32u);
  const std::pair<std::size_t, const char*> expected[] = {
      {3, "(Z at top of Work = 0)"},
      {10, "(Picture Size scanned by cutter= 100.0000W, 50.0000H mm )"},
      {13, "(Lowest point machined is with black pixels at Z-209.7413 mm )"},
      {19, "G0 Z3.0000"},
      {21, "G0 X0.0000 Y50.0000"},
      {22, "F200.00"},
      {24, "G0 Z1.0000"},
      {25, "G0 X0.0000 Y50.0000"},
      {26, "G1 Z-209.7413"},
  };
  for (const auto& [line, text] : expected) EXPECT_EQ(p.lines[line - 1], text) << "line " << line;
}

TEST(GenerationRun, InchesChangeOnlyTheUnitWords) {
  params::Job texts = WorkedExampleTexts();
  const Program mm = GenerateProgram(texts, WorkedExamplePicture());
  texts.inches = true;
  const Program in = GenerateProgram(texts, WorkedExamplePicture());
  ASSERT_EQ(mm.lines.size(), 41u);
  ASSERT_EQ(in.lines.size(), 41u);
  std::set<std::size_t> changed;
  for (std::size_t i = 0; i < mm.lines.size(); ++i) {
    if (mm.lines[i] != in.lines[i]) changed.insert(i + 1);
  }
  EXPECT_EQ(changed, (std::set<std::size_t>{4, 6, 7, 8, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(
      TextLines(in.lines.begin() + 3, in.lines.begin() + 15),
      (TextLines{"(Cutter Diameter = 3 in )", "(Cutter Vee Angle = 30 degrees )",
                 "(Feedrate = 200 in/min )", "(Picture Bottom Left Corner = X0 Y0 in )",
                 "(Tool Clearance above work for White areas is 1 in )",
                 "(Picture Size = 3W, 2H Pixels)",
                 "(Picture Size scanned by cutter= 1.5000W, 1.0000H in )",
                 "(Picture Size o/a inc. cutter \xD8= 4.5000W, 4.0000H in )",
                 "(Step Per Pixel = 0.5000 in )",
                 "(Lowest point machined is with black pixels at Z-1.3585 in )",
                 "(XY Plane, Inch, Absolute distance mode, in/min feedrate)", "G17 G20 G90 G94"}));
}

}  // namespace

TEST(GenerationRun, ProgramLargerThanTheWriteBufferArrivesWhole) {
  // A 400 x 400 checkerboard, black where x + y is even: 80000 blocks, about
  // 3.5 MB. Step (403 - 3) / 400 = 1, X origin 1.5, top-row Y 401.5; black
  // goes to -(1.128 - 0.2) / tan 15 = -3.4633.
  picture::Raster board(400, 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) board.setPixel(x, y, (x + y) % 2 == 0 ? kBlack : kWhite);
  }
  params::Job texts = WorkedExampleTexts();
  texts.dimension = "403";
  const Program p = GenerateProgram(texts, board);
  ASSERT_EQ(p.result.outcome, toolpath::Outcome::Saved);
  EXPECT_EQ(p.result.lineCount, 240029);
  ASSERT_EQ(p.lines.size(), 240029u);
  const TextLines blocks = p.blocks();
  // First block: (0, 0). Last block: row 399 runs right to left, ending at (1, 399).
  EXPECT_EQ(TextLines(blocks.begin(), blocks.begin() + 3),
            (TextLines{"G0 X1.5000 Y401.5000", "G1 Z-3.4633", "G0 Z1.0000"}));
  EXPECT_EQ(TextLines(blocks.end() - 3, blocks.end()),
            (TextLines{"G0 X2.5000 Y2.5000", "G1 Z-3.4633", "G0 Z1.0000"}));
  EXPECT_EQ(p.lines.back(), "M30");
}

TEST(GenerationRun, AProgramOfGigabytesIsStatedBeforeAnythingIsWritten) {
  // 6500 x 6500 black dots but one, each block about 51 bytes: over 2 GB.
  // Declined, the run writes nothing at all.
  picture::Raster black = picture::Raster::Unfilled(6500, 6500);
  std::fill(black.data(), black.data() + black.stride() * 6500, std::uint8_t{0});
  black.setPixel(0, 0, kWhite);
  params::Job texts = WorkedExampleTexts();
  texts.dimension = "9753";  // step 1.5, positions below 10000
  const std::optional<toolpath::Plan> plan = toolpath::PlanRun(texts, black);
  ASSERT_TRUE(plan);
  ASSERT_GE(plan->byteCount, toolpath::kLargeProgramBytes);

  ScratchFolder folder;
  texts.outputName = folder / "out.nc";
  RecordingObserver observer;
  const toolpath::RunResult result = toolpath::Generate(texts, black, observer);
  EXPECT_EQ(result.outcome, toolpath::Outcome::Declined);
  EXPECT_EQ(observer.largeSizes, std::vector<std::int64_t>{plan->byteCount});
  EXPECT_EQ(observer.statuses,
            (std::vector<std::string>{"Checking image brightness values", "Writing toolpath"}));
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(GenerationRun, ProgramSizeIsSaidInDecimalGigabytes) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {2'000'000'000, "2.00 GB (2000000000 bytes)"},
      {7'012'345'678, "7.01 GB (7012345678 bytes)"},
      {123'456'789'012, "123.46 GB (123456789012 bytes)"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(toolpath::ProgramSizeText(bytes), text);
}

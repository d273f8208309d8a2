// The machining time against sums worked by hand from the model in
// toolpath/estimate.h, on the worked example, and the model's parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "params/machine.h"
#include "params/number_text.h"
#include "params/options.h"
#include "tests/toolpath/test_support.h"
#include "toolpath/coverage.h"
#include "toolpath/estimate.h"
#include "toolpath/figures.h"
#include "toolpath/motion.h"

namespace {

using namespace testing_support;

TEST(Estimate, OneMoveFromRestToRest) {
  struct Case {
    double length;
    double ratePerMinute;
    double acceleration;
    double seconds;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case c : {
           Case{0, 3000, 200, 0},                          // no move, no time
           Case{12.5, 3000, 200, 12.5 / 50 + 50.0 / 200},  // just reaches 50 mm/s
           Case{100, 3000, 200, 2 + 0.25},                 // cruises
           Case{1, 3000, 200, 2 * std::sqrt(1 / 200.0)},   // never reaches its rate
           Case{2, 1000, 100, 2 * std::sqrt(0.02)},
           Case{1, 0, 100, inf},  // a machine that cannot move
           Case{1, 3000, 0, inf},
       }) {
    EXPECT_DOUBLE_EQ(toolpath::MoveSeconds(c.length, c.ratePerMinute, c.acceleration), c.seconds)
        << c.length << " at " << c.ratePerMinute;
  }
}

// The worked example (tests/golden/worked_example/expected.nc) on the default
// machine: rapid XY 50 mm/s at 200 mm/s^2 (full rate from 12.5 mm), rapid Z
// 16.667 mm/s at 100 mm/s^2 (from 2.778 mm), feed 3.333 mm/s at 100 mm/s^2
// (from 0.111 mm). With a junction deviation of 0 every corner stops, so
// each line of the program runs from rest to rest, but for two pairs that go
// straight on: the header's rapid down to the clearance and the first plunge
// (the rapid brakes only to the feed, and the plunge starts at it), and the
// last rapid up to the clearance and the trailer's up to the retract height
// (one rapid of 4.0175 mm).
double Move(double length, double rate, double acceleration) {
  const double v = rate / 60;
  if (length == 0) return 0;
  return length >= v * v / acceleration ? length / v + v / acceleration
                                        : 2 * std::sqrt(length / acceleration);
}

// A rapid of `rapidLength` too short to reach its rate, straight into a feed
// of `feedLength` at `feed` (per minute), both at `acceleration`.
double RapidIntoFeed(double rapidLength, double feedLength, double feed, double acceleration) {
  const double v = feed / 60;
  const double peak = std::sqrt(acceleration * rapidLength + v * v / 2);
  return (2 * peak - v) / acceleration + v / acceleration +
         (feedLength - v * v / (2 * acceleration)) / v;
}

TEST(Estimate, WorkedExampleIsTheHandWorkedSum) {
  const double restToRest =
      // Header: retract and start position are where the tool starts;
      // G0 Z1.0000 from Z3.
      2 * std::sqrt(2 / 100.0) +
      // G0 X1.5 Y2.5 (there already); G1 Z-1.3585 (2.3585 at the feed); G0 Z1.
      0 + (2.3585 / (200 / 60.0) + (200 / 60.0) / 100) + 2 * std::sqrt(2.3585 / 100) +
      // G0 X2.5 Y2.5 (1 mm); G1 Z-0.6766; G0 Z1.
      2 * std::sqrt(1 / 200.0) + (1.6766 / (200 / 60.0) + (200 / 60.0) / 100) +
      2 * std::sqrt(1.6766 / 100) +
      // Second row right to left. G0 X2.5 Y2.0 (0.5 mm); G1 Z-1.3585; G0 Z1.
      2 * std::sqrt(0.5 / 200) + (2.3585 / (200 / 60.0) + (200 / 60.0) / 100) +
      2 * std::sqrt(2.3585 / 100) +
      // G0 X1.5 Y2.0 (1 mm); G1 Z-1.0175; G0 Z1.
      2 * std::sqrt(1 / 200.0) + (2.0175 / (200 / 60.0) + (200 / 60.0) / 100) +
      2 * std::sqrt(2.0175 / 100) +
      // Trailer: G0 Z3 (2 mm); G0 X1.5 Y2.5 (0.5 mm).
      2 * std::sqrt(2 / 100.0) + 2 * std::sqrt(0.5 / 200);
  EXPECT_NEAR(restToRest, 4.8625324, 1e-6);  // as worked on paper
  const double sum = restToRest - 2 * std::sqrt(2 / 100.0) -
                     (2.3585 / (200 / 60.0) + (200 / 60.0) / 100) +
                     RapidIntoFeed(2, 2.3585, 200, 100) - 2 * std::sqrt(2.0175 / 100) -
                     2 * std::sqrt(2 / 100.0) + Move(4.0175, 1000, 100);

  const auto plan = toolpath::PlanRun(WorkedExampleTexts(), WorkedExamplePicture());
  ASSERT_TRUE(plan);
  params::Machine exact;
  exact.junctionDeviation = 0;
  const auto seconds = toolpath::EstimateSeconds(*plan, WorkedExamplePicture(), exact);
  ASSERT_TRUE(seconds);
  EXPECT_NEAR(*seconds, sum, 1e-12);

  // Twice the rates and accelerations: every move that reaches its rate is
  // quicker by half, every other one by 1/sqrt(2).
  const params::Machine fast{6000, 2000, 400, 200, 0};
  double fastSum = RapidIntoFeed(2, 2.3585, 200, 200);
  for (const auto& [length, rate, accel] :
       std::initializer_list<std::tuple<double, double, double>>{{2.3585, 2000, 200},
                                                                 {1, 6000, 400},
                                                                 {1.6766, 200, 200},
                                                                 {1.6766, 2000, 200},
                                                                 {0.5, 6000, 400},
                                                                 {2.3585, 200, 200},
                                                                 {2.3585, 2000, 200},
                                                                 {1, 6000, 400},
                                                                 {2.0175, 200, 200},
                                                                 {4.0175, 2000, 200},
                                                                 {0.5, 6000, 400}}) {
    fastSum += Move(length, rate, accel);
  }
  EXPECT_NEAR(*toolpath::EstimateSeconds(*plan, WorkedExamplePicture(), fast), fastSum, 1e-12);

  // The default junction deviation carries speed through every corner
  // between an XY rapid and a Z move: less time, as a controller takes.
  EXPECT_LT(*toolpath::EstimateSeconds(*plan, WorkedExamplePicture(), {}), sum);
}

// Coordinates are taken as the program writes them: a corner of 0.00004 is
// written 0.0000, and the estimate does not move the tool for it.
TEST(Estimate, UsesTheCoordinatesAsWritten) {
  params::Job texts = WorkedExampleTexts();
  texts.pictureX = "0.00004";
  const auto plan = toolpath::PlanRun(texts, WorkedExamplePicture());
  const auto base = toolpath::PlanRun(WorkedExampleTexts(), WorkedExamplePicture());
  EXPECT_EQ(*toolpath::EstimateSeconds(*plan, WorkedExamplePicture(), {}),
            *toolpath::EstimateSeconds(*base, WorkedExamplePicture(), {}));
}

// The moves of a program file, given to the planner line by line: G0 and G1
// with the words they carry, F, G4 P, and M3, M5, M30 as the controller's
// waits. The tool starts at the first X Y at the first Z, as the estimate's.
double ReplaySeconds(const std::string& program, const params::Machine& machine) {
  std::vector<std::string> lines = Lines(program);
  double at[3] = {0, 0, 0};
  bool placed[3] = {false, false, false};
  auto word = [](const std::string& line, char letter, double& value) {
    const std::size_t i = line.find(std::string(" ") + letter);
    if (i == std::string::npos) return false;
    value = std::stod(line.substr(i + 2));
    return true;
  };
  for (const std::string& line : lines) {
    if (!line.starts_with("G0 ")) continue;
    for (int axis = 0; axis < 3; ++axis) {
      if (!placed[axis] && word(line, "XYZ"[axis], at[axis])) placed[axis] = true;
    }
  }
  toolpath::MotionTimer timer(machine, at[0], at[1], at[2]);
  double feed = 0;
  for (const std::string& line : lines) {
    if (line.starts_with("F")) feed = std::stod(line.substr(1));
    if (line == "M3" || line == "M5" || line == "M30") timer.Stop();
    if (line.starts_with("G4 P")) timer.Dwell(std::stod(line.substr(4)));
    if (!line.starts_with("G0 ") && !line.starts_with("G1 ")) continue;
    for (int axis = 0; axis < 3; ++axis) (void)word(line, "XYZ"[axis], at[axis]);
    if (line.starts_with("G0 ")) {
      timer.Rapid(at[0], at[1], at[2]);
    } else {
      timer.Feed(at[0], at[1], at[2], feed);
    }
  }
  return timer.Seconds();
}

// The estimate plans the very moves the program makes, the controller
// options' too (the approach's rapid, the spindle's waits): the same time as
// the program's own lines given to the planner, for each golden program.
TEST(Estimate, FollowsTheProgramsOwnMoves) {
  struct Case {
    const char* golden;
    bool spindle;
    int rpm;
    double dwell;
    const char* approach;
    params::DepthLawKind law = params::DepthLawKind::Classic;
    params::Pattern pattern = params::Pattern::Dots;
  };
  for (const Case& c :
       {Case{"worked_example", false, 18000, 3, ""},
        Case{"worked_example_spindle", true, 18000, 3, ""},
        Case{"worked_example_approach", false, 18000, 3, "0.2"},
        Case{"worked_example_spindle_approach", true, 24000, 0.5, "0.25"},
        Case{"worked_example_true_tone", false, 18000, 3, "", params::DepthLawKind::TrueTone}}) {
    params::Job texts = WorkedExampleTexts();
    texts.options.spindle = c.spindle;
    texts.options.spindleRpm = c.rpm;
    texts.options.dwell = c.dwell;
    texts.options.approach = c.approach;
    texts.options.depthLaw = c.law;
    texts.options.pattern = c.pattern;
    const auto plan = toolpath::PlanRun(texts, WorkedExamplePicture());
    ASSERT_TRUE(plan);
    const std::string program =
        ReadBytes(std::string(DOTRELIEF_GOLDEN_DIR) + "/" + c.golden + "/expected.nc");
    for (const double deviation : {0.0, 0.01, 0.5}) {
      params::Machine machine;
      machine.junctionDeviation = deviation;
      EXPECT_NEAR(*toolpath::EstimateSeconds(*plan, WorkedExamplePicture(), machine),
                  ReplaySeconds(program, machine), 1e-12)
          << c.golden << " at " << deviation;
    }
  }
}

// The spindle's wait adds exactly its seconds: the machine is at rest
// before and after it.
TEST(Estimate, TheDwellAddsItsSeconds) {
  params::Job texts = WorkedExampleTexts();
  texts.options.spindle = true;
  texts.options.dwell = 0;
  const auto none = toolpath::PlanRun(texts, WorkedExamplePicture());
  texts.options.dwell = 2.5;
  const auto waits = toolpath::PlanRun(texts, WorkedExamplePicture());
  EXPECT_NEAR(*toolpath::EstimateSeconds(*waits, WorkedExamplePicture(), {}) -
                  *toolpath::EstimateSeconds(*none, WorkedExamplePicture(), {}),
              2.5, 1e-12);
}

// A 64 x 64 ramp, black at the left, 100 mm wide on the default fields and
// machine: the times GRBL 1.1h's own planner and stepper code took for the
// same programs (run on a simulated clock, the machine's figures as here).
TEST(Estimate, WithinTwoPercentOfTheControllerOnARealSizeJob) {
  picture::Raster ramp(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      ramp.setPixel(x, y, Grey(static_cast<std::uint8_t>(std::lround(x * 255.0 / 63))));
    }
  }
  struct Case {
    const char* name;
    const char* approach;
    params::DepthLawKind law;
    bool inches;
    double grblSeconds;
  };
  for (const Case& c : {
           Case{"classic", "", params::DepthLawKind::Classic, false, 6915.5},
           Case{"approach 0.5", "0.5", params::DepthLawKind::Classic, false, 6698.5},
           Case{"true tone", "", params::DepthLawKind::TrueTone, false, 5407.1},
           Case{"inches", "", params::DepthLawKind::Classic, true, 6931.2},
       }) {
    params::Job job;
    job.toolDiameter = c.inches ? "0.125" : "3";
    job.feedrate = c.inches ? "8" : "200";
    job.pictureX = job.pictureY = job.workZ = "0";
    job.clearance = c.inches ? "0.04" : "1";
    job.dimension = c.inches ? "4" : "100";
    job.vAngle = "30";
    job.toolEndDiameter = c.inches ? "0.008" : "0.2";
    job.inches = c.inches;
    job.options = params::DefaultOptions(c.inches);
    job.options.approach = c.approach;
    job.options.depthLaw = c.law;
    const auto plan = toolpath::PlanRun(job, ramp);
    ASSERT_TRUE(plan);
    const params::Machine machine = *params::MachineFromJob(job);
    const double seconds = *toolpath::EstimateSeconds(*plan, ramp, machine);
    std::printf("ramp64 %s: estimate %.1f s, GRBL %.1f s, GRBL / estimate %.4f\n", c.name, seconds,
                c.grblSeconds, c.grblSeconds / seconds);
    EXPECT_NEAR(seconds / c.grblSeconds, 1, 0.02) << c.name;
  }
}

// A large program is planned in pieces split at the bottoms of its plunges,
// where the machine stops anyway: the time is the one-piece time but for the
// order of the sums. With a rapid approach, the spindle's dwell, both laws,
// and pieces that start and end anywhere in a row.
TEST(Estimate, PiecesSplitAtThePlungesAddUpToTheWhole) {
  picture::Raster photo(97, 61);
  for (int y = 0; y < photo.height(); ++y) {
    for (int x = 0; x < photo.width(); ++x) {
      const double v = 128 + 90 * std::sin(x / 9.0) * std::cos(y / 7.0) + 30 * std::sin(x * y);
      photo.setPixel(x, y, Grey(static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0))));
    }
  }
  struct Case {
    const char* name;
    const char* approach;
    bool spindle;
    params::DepthLawKind law;
  };
  for (const Case& c : {
           Case{"classic", "", false, params::DepthLawKind::Classic},
           Case{"approach and spindle", "0.5", true, params::DepthLawKind::Classic},
           Case{"true tone", "", false, params::DepthLawKind::TrueTone},
       }) {
    SCOPED_TRACE(c.name);
    params::Job texts = WorkedExampleTexts();
    texts.dimension = "60";
    texts.options.approach = c.approach;
    texts.options.spindle = c.spindle;
    texts.options.depthLaw = c.law;
    const auto plan = toolpath::PlanRun(texts, photo);
    ASSERT_TRUE(plan);
    const double whole = *toolpath::EstimateSecondsInPieces(*plan, photo, {}, 1);
    for (const int pieces : {2, 3, 7, 64}) {
      const double split = *toolpath::EstimateSecondsInPieces(*plan, photo, {}, pieces);
      EXPECT_NEAR(split / whole, 1, 1e-12) << pieces << " pieces";
    }
  }
}

TEST(Estimate, CancelStopsIt) {
  const std::atomic<bool> cancel{true};
  const auto plan = toolpath::PlanRun(WorkedExampleTexts(), WorkedExamplePicture());
  EXPECT_FALSE(toolpath::EstimateSeconds(*plan, WorkedExamplePicture(), {}, &cancel));
}

TEST(Figures, DurationText) {
  struct Case {
    double seconds;
    const char* text;
  };
  for (const Case c :
       {Case{0, "0:00:00"}, Case{4.86, "0:00:05"}, Case{59.5, "0:01:00"}, Case{3599.4, "0:59:59"},
        Case{3600, "1:00:00"}, Case{36061, "10:01:01"}, Case{400 * 3600.0, "400:00:00"},
        Case{std::numeric_limits<double>::infinity(), "unknown"},
        // Finite, but past every whole second a double holds: a rate of 1e-300.
        Case{1e300, "unknown"}, Case{0x1p63, "unknown"}, Case{0x1p53, "unknown"},
        Case{0x1p53 - 1, "2501999792983:36:31"},
        Case{std::numeric_limits<double>::quiet_NaN(), "unknown"}}) {
    EXPECT_EQ(toolpath::DurationText(c.seconds), c.text) << c.seconds;
  }
}

// A time that cannot be stated is "unknown" on its line, with no seconds
// beside it.
TEST(Figures, TimeLineOfATimeThatCannotBeStated) {
  struct Case {
    double seconds;
    const char* line;
  };
  for (const Case c :
       {Case{4.86, "Estimated time: 0:00:05 (4.9 s)"},
        Case{std::numeric_limits<double>::infinity(), "Estimated time: unknown"},
        Case{1e300, "Estimated time: unknown"}, Case{-1, "Estimated time: unknown"}}) {
    toolpath::Figures figures;
    figures.seconds = c.seconds;
    EXPECT_EQ(toolpath::FigureLines(figures).back(), c.line) << c.seconds;
  }
}

// The worked example's figures, as the command line prints them.
TEST(Figures, WorkedExampleLines) {
  const auto plan = toolpath::PlanRun(WorkedExampleTexts(), WorkedExamplePicture());
  const auto figures = toolpath::ComputeFigures(*plan, WorkedExamplePicture(), {});
  ASSERT_TRUE(figures);
  const std::vector<std::string> lines = toolpath::FigureLines(*figures);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "Plunges: 4");
  EXPECT_EQ(lines[1], "Lines: 41");
  EXPECT_EQ(
      lines[2],
      "Bytes: " +
          std::to_string(
              ReadBytes(std::string(DOTRELIEF_GOLDEN_DIR) + "/worked_example/expected.nc").size()));
  EXPECT_EQ(lines[3], "Lowest Z: -1.3585 mm");
  EXPECT_EQ(lines[4], "Finished size: 4.5000 x 4.0000 mm");
  EXPECT_EQ(lines[5], "Step: 0.5000 mm");
  EXPECT_EQ(lines[6], "Tone error: 0.307");
  EXPECT_EQ(lines[7], "Dot error: 0.290");
  EXPECT_EQ(lines[8], "Estimated time: 0:00:04 (4.5 s)");
}

// A grey ramp 256 x 8, 0 to 255 across: the tone error is reported, and the
// true-tone law, made to reproduce the greys, comes far closer than the
// classic one.
TEST(Figures, ToneErrorOfAGreyRamp) {
  picture::Raster ramp(256, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 256; ++x) ramp.setPixel(x, y, Grey(static_cast<std::uint8_t>(x)));
  }
  params::Job texts = WorkedExampleTexts();
  texts.dimension = "100";
  const auto classic = toolpath::PlanRun(texts, ramp);
  texts.options.depthLaw = params::DepthLawKind::TrueTone;
  const auto trueTone = toolpath::PlanRun(texts, ramp);
  const double classicError = *toolpath::ToneError(*classic, ramp);
  const double trueToneError = *toolpath::ToneError(*trueTone, ramp);
  std::printf("Tone error of the 256 x 8 ramp: classic %.3f, true tone %.3f\n", classicError,
              trueToneError);
  EXPECT_GT(classicError, 0.05);
  EXPECT_LT(classicError, 1);
  EXPECT_LT(trueToneError, 0.05);
  EXPECT_GT(classicError, 5 * trueToneError);
  const auto figures = toolpath::ComputeFigures(*trueTone, ramp, {});
  EXPECT_EQ(toolpath::FigureLines(*figures)[6],
            "Tone error: " + params::FormatFixed(trueToneError, 3));
}

}  // namespace

// Every golden program as real controllers would take it: only the words
// GRBL 1.1 knows, in lines it can hold, and accepted whole by LinuxCNC's
// stand-alone interpreter (rs274 -g, Debian package linuxcnc-uspace), whose
// canonical commands then show the spindle and the approach doing what the
// options promise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/toolpath/test_support.h"
#include "toolpath/generate.h"

namespace {

using namespace testing_support;

// The golden programs: every folder of tests/golden that has one.
std::vector<std::string> GoldenNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(DOTRELIEF_GOLDEN_DIR)) {
    if (fs::exists(entry.path() / "expected.nc")) names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What a golden program's job asked of the controller; a folder not named
// here asked for neither option.
struct ControllerOptions {
  bool spindle = false;
  double dwell = 0;
  std::optional<double> approachZ;
};

const std::map<std::string, ControllerOptions>& OptionsOfGoldens() {
  static const std::map<std::string, ControllerOptions> options{
      {"worked_example_spindle", {true, 3, std::nullopt}},
      {"worked_example_approach", {false, 0, 0.2}},
      {"worked_example_spindle_approach", {true, 0.5, 0.25}},
  };
  return options;
}

ControllerOptions OptionsOf(const std::string& name) {
  const auto it = OptionsOfGoldens().find(name);
  return it == OptionsOfGoldens().end() ? ControllerOptions{} : it->second;
}

TEST(ControllerCheck, EveryGoldenProgramIsNamedAndTheOptionsHaveTheirs) {
  const std::vector<std::string> names = GoldenNames();
  EXPECT_TRUE(std::find(names.begin(), names.end(), "worked_example") != names.end());
  for (const auto& [name, options] : OptionsOfGoldens()) {
    EXPECT_TRUE(std::find(names.begin(), names.end(), name) != names.end()) << name;
  }
}

// A word as GRBL 1.1 reads it: one letter of its set, then a plain decimal
// number (an optional minus sign, digits, at most one point; no exponent).
bool PlainNumber(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  bool digit = false;
  bool point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

// Only the words GRBL 1.1 knows, each a letter and a plain number, in lines
// of at most 80 characters.
void ExpectGrblWordsInShortLines(const std::vector<std::string>& lines) {
  static const std::set<std::string> kCodes{"G0",  "G1",  "G4", "G17", "G20", "G21",
                                            "G90", "G94", "M3", "M5",  "M30"};
  static const std::string kValueLetters = "FSTXYZP";
  ASSERT_FALSE(lines.empty());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + line);
    EXPECT_LE(line.size(), 80u);
    if (!line.empty() && line.front() == '(') {
      // A comment: whole, on its own line, with nothing nested.
      EXPECT_EQ(line.back(), ')');
      EXPECT_EQ(line.find_first_of("()", 1), line.size() - 1);
      continue;
    }
    ASSERT_FALSE(line.empty());
    std::size_t start = 0;
    while (start <= line.size()) {
      const std::size_t end = std::min(line.find(' ', start), line.size());
      const std::string word = line.substr(start, end - start);
      ASSERT_GE(word.size(), 2u) << "a lone letter or a double blank";
      if (word[0] == 'G' || word[0] == 'M') {
        EXPECT_TRUE(kCodes.count(word)) << word;
      } else {
        EXPECT_NE(kValueLetters.find(word[0]), std::string::npos) << word;
        EXPECT_TRUE(PlainNumber(std::string_view(word).substr(1))) << word;
      }
      start = end + 1;
    }
  }
}

TEST(ControllerCheck, GoldenProgramsUseOnlyGrblWordsInShortLines) {
  for (const std::string& name : GoldenNames()) {
    SCOPED_TRACE(name);
    ExpectGrblWordsInShortLines(Lines(ReadBytes(GoldenPath(name))));
  }
}

// LinuxCNC's stand-alone interpreter, where it is installed.
std::optional<std::string> FindRs274() {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  folders += ":/usr/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const fs::path candidate = fs::path(folders.substr(start, end - start)) / "rs274";
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return std::nullopt;
}

// One canonical command of rs274's output: its name and its numbers.
struct Canonical {
  std::string name;
  std::vector<double> args;
};

struct Interpretation {
  int status = -1;
  std::string output;
  std::vector<Canonical> commands;
};

// Runs rs274 in batch mode (-g) on `program`; it needs no tool table for T0.
Interpretation Interpret(const std::string& rs274, const std::string& program,
                         const ScratchFolder& folder) {
  Interpretation result;
  const std::string out = folder / "canonical.txt";
  const std::string command =
      "'" + rs274 + "' -g '" + program + "' < /dev/null > '" + out + "' 2>&1";
  const int status = std::system(command.c_str());
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.output = ReadBytes(out);
  // Lines such as "   37 N..... STRAIGHT_FEED(1.5000, 2.5000, -1.3585, ...)".
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t mark = line.find("N..... ");
    if (mark == std::string::npos) continue;
    const std::string call = line.substr(mark + 7);
    Canonical c;
    c.name = call.substr(0, call.find('('));
    if (c.name == "STRAIGHT_TRAVERSE" || c.name == "STRAIGHT_FEED" || c.name == "DWELL") {
      std::istringstream numbers(call.substr(call.find('(') + 1));
      double v;
      while (numbers >> v) {
        c.args.push_back(v);
        numbers.ignore(2);
      }
    }
    result.commands.push_back(std::move(c));
  }
  return result;
}

std::ptrdiff_t FirstOf(const std::vector<Canonical>& commands, const std::string& name) {
  const auto it = std::find_if(commands.begin(), commands.end(),
                               [&](const Canonical& c) { return c.name == name; });
  return it == commands.end() ? -1 : it - commands.begin();
}

std::ptrdiff_t LastOf(const std::vector<Canonical>& commands, const std::string& name) {
  const auto it = std::find_if(commands.rbegin(), commands.rend(),
                               [&](const Canonical& c) { return c.name == name; });
  return it == commands.rend() ? -1 : commands.rend() - it - 1;
}

// The moves, without the approach rapids (a rapid straight down to
// `approachZ` right before a feed).
std::vector<Canonical> MovesWithoutApproach(const std::vector<Canonical>& commands,
                                            std::optional<double> approachZ) {
  std::vector<Canonical> moves;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const Canonical& c = commands[i];
    if (c.name != "STRAIGHT_TRAVERSE" && c.name != "STRAIGHT_FEED") continue;
    const bool approach = approachZ && c.name == "STRAIGHT_TRAVERSE" && i + 1 < commands.size() &&
                          commands[i + 1].name == "STRAIGHT_FEED" && c.args.at(2) == *approachZ;
    if (!approach) moves.push_back(c);
  }
  return moves;
}

TEST(ControllerCheck, LinuxCncRunsEveryGoldenProgramAsItsOptionsSay) {
  const std::optional<std::string> rs274 = FindRs274();
  if (!rs274) {
    GTEST_SKIP() << "rs274 (LinuxCNC's stand-alone G-code interpreter) is not installed: "
                    "scripts/install-deps --tests installs it (Debian package linuxcnc-uspace)";
  }
  ScratchFolder folder;
  const Interpretation plain = Interpret(*rs274, GoldenPath("worked_example"), folder);
  for (const std::string& name : GoldenNames()) {
    SCOPED_TRACE(name);
    const Interpretation run = Interpret(*rs274, GoldenPath(name), folder);
    // rs274 -g stops at the first block it refuses, with status 1.
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<Canonical>& c = run.commands;
    ASSERT_FALSE(c.empty()) << run.output;
    const std::ptrdiff_t end = FirstOf(c, "PROGRAM_END");
    ASSERT_GE(end, 0) << run.output;
    const std::ptrdiff_t firstFeed = FirstOf(c, "STRAIGHT_FEED");
    const std::ptrdiff_t lastFeed = LastOf(c, "STRAIGHT_FEED");
    ASSERT_GE(firstFeed, 0);

    const ControllerOptions options = OptionsOf(name);
    const std::ptrdiff_t start = FirstOf(c, "START_SPINDLE_CLOCKWISE");
    if (options.spindle) {
      // Started, and waited for, before the first plunge; stopped by M5
      // after the last one, before M30 ends the program (which stops the
      // spindle itself too).
      ASSERT_GE(start, 0) << run.output;
      EXPECT_LT(start, firstFeed);
      const std::ptrdiff_t dwell = FirstOf(c, "DWELL");
      if (options.dwell > 0) {
        ASSERT_GT(dwell, start);
        EXPECT_LT(dwell, firstFeed);
        EXPECT_DOUBLE_EQ(c[static_cast<std::size_t>(dwell)].args.at(0), options.dwell);
      } else {
        EXPECT_EQ(dwell, -1);
      }
      const std::ptrdiff_t stop = FirstOf(c, "STOP_SPINDLE_TURNING");
      EXPECT_GT(stop, lastFeed);
      EXPECT_LT(stop, end);
      EXPECT_EQ(c[static_cast<std::size_t>(stop) - 1].name, "STRAIGHT_TRAVERSE")
          << "M5 comes right after the last move, not with M30";
    } else {
      EXPECT_EQ(start, -1) << "a program without the option leaves the spindle to the user";
    }

    if (options.approachZ) {
      // Every plunge starts from the approach height, straight above it.
      for (std::size_t i = 0; i < c.size(); ++i) {
        if (c[i].name != "STRAIGHT_FEED") continue;
        ASSERT_GE(i, 1u);
        EXPECT_EQ(c[i - 1].name, "STRAIGHT_TRAVERSE");
        EXPECT_DOUBLE_EQ(c[i - 1].args.at(2), *options.approachZ);
        EXPECT_EQ(c[i - 1].args.at(0), c[i].args.at(0));
        EXPECT_EQ(c[i - 1].args.at(1), c[i].args.at(1));
      }
    }
    // Apart from the approach rapids, the same moves as the worked example:
    // the clearance moves and the plunges are unchanged.
    if (name.rfind("worked_example_", 0) == 0 && name != "worked_example_true_tone" &&
        name != "worked_example_lines") {
      const std::vector<Canonical> moves = MovesWithoutApproach(c, options.approachZ);
      const std::vector<Canonical> expected = MovesWithoutApproach(plain.commands, std::nullopt);
      ASSERT_EQ(moves.size(), expected.size());
      for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].name, expected[i].name) << "move " << i;
        EXPECT_EQ(moves[i].args, expected[i].args) << "move " << i;
      }
    }
  }
}

// Programs of the Lines pattern beyond the golden one: runs of many pixels
// (a grey ramp with white gaps), with the controller options, in inches, far
// from the origin. Each is written by the run, holds only GRBL's words in
// short lines, and LinuxCNC takes it whole, its grooves feeding at the feed.
TEST(ControllerCheck, LinesProgramsRunOnBothControllers) {
  picture::Raster ramp(40, 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool gap = x == 13 || x == 26;
      ramp.setPixel(x, y, gap ? kWhite : Grey(static_cast<std::uint8_t>(x * 4)));
    }
  }
  struct Case {
    const char* name;
    bool spindle;
    const char* approach;
    bool inches;
    const char* x;
  };
  const std::optional<std::string> rs274 = FindRs274();
  for (const Case& c :
       {Case{"plain", false, "", false, "0"}, Case{"spindle and approach", true, "0.3", false, "0"},
        Case{"inches", false, "", true, "0"},
        Case{"far from the origin", false, "", false, "-98765.4321"}}) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    params::Job job = WorkedExampleTexts();
    job.dimension = "30";
    job.inches = c.inches;
    job.pictureX = c.x;
    job.options.pattern = params::Pattern::Lines;
    job.options.spindle = c.spindle;
    job.options.dwell = 1;
    job.options.approach = c.approach;
    job.outputName = folder / "lines.nc";
    RecordingObserver observer;
    ASSERT_EQ(toolpath::Generate(job, ramp, observer).outcome, toolpath::Outcome::Saved);
    ExpectGrblWordsInShortLines(Lines(ReadBytes(job.outputName)));
    if (!rs274) continue;
    const Interpretation run = Interpret(*rs274, job.outputName, folder);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_GE(FirstOf(run.commands, "PROGRAM_END"), 0) << run.output;
    // Three runs a row, each a plunge, a feed per pixel and one to its end.
    std::size_t feeds = 0;
    for (const Canonical& command : run.commands) feeds += command.name == "STRAIGHT_FEED";
    EXPECT_EQ(feeds, 6u * (3 * 2 + 40 - 2));
  }
}

}  // namespace

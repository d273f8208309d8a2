// dotrelief-cli end to end: the built program is run with a table of
// arguments; its exit status, stdout, stderr and the files it leaves are
// checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/toolpath/test_support.h"

extern char** environ;

namespace {

using namespace testing_support;

struct Outcome {
  int exitCode = -1;  // -1 after a signal
  std::string out;
  std::string err;
};

// How a program is started, besides its arguments.
struct Launch {
  std::vector<std::string> set;    // NAME=VALUE, replacing NAME in the environment
  std::vector<std::string> unset;  // names taken out of the environment
  bool stdoutReaderGone = false;   // stdout: a pipe whose reading end is closed
  // stdout: this file instead of one in the folder ("/dev/full"); "-" leaves
  // stdout closed.
  std::string stdoutTo = {};
};

// Starts `argv` (argv[0] is the program) with LC_ALL=C, both streams going
// into files of `folder`, every signal at its default disposition whatever
// this test inherited.
pid_t StartProgram(const std::vector<std::string>& argv, const std::string& folder,
                   const Launch& launch = {}) {
  const std::string outPath = folder + "/.stdout";
  const std::string errPath = folder + "/.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeEnds[2] = {-1, -1};
  if (launch.stdoutReaderGone && ::pipe(pipeEnds) == 0) {
    ::close(pipeEnds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  } else if (launch.stdoutTo == "-") {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else if (!launch.stdoutTo.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, launch.stdoutTo.c_str(), O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  auto named = [](std::string_view entry, std::string_view name) {
    return entry.starts_with(name) && entry.size() > name.size() && entry[name.size()] == '=';
  };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("LC_") || entry.starts_with("LANG=")) continue;
    bool dropped = false;
    for (const std::string& name : launch.unset) dropped = dropped || named(entry, name);
    for (const std::string& change : launch.set) {
      dropped = dropped || named(entry, change.substr(0, change.find('=')));
    }
    if (!dropped) env.emplace_back(entry);
  }
  env.emplace_back("LC_ALL=C");
  env.insert(env.end(), launch.set.begin(), launch.set.end());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), envp.data()) != 0) {
    pid = -1;
  }
  if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for the program started by StartProgram (pid -1: one already waited
// for) and collects what it left in `folder`. A program still running after a
// minute, waiting on a FIFO say, is killed and fails the test.
Outcome FinishProgram(pid_t pid, const std::string& folder) {
  Outcome result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int status = 0;
  pid_t ended = 0;
  while (pid > 0 && (ended = ::waitpid(pid, &status, WNOHANG)) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "still running after a minute; killed";
      ::kill(pid, SIGKILL);
      ended = ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (ended == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  const std::string outPath = folder + "/.stdout";
  const std::string errPath = folder + "/.stderr";
  result.out = ReadBytes(outPath);
  result.err = ReadBytes(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return result;
}

Outcome RunProgram(const std::vector<std::string>& argv, const std::string& folder,
                   const Launch& launch = {}) {
  return FinishProgram(StartProgram(argv, folder, launch), folder);
}

// A 24-bit Windows bitmap, its pixels given by `colour(x, y)`, written byte by
// byte.
std::string Bmp24(int width, int height, const std::function<picture::Rgb(int, int)>& colour) {
  const int rowBytes = (3 * width + 3) / 4 * 4;
  const std::uint32_t pixelBytes = static_cast<std::uint32_t>(rowBytes * height);
  std::string bmp;
  bmp.reserve(54 + pixelBytes);
  auto put = [&bmp](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  bmp += "BM";
  put(54 + pixelBytes, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(static_cast<std::uint32_t>(width), 4);
  put(static_cast<std::uint32_t>(height), 4);
  put(1, 2);
  put(24, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  // Rows are stored bottom-up.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const picture::Rgb c = colour(x, y);
      bmp += {static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r)};
    }
    bmp.append(static_cast<std::size_t>(rowBytes - 3 * width), '\0');
  }
  return bmp;
}

// A 24-bit Windows bitmap of one colour.
std::string OneColourBmp(int width, int height, picture::Rgb c) {
  return Bmp24(width, height, [c](int, int) { return c; });
}

// A 24-bit Windows bitmap of random greys, none of them white: a picture
// whose program runs to about 45 bytes per pixel.
std::string NoiseBmp(int width, int height) {
  std::uint32_t state = 12345;
  return Bmp24(width, height, [&state](int, int) {
    state = state * 1664525u + 1013904223u;
    const auto v = static_cast<std::uint8_t>((state >> 24) % 255);
    return picture::Rgb{v, v, v};
  });
}

const char* const kUsage =
    "Usage: dotrelief-cli [OPTIONS] PICTURE OUTPUT\n"
    "Run 'dotrelief-cli --help' for the options.\n";

// The worked example's options; the others stay at their defaults.
const std::vector<std::string> kExampleOptions{"--width",
                                               "4.5",
                                               "--tool-diameter",
                                               "3",
                                               "--v-angle",
                                               "30",
                                               "--tip-diameter",
                                               "0.2",
                                               "--feedrate",
                                               "200",
                                               "--x",
                                               "0",
                                               "--y",
                                               "0",
                                               "--work-z",
                                               "0",
                                               "--clearance",
                                               "1"};

std::vector<std::string> Example(std::vector<std::string> rest) {
  std::vector<std::string> args = kExampleOptions;
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

TEST(CommandLine, ExitCodesMessagesAndFilesLeft) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the scratch folder
    int exitCode;
    std::string out;
    std::string err;
    std::vector<std::string> entries;  // besides picture.bmp, white.bmp, notes.txt
  };
  const std::string saved =
      "Dotrelief = 4.50mm W x 4.00mm H. Step per pixel = 0.50mm.\n"
      "Finished, 41 Lines of G Code saved.\n";
  const Case cases[] = {
      {"no arguments",
       {},
       2,
       "",
       "dotrelief-cli: expected a picture and an output file name\n" + std::string(kUsage),
       {}},
      {"unknown option",
       {"--bogus", "@/picture.bmp", "@/out.nc"},
       2,
       "",
       "dotrelief-cli: unknown option --bogus\n" + std::string(kUsage),
       {}},
      {"option without value",
       {"@/picture.bmp", "@/out.nc", "--feedrate"},
       2,
       "",
       "dotrelief-cli: --feedrate needs a value\n" + std::string(kUsage),
       {}},
      {"width and height",
       {"--width", "9", "--height", "9", "@/picture.bmp", "@/out.nc"},
       2,
       "",
       "dotrelief-cli: give --width or --height, not both\n" + std::string(kUsage),
       {}},
      {"picture missing",
       Example({"@/missing.bmp", "@/out.nc"}),
       1,
       "",
       "Picture did not load\nNo such file or directory\n",
       {}},
      {"picture not a bitmap",
       Example({"@/notes.bmp", "@/out.nc"}),
       1,
       "",
       "Picture did not load\nno \"BM\" signature\n",
       {"notes.bmp"}},
      {"extension without a reader loads nothing",
       Example({"@/notes.txt", "@/out.nc"}),
       1,
       "",
       "Load Image\n",
       {}},
      {"value starting with -: broken rule 3",
       Example({"--v-angle", "--5", "@/picture.bmp", "@/out.nc"}),
       1,
       "",
       "V Tool included angle \"--5\" holds no number: read as 30.\n"
       "Tool Vee angle too small.\n",
       {}},
      {"broken rule 2",
       Example({"--tip-diameter", "3", "@/picture.bmp", "@/out.nc"}),
       1,
       "",
       "Tool End Larger Diameter than Tool Diameter\n",
       {}},
      {"broken rule 7",
       Example({"--max-depth", "1", "@/picture.bmp", "@/out.nc"}),
       1,
       "",
       "Either 'Max depth of Cut' too small or 'Vee Angle' too small for full plunge depth.\n",
       {}},
      {"same names",
       Example({"@/picture.bmp", "@/PICTURE.BMP"}),
       1,
       "",
       "Both file names the same\n\nConversion Aborted.\n",
       {}},
      {"output exists",
       Example({"@/picture.bmp", "@/notes.txt"}),
       1,
       "",
       "An existing converted file will get overwritten.\n\nPlease delete file or change "
       "converted file name\n"
       "Give --overwrite to replace it once the new program is complete.\n",
       {}},
      {"uniform picture",
       Example({"@/white.bmp", "@/out.nc"}),
       1,
       "",
       "Picture is all the same colour - no detail is visible.\n\nMachining aborted\n",
       {}},
      {"output folder missing",
       Example({"@/picture.bmp", "@/none/out.nc"}),
       1,
       "",
       "Cannot create file @/none/out.nc\nNo such file or directory\n",
       {}},
      // Names and other texts from the command line reach the terminal with
      // their control bytes shown, never sent.
      {"control bytes in the output name",
       Example({"@/picture.bmp", "@/none\x1B[2J/out\n.nc"}),
       1,
       "",
       "Cannot create file @/none\\x1B[2J/out\\x0A.nc\nNo such file or directory\n",
       {}},
      {"control bytes in an unknown option",
       {"--bogus\x1B]0;owned\x07", "@/picture.bmp", "@/out.nc"},
       2,
       "",
       "dotrelief-cli: unknown option --bogus\\x1B]0;owned\\x07\n" + std::string(kUsage),
       {}},
      {"control bytes in a --units value",
       {"--units", "\x1B[5m", "@/picture.bmp", "@/out.nc"},
       2,
       "",
       "dotrelief-cli: --units takes mm or inches, not \"\\x1B[5m\"\n" + std::string(kUsage),
       {}},
      {"control bytes in a settings name",
       {"--settings", "@/\x1B[31m.ini", "@/picture.bmp", "@/out.nc"},
       2,
       "",
       "dotrelief-cli: cannot read settings file @/\\x1B[31m.ini\n" + std::string(kUsage),
       {}},
      {"worked example", Example({"@/picture.bmp", "@/out.nc"}), 0, saved, "", {"out.nc"}},
      {"worked example in true tone",
       Example({"--tone", "true", "@/picture.bmp", "@/out.nc"}),
       0,
       saved,
       "",
       {"out.nc"}},
      {"more dots than a picture may have",
       Example({"--dots", "65535", "@/picture.bmp", "@/out.nc"}),
       2,
       "",
       "dotrelief-cli: --dots 65535 makes too many dots for this picture\n" + std::string(kUsage),
       {}},
      {"approach height at the clearance",
       Example({"--approach", "1", "@/picture.bmp", "@/out.nc"}),
       1,
       "",
       "Approach height must be at least 0 and below the clearance.\n",
       {}},
      {"approach height below the work",
       Example({"--approach", "-0.1", "@/picture.bmp", "@/out.nc"}),
       1,
       "",
       "Approach height must be at least 0 and below the clearance.\n",
       {}},
      {"approach height not a length",
       Example({"--approach", "1e-1", "@/picture.bmp", "@/out.nc"}),
       2,
       "",
       "dotrelief-cli: --approach takes a length or off, not \"1e-1\"\n" + std::string(kUsage),
       {}},
      {"spindle speed out of range",
       Example({"--spindle", "200000", "@/picture.bmp", "@/out.nc"}),
       2,
       "",
       "dotrelief-cli: --spindle takes a whole number of rpm from 1 to 100000 or off, not "
       "\"200000\"\n" +
           std::string(kUsage),
       {}},
      {"spindle and approach",
       Example({"--spindle", "24000", "--dwell", "0.5", "--approach", "0.25", "@/picture.bmp",
                "@/out.nc"}),
       0,
       "Dotrelief = 4.50mm W x 4.00mm H. Step per pixel = 0.50mm.\n"
       "Finished, 49 Lines of G Code saved.\n",
       "",
       {"out.nc"}},
      {"--opt=value and negative corner",
       Example({"--x=-12.5", "@/picture.bmp", "@/out.nc"}),
       0,
       saved,
       "",
       {"out.nc"}},
      {"height and inches",
       {"--units", "inches", "--height", "0.2", "--tool-diameter", "0.1", "--tip-diameter", "0.01",
        "--max-depth", "0.2", "--thickness", "0.3", "@/picture.bmp", "@/out.nc"},
       0,
       "Dotrelief = 0.25in W x 0.20in H. Step per pixel = 0.05in.\n"
       "Finished, 41 Lines of G Code saved.\n",
       "",
       {"out.nc"}},
  };
  const std::string picture =
      ReadBytes(std::string(DOTRELIEF_GOLDEN_DIR) + "/worked_example/picture.bmp");
  ASSERT_FALSE(picture.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string dir = folder.path().string();
    WriteBytes(folder / "picture.bmp", picture);
    WriteBytes(folder / "white.bmp", OneColourBmp(2, 2, kWhite));
    WriteBytes(folder / "notes.txt", "keep");
    if (c.name == std::string("picture not a bitmap")) WriteBytes(folder / "notes.bmp", "keep");
    auto expand = [&dir](std::string s) {
      for (std::size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, dir);
      return s;
    };
    std::vector<std::string> argv{DOTRELIEF_CLI};
    for (const std::string& a : c.args) argv.push_back(expand(a));

    const Outcome o = RunProgram(argv, dir);

    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, expand(c.err));
    std::vector<std::string> expected{"notes.txt", "picture.bmp", "white.bmp"};
    expected.insert(expected.end(), c.entries.begin(), c.entries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Entries(), expected);
    EXPECT_EQ(ReadBytes(folder / "notes.txt"), "keep");
  }
}

// The width and height that a PNG file's header gives, or -1 -1.
std::pair<int, int> PngSize(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {-1, -1};
  auto be32 = [&bytes](std::size_t at) {
    int v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v * 256 + static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

// --dry-run, --figures, --preview and the machine figures: what they print,
// what they refuse and the files they leave.
TEST(CommandLine, DryRunFiguresAndPreview) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the scratch folder
    int exitCode;
    std::string out;
    std::string err;
    std::vector<std::string> entries;         // besides picture.bmp, white.bmp, notes.txt, old.png
    std::pair<int, int> previewSize{-1, -1};  // of old.png afterwards; -1 -1: left as it was
  };
  const std::string summary = "Dotrelief = 4.50mm W x 4.00mm H. Step per pixel = 0.50mm.\n";
  const std::string figures =
      "Plunges: 4\n"
      "Lines: 41\n"
      "Bytes: 1072\n"
      "Lowest Z: -1.3585 mm\n"
      "Finished size: 4.5000 x 4.0000 mm\n"
      "Step: 0.5000 mm\n"
      "Tone error: 0.307\n"
      "Dot error: 0.290\n";
  const std::string time = "Estimated time: 0:00:04 (4.5 s)\n";
  const std::string saved = summary + "Finished, 41 Lines of G Code saved.\n";
  auto bad = [](const std::string& problem) {
    return "dotrelief-cli: " + problem + "\n" + std::string(kUsage);
  };
  const Case cases[] = {
      {"dry run without output",
       Example({"--dry-run", "@/picture.bmp"}),
       0,
       summary + figures + time,
       "",
       {}},
      {"dry run leaves an existing output alone",
       Example({"--dry-run", "@/picture.bmp", "@/notes.txt"}),
       0,
       summary + figures + time,
       "",
       {}},
      {"dry run of a picture without detail",
       Example({"--dry-run", "@/white.bmp"}),
       1,
       "",
       "Picture is all the same colour - no detail is visible.\n\nMachining aborted\n",
       {}},
      {"dry run refused by the check",
       {"--dry-run", "@/picture.bmp"},
       1,
       "",
       "Either image too low resolution or machined picture too large.\n",
       {}},
      {"dry run needs a picture",
       {"--dry-run"},
       2,
       "",
       bad("expected a picture and at most an output file name"),
       {}},
      {"figures after a normal run",
       Example({"--figures", "@/picture.bmp", "@/out.nc"}),
       0,
       saved + figures + time,
       "",
       {"out.nc"}},
      {"machine figures as options",
       Example({"--dry-run", "--rapid-xy", "6000", "--rapid-z", "2000", "--accel-xy", "400",
                "--accel-z", "200", "@/picture.bmp"}),
       0,
       summary + figures + "Estimated time: 0:00:04 (3.9 s)\n",
       "",
       {}},
      {"every corner a stop",
       Example({"--dry-run", "--junction-deviation", "0", "@/picture.bmp"}),
       0,
       summary + figures + "Estimated time: 0:00:05 (4.7 s)\n",
       "",
       {}},
      {"junction deviation below zero",
       Example({"--dry-run", "--junction-deviation", "-0.01", "@/picture.bmp"}),
       2,
       "",
       bad("--junction-deviation (JunctionDeviation in the settings) takes a number of 0 or "
           "more, not \"-0.01\""),
       {}},
      {"machine figure not a number",
       Example({"--dry-run", "--accel-z", "fast", "@/picture.bmp"}),
       2,
       "",
       bad("--accel-z (AccelZ in the settings) takes a number above 0, not \"fast\""),
       {}},
      {"machine figure zero, even without figures asked for",
       Example({"--rapid-xy", "0", "@/picture.bmp", "@/out.nc"}),
       2,
       "",
       bad("--rapid-xy (RapidXY in the settings) takes a number above 0, not \"0\""),
       {}},
      {"machine figures from the settings file",
       Example({"--settings", "@/fast.ini", "--dry-run", "@/picture.bmp"}),
       0,
       "Dotrelief = 4.50mm W x 4.00mm H. Step per pixel = 0.50mm.\n" + figures +
           "Estimated time: 0:00:04 (3.9 s)\n",
       "",
       {"fast.ini"}},
      {"bad machine figure in the settings file",
       Example({"--settings", "@/slow.ini", "--dry-run", "@/picture.bmp"}),
       2,
       "",
       bad("--rapid-z (RapidZ in the settings) takes a number above 0, not \"-5\""),
       {"slow.ini"}},
      {"preview replaces a PNG, 4 pixels per dot",
       Example({"--dry-run", "--preview", "@/old.png", "@/picture.bmp"}),
       0,
       summary + figures + time,
       "",
       {},
       {12, 8}},
      {"preview at a scale of its own, after a normal run",
       Example({"--preview", "@/old.png", "--preview-scale", "10", "@/picture.bmp", "@/out.nc"}),
       0,
       saved,
       "",
       {"out.nc"},
       {30, 20}},
      // Every pixel of the worked example doubled, cut at 3 dots across: the
      // figures and the preview are those of the worked example's plan.
      {"figures and preview of the resampled picture, after a normal run",
       Example({"--figures", "--dots", "3", "--preview", "@/old.png", "@/doubled.bmp", "@/out.nc"}),
       0,
       saved + figures + time,
       "",
       {"doubled.bmp", "out.nc"},
       {12, 8}},
      {"preview scale not a number",
       Example({"--preview", "@/old.png", "--preview-scale", "big", "@/picture.bmp", "@/out.nc"}),
       2,
       "",
       bad("--preview-scale takes a number above 0, not \"big\""),
       {}},
      {"preview over the program",
       Example({"--preview", "@/out.nc", "@/picture.bmp", "@/out.nc"}),
       2,
       "",
       bad("--preview must name a file other than the picture and the program"),
       {}},
      {"preview over the picture",
       Example({"--dry-run", "--preview", "@/picture.bmp", "@/picture.bmp"}),
       2,
       "",
       bad("--preview must name a file other than the picture and the program"),
       {}},
      {"preview in a folder that is not there",
       Example({"--dry-run", "--preview", "@/none/p.png", "@/picture.bmp"}),
       1,
       summary + figures + time,
       "Preview not saved\nCannot create file @/none/p.png: No such file or directory\n",
       {}},
  };
  const std::string picture =
      ReadBytes(std::string(DOTRELIEF_GOLDEN_DIR) + "/worked_example/picture.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string dir = folder.path().string();
    WriteBytes(folder / "picture.bmp", picture);
    WriteBytes(folder / "white.bmp", OneColourBmp(2, 2, kWhite));
    WriteBytes(folder / "notes.txt", "keep");
    WriteBytes(folder / "old.png", "old");
    const std::string options = "[Options]\r\nRapidXY=6000\r\nRapidZ=2000\r\nAccelXY=400\r\n";
    if (c.name == std::string("machine figures from the settings file")) {
      WriteBytes(folder / "fast.ini", options + "AccelZ=200\r\n");
    }
    if (c.name == std::string("bad machine figure in the settings file")) {
      WriteBytes(folder / "slow.ini", "[Options]\r\nRapidZ=-5\r\n");
    }
    if (std::string(c.name).starts_with("figures and preview of the resampled picture")) {
      const picture::Raster example = WorkedExamplePicture();
      WriteBytes(folder / "doubled.bmp",
                 Bmp24(6, 4, [&example](int x, int y) { return example.pixel(x / 2, y / 2); }));
    }
    auto expand = [&dir](std::string s) {
      for (std::size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, dir);
      return s;
    };
    std::vector<std::string> argv{DOTRELIEF_CLI};
    for (const std::string& a : c.args) argv.push_back(expand(a));

    const Outcome o = RunProgram(argv, dir);

    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, expand(c.err));
    std::vector<std::string> expected{"notes.txt", "old.png", "picture.bmp", "white.bmp"};
    expected.insert(expected.end(), c.entries.begin(), c.entries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Entries(), expected);
    EXPECT_EQ(ReadBytes(folder / "notes.txt"), "keep");
    if (c.previewSize.first < 0) {
      EXPECT_EQ(ReadBytes(folder / "old.png"), "old");
    } else {
      EXPECT_EQ(PngSize(ReadBytes(folder / "old.png")), c.previewSize);
    }
  }
}

// True tone's shallowest hole, from the option or the settings file: a grey
// too light for a hole of its own gets the minimum mark, here the picture's
// deepest plunge. A 3 x 1 picture of two light greys (darkness 0.15, below
// what a 0.05 mm mark covers at this step) and white.
TEST(CommandLine, MinimumMarkFromTheOptionOrTheSettings) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // before the picture; "@" is the scratch folder
    std::string settings;           // Data.ini's [Options]; "" for no settings file
    int exitCode;
    std::string lowestZ;  // the figure's line; "" when refused
    std::string err;
  };
  const std::string usage = "\n" + std::string(kUsage);
  const Case cases[] = {
      {"the default", {}, "", 0, "Lowest Z: -0.0500 mm", ""},
      {"as an option", {"--minimum-mark", "0.1"}, "", 0, "Lowest Z: -0.1000 mm", ""},
      {"in inches",
       {"--units", "inches", "--minimum-mark", "0.004"},
       "",
       0,
       "Lowest Z: -0.0040 in",
       ""},
      {"from the settings file",
       {"--settings", "@/Data.ini"},
       "MinimumMark=0.1\r\n",
       0,
       "Lowest Z: -0.1000 mm",
       ""},
      {"the option over the settings file",
       {"--settings", "@/Data.ini", "--minimum-mark", "0.08"},
       "MinimumMark=0.1\r\n",
       0,
       "Lowest Z: -0.0800 mm",
       ""},
      {"a settings value not taken",
       {"--settings", "@/Data.ini"},
       "MinimumMark=deep\r\n",
       0,
       "Lowest Z: -0.0500 mm",
       "dotrelief-cli: warning: settings file @/Data.ini: MinimumMark=deep is not a depth from "
       "0.0001 to 1000; the default 0.05 is used instead\n"},
      {"refused",
       {"--minimum-mark", "0"},
       "",
       2,
       "",
       "dotrelief-cli: --minimum-mark takes a depth from 0.0001 to 1000, not \"0\"" + usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string dir = folder.path().string();
    const picture::Rgb grey{217, 217, 216};
    WriteBytes(folder / "picture.bmp",
               Bmp24(3, 1, [grey](int x, int) { return x < 2 ? grey : kWhite; }));
    if (!c.settings.empty()) WriteBytes(folder / "Data.ini", "[Options]\r\n" + c.settings);
    auto expand = [&dir](std::string s) {
      for (std::size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, dir);
      return s;
    };
    std::vector<std::string> argv{DOTRELIEF_CLI};
    for (const std::string& a : Example({"--tone", "true", "--dry-run"})) argv.push_back(a);
    for (const std::string& a : c.args) argv.push_back(expand(a));
    argv.push_back(dir + "/picture.bmp");
    // Inches: the example's lengths in inches, for the same step.
    if (std::string(c.name) == "in inches") {
      for (std::size_t i = 1; i + 1 < argv.size(); ++i) {
        if (argv[i] == "--width") argv[i + 1] = "0.1772";
        if (argv[i] == "--tool-diameter") argv[i + 1] = "0.1181";
        if (argv[i] == "--tip-diameter") argv[i + 1] = "0.0079";
        if (argv[i] == "--clearance") argv[i + 1] = "0.04";
      }
    }

    const Outcome o = RunProgram(argv, dir);

    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_EQ(o.err, expand(c.err));
    if (!c.lowestZ.empty()) {
      EXPECT_NE(o.out.find(c.lowestZ + "\n"), std::string::npos) << o.out;
    }
  }
}

// At its default the minimum mark changes nothing: the program is the one
// made without the option, byte for byte.
TEST(CommandLine, MinimumMarkAtItsDefaultKeepsTheProgram) {
  ScratchFolder folder;
  const std::string picture = std::string(DOTRELIEF_GOLDEN_DIR) + "/worked_example/picture.bmp";
  for (const char* law : {"classic", "true"}) {
    SCOPED_TRACE(law);
    std::vector<std::string> plain{DOTRELIEF_CLI}, marked{DOTRELIEF_CLI};
    for (const std::string& a : Example({"--tone", law, "--overwrite"})) {
      plain.push_back(a);
      marked.push_back(a);
    }
    marked.insert(marked.end(), {"--minimum-mark", "0.05"});
    plain.insert(plain.end(), {picture, folder / "plain.nc"});
    marked.insert(marked.end(), {picture, folder / "marked.nc"});
    ASSERT_EQ(RunProgram(plain, folder.path().string()).exitCode, 0);
    ASSERT_EQ(RunProgram(marked, folder.path().string()).exitCode, 0);
    EXPECT_EQ(ReadBytes(folder / "plain.nc"), ReadBytes(folder / "marked.nc"));
  }
}

// A value of the settings file's [Options] that its option does not take is
// said on stderr with its key and value; the run goes on with the default,
// with the exit status and the output it has without the value.
TEST(CommandLine, SettingsValuesNotTakenAreWarnedOf) {
  struct Case {
    const char* options;  // after "[Options]"
    std::string err;
  };
  const std::string prefix = "dotrelief-cli: warning: settings file @/Data.ini: ";
  const Case cases[] = {
      {"SpindleRPM=abc\r\n",
       prefix + "SpindleRPM=abc is not a whole number from 1 to 100000; the default 18000 is used "
                "instead\n"},
      {"Dwell=61\r\nDots=-1\r\n",
       prefix +
           "Dots=-1 is not a whole number from 0 to 65535, or empty; the default one per pixel "
           "is used instead\n" +
           prefix + "Dwell=61 is not seconds from 0 to 60; the default 3 is used instead\n"},
      {"Approach=abc\r\n",
       prefix + "Approach=abc is not a length, or empty for none; the default off is used "
                "instead\n"},
      {"ToneLaw=7\r\n",
       prefix + "ToneLaw=7 is not 0 (classic) or 1 (true); the default classic is used instead\n"},
      {"SpindleRPM=12000\r\nDwell=2.5\r\n", ""},
  };
  const std::string picture =
      ReadBytes(std::string(DOTRELIEF_GOLDEN_DIR) + "/worked_example/picture.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ScratchFolder folder;
    const std::string dir = folder.path().string();
    WriteBytes(folder / "picture.bmp", picture);
    WriteBytes(folder / "Plain.ini", "[Options]\r\n");
    WriteBytes(folder / "Data.ini", std::string("[Options]\r\n") + c.options);
    auto expand = [&dir](std::string s) {
      for (std::size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, dir);
      return s;
    };
    auto run = [&](const std::string& settings) {
      std::vector<std::string> argv{DOTRELIEF_CLI};
      for (const std::string& a :
           Example({"--settings", "@/" + settings, "--dry-run", "@/picture.bmp"})) {
        argv.push_back(expand(a));
      }
      return RunProgram(argv, dir);
    };
    const Outcome plain = run("Plain.ini");
    const Outcome o = run("Data.ini");
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.exitCode, plain.exitCode);
    EXPECT_EQ(o.out, plain.out);
    EXPECT_EQ(o.err, expand(c.err));
  }
}

// Every kind of picture the tool reads gives its figures and its preview.
TEST(CommandLine, DryRunAndPreviewOnEveryPictureFormat) {
  const std::string fixtures = std::string(DOTRELIEF_GOLDEN_DIR) + "/../fixtures/";
  struct Case {
    const char* name;
    const char* width;  // one the check accepts for the picture's size
  };
  for (const Case c :
       {Case{"bmp/bmpsuite-2.8/g/rgb24.bmp", "100"}, Case{"jpeg/pillow_hopper.jpg", "100"},
        Case{"gif/giflib_porsche.gif", "100"}, Case{"png/pngsuite/basn2c08.png", "20"},
        Case{"emf/pillow_drawing.emf", "1000"}}) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string preview = folder / "face.png";
    const Outcome o = RunProgram({DOTRELIEF_CLI, "--dry-run", "--width", c.width, "--preview",
                                  preview, "--preview-scale", "2", fixtures + c.name},
                                 folder.path().string());
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("\nPlunges: "), std::string::npos);
    EXPECT_NE(o.out.find("\nEstimated time: "), std::string::npos);
    const auto [width, height] = PngSize(ReadBytes(preview));
    EXPECT_GT(width, 1);
    EXPECT_GT(height, 1);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"face.png"});
  }
}

// A photo 120 mm wide at 200 dots across with a 60 degree V cutter: cut as
// grooves at a feed of 1000 mm/min it takes at most a quarter of the time of
// the dots at a plunge feed of 200 (true tone), on the same machine, and its
// tone as seen stays within 0.02 of the picture's.
TEST(CommandLine, LinesCutAPhotoInAQuarterOfTheDotsTime) {
  ScratchFolder folder;
  const std::string photo = std::string(DOTRELIEF_FIXTURES) + "/jpeg/pillow_flower.jpg";
  auto figure = [](const std::string& out, const std::string& name) {
    const std::size_t at = out.find(name + ": ");
    EXPECT_NE(at, std::string::npos) << out;
    return at == std::string::npos ? std::string() : out.substr(at + name.size() + 2);
  };
  auto seconds = [&](const std::string& out) {
    const std::string time = figure(out, "Estimated time");
    return std::stod(time.substr(time.find('(') + 1));
  };
  const std::vector<std::string> job{
      DOTRELIEF_CLI, "--dry-run", "--width",         "120",  "--dots",         "200",
      "--v-angle",   "60",        "--tool-diameter", "6.35", "--tip-diameter", "0.2",
      "--max-depth", "2",         "--thickness",     "5",    "--tone",         "true"};
  std::vector<std::string> dots = job;
  for (const char* a : {"--pattern", "dots", "--feedrate", "200"}) dots.push_back(a);
  dots.push_back(photo);
  std::vector<std::string> lines = job;
  for (const char* a : {"--pattern", "lines", "--feedrate", "1000"}) lines.push_back(a);
  lines.push_back(photo);
  const Outcome d = RunProgram(dots, folder.path().string());
  const Outcome l = RunProgram(lines, folder.path().string());
  ASSERT_EQ(d.exitCode, 0) << d.err;
  ASSERT_EQ(l.exitCode, 0) << l.err;
  const double dotsSeconds = seconds(d.out);
  const double linesSeconds = seconds(l.out);
  const double toneError = std::stod(figure(l.out, "Tone error"));
  std::printf(
      "Flower, 200 dots across: dots %.0f s, lines %.0f s (%.3f of it), "
      "tone error of the lines %.3f\n",
      dotsSeconds, linesSeconds, linesSeconds / dotsSeconds, toneError);
  EXPECT_LE(linesSeconds, dotsSeconds / 4);
  EXPECT_LE(toneError, 0.02);
}

TEST(CommandLine, HelpListsEveryOption) {
  ScratchFolder folder;
  const Outcome o = RunProgram({DOTRELIEF_CLI, "--help"}, folder.path().string());
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(o.out.starts_with("Usage: dotrelief-cli [OPTIONS] PICTURE OUTPUT\n"));
  for (const char* option : {"--tool-diameter TEXT",
                             "--feedrate TEXT",
                             "--x TEXT",
                             "--y TEXT",
                             "--work-z TEXT",
                             "--clearance TEXT",
                             "--width TEXT",
                             "--height TEXT",
                             "--thickness TEXT",
                             "--max-depth TEXT",
                             "--v-angle TEXT",
                             "--tip-diameter TEXT",
                             "--units mm|inches",
                             "--spindle RPM|off",
                             "--dwell SECONDS",
                             "--approach H|off",
                             "--minimum-mark DEPTH",
                             "--invert",
                             "--overwrite",
                             "--help",
                             "--dry-run",
                             "--figures",
                             "--preview FILE.png",
                             "--preview-scale N",
                             "--rapid-xy TEXT",
                             "--rapid-z TEXT",
                             "--accel-xy TEXT",
                             "--accel-z TEXT"}) {
    EXPECT_NE(o.out.find(option), std::string::npos) << option;
  }
}

// The manual page is made from --help and --version, so both must answer on
// stdout with status 0; the version is the project's.
TEST(CommandLine, VersionIsTheProjects) {
  ScratchFolder folder;
  const Outcome o = RunProgram({DOTRELIEF_CLI, "--version"}, folder.path().string());
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, std::string("dotrelief-cli ") + DOTRELIEF_PROJECT_VERSION + "\n");
}

TEST(CommandLine, ReproducesTheWorkedExample) {
  ScratchFolder folder;
  const std::string output = folder / "example.nc";
  std::vector<std::string> argv{DOTRELIEF_CLI};
  for (const std::string& a :
       Example({std::string(DOTRELIEF_GOLDEN_DIR) + "/worked_example/picture.bmp", output})) {
    argv.push_back(a);
  }
  const Outcome o = RunProgram(argv, folder.path().string());
  ASSERT_EQ(o.exitCode, 0) << o.err;
  ExpectMatchesGolden("worked_example", ReadBytes(output), folder.path().string());
}

TEST(CommandLine, ReproducesTheWorkedExampleWithSpindleAndApproach) {
  ScratchFolder folder;
  const std::string output = folder / "example.nc";
  std::vector<std::string> argv{DOTRELIEF_CLI};
  for (const std::string& a :
       Example({"--spindle", "24000", "--dwell", "0.5", "--approach", "0.25",
                std::string(DOTRELIEF_GOLDEN_DIR) + "/worked_example/picture.bmp", output})) {
    argv.push_back(a);
  }
  const Outcome o = RunProgram(argv, folder.path().string());
  ASSERT_EQ(o.exitCode, 0) << o.err;
  ExpectMatchesGolden("worked_example_spindle_approach", ReadBytes(output), folder.path().string());
}

// Each picture adjustment, given as a flag or in the settings file, cuts the
// program that the picture adjusted by hand cuts unadjusted: the plan and
// the writer see only the adjusted picture. The picture is four greys across,
// brightness 90, 300, 450 and 600, two rows alike.
TEST(CommandLine, AdjustmentsCutTheAdjustedPicture) {
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    const char* options;          // the same in [Options]
    std::array<int, 4> adjusted;  // the brightnesses worked by hand
  };
  const Case cases[] = {
      // 153 lighter.
      {"brightness", {"--brightness", "20"}, "Brightness=20", {243, 453, 603, 753}},
      // Twice as far from 382.5, clamped; 217.5 and 517.5 rounded up.
      {"contrast", {"--contrast=50"}, "Contrast=50", {0, 218, 518, 765}},
      // 765 x the square root of brightness / 765.
      {"gamma", {"--gamma", "2"}, "Gamma=2", {262, 479, 587, 677}},
      // 90..600 stretched to 0..765.
      {"normalize", {"--normalize"}, "Normalize=1", {0, 315, 540, 765}},
      // Along the row, the blur 1 4 6 4 1 / 16 (edges repeated) gives 165,
      // 290.625, 436.875 and 543.75; the mask adds the difference again.
      {"sharpen", {"--sharpen", "1"}, "Sharpen=1", {15, 309, 463, 656}},
      {"every one neutral",
       {"--brightness", "0", "--contrast", "-0", "--gamma", "1.00", "--sharpen", "0"},
       "Brightness=0\r\nContrast=0\r\nGamma=1\r\nNormalize=0\r\nSharpen=0",
       {90, 300, 450, 600}},
  };
  // A grey whose bytes sum to `b`, as the adjustments write them.
  const auto grey = [](int b) {
    const auto third = static_cast<std::uint8_t>(b / 3);
    return picture::Rgb{static_cast<std::uint8_t>(third + (b % 3 > 0)),
                        static_cast<std::uint8_t>(third + (b % 3 > 1)), third};
  };
  const auto picture = [&grey](const std::array<int, 4>& row) {
    return Bmp24(4, 2, [&](int x, int) { return grey(row[static_cast<std::size_t>(x)]); });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string dir = folder.path().string();
    WriteBytes(folder / "picture.bmp", picture({90, 300, 450, 600}));
    WriteBytes(folder / "adjusted.bmp", picture(c.adjusted));
    WriteBytes(folder / "Data.ini", std::string("[Options]\r\n") + c.options + "\r\n");
    const auto run = [&](std::vector<std::string> rest, const std::string& output) {
      std::vector<std::string> argv{DOTRELIEF_CLI};
      rest.insert(rest.begin(), {"--width", "5"});
      rest.push_back(folder / output);
      for (const std::string& a : Example(rest)) argv.push_back(a);
      const Outcome o = RunProgram(argv, dir);
      EXPECT_EQ(o.exitCode, 0) << o.err;
      return ReadBytes(folder / output);
    };
    std::vector<std::string> flagged = c.flags;
    flagged.push_back(folder / "picture.bmp");
    const std::string byHand = run({folder / "adjusted.bmp"}, "by_hand.nc");
    const std::string plain = run({folder / "picture.bmp"}, "plain.nc");
    const bool neutral = c.adjusted == std::array<int, 4>{90, 300, 450, 600};
    EXPECT_EQ(byHand == plain, neutral);
    EXPECT_EQ(run(flagged, "flag.nc"), byHand);
    EXPECT_EQ(run({"--settings", folder / "Data.ini", folder / "picture.bmp"}, "settings.nc"),
              byHand);
  }
}

// A write that the system refuses part way (here the file size limit, which
// binds the superuser too) leaves neither the output nor a temporary file.
TEST(CommandLine, FailedWriteLeavesNoFile) {
  ScratchFolder folder;
  const std::string dir = folder.path().string();
  WriteBytes(folder / "picture.bmp",
             ReadBytes(std::string(DOTRELIEF_GOLDEN_DIR) + "/worked_example/picture.bmp"));
  // 512 bytes allowed; the program is 1072 bytes long. SIGXFSZ is ignored so
  // that the write fails with EFBIG instead of ending the process.
  std::vector<std::string> argv{"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"",
                                DOTRELIEF_CLI};
  for (const std::string& a : Example({dir + "/picture.bmp", dir + "/out.nc"})) argv.push_back(a);
  const Outcome o = RunProgram(argv, dir);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "File too large\n");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"picture.bmp"});
}

// --overwrite replaces an existing output only with a complete program: a
// run that fails part way (the file size limit again) leaves the old file as
// it was, and the picture itself is never taken for an output.
TEST(CommandLine, OverwriteReplacesOnlyWithACompleteProgram) {
  struct Case {
    const char* name;
    const char* output;  // in the scratch folder; "picture-link.nc" is a hard link to the picture
    bool fileSizeLimit;
    int exitCode;
    std::string err;
    bool replaced;
  };
  const Case cases[] = {
      {"existing output replaced", "out.nc", false, 0, "", true},
      {"run that fails keeps the old file", "out.nc", true, 1, "File too large\n", false},
      {"the picture under another name", "picture-link.nc", false, 1,
       "The converted file is the picture file itself.\n\nConversion Aborted.\n", false},
  };
  const std::string picture =
      ReadBytes(std::string(DOTRELIEF_GOLDEN_DIR) + "/worked_example/picture.bmp");
  const std::string golden =
      ReadBytes(std::string(DOTRELIEF_GOLDEN_DIR) + "/worked_example/expected.nc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string dir = folder.path().string();
    WriteBytes(folder / "picture.bmp", picture);
    WriteBytes(folder / "out.nc", "old program");
    std::filesystem::create_hard_link(folder / "picture.bmp", folder / "picture-link.nc");
    std::vector<std::string> argv{DOTRELIEF_CLI};
    if (c.fileSizeLimit) {
      argv = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"", DOTRELIEF_CLI};
    }
    for (const std::string& a :
         Example({"--overwrite", dir + "/picture.bmp", dir + "/" + c.output})) {
      argv.push_back(a);
    }
    const Outcome o = RunProgram(argv, dir);
    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(folder.Entries(),
              (std::vector<std::string>{"out.nc", "picture-link.nc", "picture.bmp"}));
    EXPECT_EQ(ReadBytes(folder / "out.nc"), c.replaced ? golden : "old program");
    EXPECT_EQ(ReadBytes(folder / "picture.bmp"), picture);
  }
}

// "@" in a text stands for `folder`.
std::string Expand(std::string text, const std::string& folder) {
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, folder);
  return text;
}

// --overwrite replaces only a regular file the user may write, and the new
// program keeps the old one's permission bits.
TEST(CommandLine, OverwriteKeepsPermissionsAndRefusesWhatItMayNotReplace) {
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> make;  // makes out.nc
    int exitCode;
    std::string err;  // "@" stands for the scratch folder
    int mode;         // of out.nc afterwards; -1: not a regular file
    bool bindsRoot;   // a permission that root is not held to
  };
  auto file = [](int mode) {
    return [mode](const std::string& folder) {
      WriteBytes(folder + "/out.nc", "old program");
      ASSERT_EQ(::chmod((folder + "/out.nc").c_str(), static_cast<mode_t>(mode)), 0);
    };
  };
  const Case cases[] = {
      {"0600 stays 0600", file(0600), 0, "", 0600, false},
      {"0664 stays 0664", file(0664), 0, "", 0664, false},
      {"read-only file", file(0444), 1, "Cannot create file @/out.nc\nPermission denied\n", 0444,
       true},
      {"symbolic link",
       [](const std::string& folder) {
         WriteBytes(folder + "/old.nc", "old program");
         std::filesystem::create_symlink(folder + "/old.nc", folder + "/out.nc");
       },
       1, "Cannot create file @/out.nc\na symbolic link, not a regular file\n", -1, false},
      {"FIFO",
       [](const std::string& folder) {
         ASSERT_EQ(::mkfifo((folder + "/out.nc").c_str(), 0644), 0);
       },
       1, "Cannot create file @/out.nc\na FIFO, not a regular file\n", -1, false},
  };
  const std::string picture =
      ReadBytes(std::string(DOTRELIEF_GOLDEN_DIR) + "/worked_example/picture.bmp");
  const std::string golden =
      ReadBytes(std::string(DOTRELIEF_GOLDEN_DIR) + "/worked_example/expected.nc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bindsRoot && ::geteuid() == 0) {
      std::printf("%s not tried: permissions do not bind the superuser\n", c.name);
      continue;
    }
    ScratchFolder folder;
    const std::string dir = folder.path().string();
    WriteBytes(folder / "picture.bmp", picture);
    c.make(dir);
    std::vector<std::string> argv{DOTRELIEF_CLI};
    for (const std::string& a : Example({"--overwrite", dir + "/picture.bmp", dir + "/out.nc"})) {
      argv.push_back(a);
    }

    const Outcome o = RunProgram(argv, dir);

    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_EQ(o.err, Expand(c.err, dir));
    struct stat info {};
    ASSERT_EQ(::lstat((dir + "/out.nc").c_str(), &info), 0);
    if (c.mode >= 0) {
      EXPECT_TRUE(S_ISREG(info.st_mode));
      EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(c.mode));
      EXPECT_EQ(ReadBytes(folder / "out.nc"), c.exitCode == 0 ? golden : "old program");
    } else {
      EXPECT_FALSE(S_ISREG(info.st_mode));
    }
    if (std::filesystem::exists(folder / "old.nc")) {
      EXPECT_EQ(ReadBytes(folder / "old.nc"), "old program");
    }
  }
}

// The preview never takes the place of another file of the run, whichever
// way its name is written, nor of anything but a regular file; where it
// cannot be saved the run says so before the program is written.
TEST(CommandLine, PreviewTakesOnlyAFileOfItsOwn) {
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> make;
    std::vector<std::string> args;  // "@" stands for the scratch folder
    int exitCode;
    std::string err;
    bool programSaved;
  };
  auto bad = [](const std::string& problem) {
    return "dotrelief-cli: " + problem + "\n" + std::string(kUsage);
  };
  const std::string notApart = "--preview must name a file other than the picture and the program";
  auto run = [](const std::string& preview) {
    return Example({"--preview", preview, "@/picture.bmp", "@/out.nc"});
  };
  auto notSaved = [](const std::string& name, const std::string& reason) {
    return "Preview not saved\nCannot create file " + name + ": " + reason + "\n";
  };
  // The longest name a file may have here, and one byte less.
  const long nameMax = ::pathconf(std::filesystem::temp_directory_path().c_str(), _PC_NAME_MAX);
  const std::string longest(static_cast<std::size_t>(nameMax > 0 ? nameMax : 255) - 4, 'p');
  const Case cases[] = {
      {"the program through \"sub/..\"", nullptr, run("@/sub/../out.nc"), 2, bad(notApart), false},
      {"the program through \"./\"", nullptr, run("@/./out.nc"), 2, bad(notApart), false},
      {"the program through a linked folder", nullptr, run("@/via/../out.nc"), 2, bad(notApart),
       false},
      {"the program replaced with --overwrite, through a hard link",
       [](const std::string& folder) {
         WriteBytes(folder + "/out.nc", "old program");
         std::filesystem::create_hard_link(folder + "/out.nc", folder + "/hard.png");
       },
       Example({"--overwrite", "--preview", "@/hard.png", "@/picture.bmp", "@/out.nc"}), 2,
       bad(notApart), false},
      {"the settings file",
       [](const std::string& folder) { WriteBytes(folder + "/Data.ini", "[HalfTone]\r\n"); },
       Example({"--settings", "@/Data.ini", "--preview", "@/sub/../Data.ini", "@/picture.bmp",
                "@/out.nc"}),
       2, bad("--preview must name a file other than the settings file"), false},
      {"--overwrite of the settings file",
       [](const std::string& folder) { WriteBytes(folder + "/Data.ini", "[HalfTone]\r\n"); },
       {"--settings", "@/Data.ini", "--overwrite", "--width", "4.5", "@/picture.bmp", "@/Data.ini"},
       2,
       bad("--overwrite must not replace the settings file"),
       false},
      {"a symbolic link",
       [](const std::string& folder) {
         WriteBytes(folder + "/old.png", "old");
         std::filesystem::create_symlink(folder + "/old.png", folder + "/link.png");
       },
       run("@/link.png"), 1, notSaved("@/link.png", "a symbolic link, not a regular file"), false},
      {"a FIFO",
       [](const std::string& folder) { ASSERT_EQ(::mkfifo((folder + "/p.png").c_str(), 0644), 0); },
       run("@/p.png"), 1, notSaved("@/p.png", "a FIFO, not a regular file"), false},
      {"a folder",
       [](const std::string& folder) { std::filesystem::create_directory(folder + "/p.png"); },
       run("@/p.png"), 1, notSaved("@/p.png", "Is a directory"), false},
      {"a folder that is not there", nullptr, run("@/none/p.png"), 1,
       notSaved("@/none/p.png", "No such file or directory"), false},
      {"the longest name", nullptr, run("@/" + longest + ".png"), 0, "", true},
      {"one byte less", nullptr, run("@/" + longest.substr(1) + ".png"), 0, "", true},
  };
  const std::string picture =
      ReadBytes(std::string(DOTRELIEF_GOLDEN_DIR) + "/worked_example/picture.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string dir = folder.path().string();
    WriteBytes(folder / "picture.bmp", picture);
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_directory_symlink(folder / "sub", folder / "via");
    if (c.make) c.make(dir);
    const std::vector<std::string> before = folder.Entries();
    std::vector<std::string> argv{DOTRELIEF_CLI};
    for (const std::string& a : c.args) argv.push_back(Expand(a, dir));

    const Outcome o = RunProgram(argv, dir);

    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_EQ(o.err, Expand(c.err, dir));
    EXPECT_EQ(ReadBytes(folder / "picture.bmp"), picture);
    if (std::filesystem::exists(folder / "old.png")) {
      EXPECT_EQ(ReadBytes(folder / "old.png"), "old");
    }
    if (std::filesystem::exists(folder / "Data.ini")) {
      EXPECT_EQ(ReadBytes(folder / "Data.ini"), "[HalfTone]\r\n");
    }
    if (c.programSaved) {
      EXPECT_EQ(ReadBytes(folder / "out.nc"), ReadBytes(GoldenPath("worked_example")));
      const std::string preview = c.args[c.args.size() - 3].substr(2);
      EXPECT_EQ(PngSize(ReadBytes(folder / preview)), (std::pair<int, int>{12, 8}));
    } else {
      // Nothing was written, and no temporary file is left.
      EXPECT_EQ(folder.Entries(), before);
    }
  }
}

// The GUI application that metafile text needs is made only for a metafile,
// and then on the offscreen platform whatever the environment asks for: a
// metafile with text loads without a display (the width is one the check
// refuses, so the run ends right after the load).
TEST(CommandLine, MetafileWithTextLoadsWithoutADisplay) {
  ScratchFolder folder;
  const std::string dir = folder.path().string();
  WriteBytes(folder / "text.emf",
             ReadBytes(std::string(DOTRELIEF_FIXTURES) + "/emf/libuemf_test_mm_text_ref.emf"));
  const Launch xcbWithoutDisplay{{"QT_QPA_PLATFORM=xcb"}, {"DISPLAY", "WAYLAND_DISPLAY"}, false};
  const Outcome o =
      RunProgram({DOTRELIEF_CLI, "--width", "3.5", dir + "/text.emf", dir + "/out.nc"}, dir,
                 xcbWithoutDisplay);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err,
            "Either image too high resolution or machined picture too small.\n"
            "Try --dots 1, or --width 4212.31.\n");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"text.emf"});
}

// What helps the user next is said on stderr beside what the run says, and
// changes no exit status.
TEST(CommandLine, TellsWhatToDoNext) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the scratch folder
    int exitCode;
    std::string err;
  };
  const Case cases[] = {
      {"a JPEG cut short",
       {"--width", "100", "@/cut.jpg", "@/cut.nc"},
       0,
       "Picture incomplete: the file ends early; the lower 58 % is filled grey.\n"},
      {"a photo too fine for the tool",
       {"--width", "120", "--tool-diameter", "6.35", "--v-angle", "60", "@/photo.bmp",
        "@/photo.nc"},
       1,
       "Either image too high resolution or machined picture too small.\n"
       "Try --dots 378, or --width 150.36.\n"},
      {"the same with the count offered",
       {"--width", "120", "--tool-diameter", "6.35", "--v-angle", "60", "--dots", "378",
        "@/photo.bmp", "@/photo.nc"},
       0,
       ""},
      {"a tool diameter as a fraction",
       {"--width", "100", "--tool-diameter", "1/4", "@/photo.bmp", "@/photo.nc"},
       1,
       "Tool Diameter \"1/4\" is read as 14.\n"
       "Either image too high resolution or machined picture too small.\n"
       "Try --dots 286, or --width 158.01.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string dir = folder.path().string();
    WriteBytes(folder / "cut.jpg", ReadBytes(std::string(DOTRELIEF_FIXTURES) +
                                             "/jpeg/damaged_selfmade/testorig_truncated_half.jpg"));
    WriteBytes(folder / "photo.bmp", NoiseBmp(480, 360));
    std::vector<std::string> argv{DOTRELIEF_CLI};
    for (std::string arg : c.args) {
      if (!arg.empty() && arg[0] == '@') arg.replace(0, 1, dir);
      argv.push_back(arg);
    }
    const Outcome o = RunProgram(argv, dir);
    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_EQ(o.err, c.err);
  }
}

// The metafile player is a module found from the program's own path alone
// (../lib/dotrelief/ as installed): a copy planted in the current folder or
// on the library path never runs, and a missing or broken one fails that
// picture like an unreadable one. The width is one the check refuses, so a
// run that loads the metafile ends right after the load.
TEST(CommandLine, MetafilePlayerIsTakenFromTheProgramsPlaceOnly) {
  struct Case {
    const char* name;
    std::string installed;  // bytes at prefix/lib/dotrelief; empty: no file there
    int exitCode;
    std::string err;  // "@" stands for the player's path; the reason's end is the system's
  };
  const std::string player = ReadBytes(DOTRELIEF_METAFILE_PLAYER);
  const std::string playerName = std::filesystem::path(DOTRELIEF_METAFILE_PLAYER).filename();
  const std::string loaded = "Either image too high resolution or machined picture too small.\n";
  const std::string notLoaded = "Picture did not load\ncannot load the metafile player: @: ";
  const Case cases[] = {
      {"installed beside the program", player, 1, loaded},
      {"missing, a copy planted in the current folder and the library path", "", 1, notLoaded},
      {"not a library", "not a shared object\n", 1, notLoaded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string dir = folder.path().string();
    std::filesystem::create_directories(folder / "prefix/bin");
    std::filesystem::copy_file(DOTRELIEF_CLI, folder / "prefix/bin/dotrelief-cli");
    // The program names itself by its real path.
    const std::string modulePath =
        std::filesystem::canonical(dir).string() + "/prefix/bin/../lib/dotrelief/" + playerName;
    if (!c.installed.empty()) {
      std::filesystem::create_directories(folder / "prefix/lib/dotrelief");
      WriteBytes(folder / ("prefix/lib/dotrelief/" + playerName), c.installed);
    }
    WriteBytes(folder / playerName, player);
    WriteBytes(folder / "text.emf",
               ReadBytes(std::string(DOTRELIEF_FIXTURES) + "/emf/libuemf_test_mm_text_ref.emf"));
    const Outcome o = RunProgram(
        {dir + "/prefix/bin/dotrelief-cli", "--width", "3.5", dir + "/text.emf", dir + "/out.nc"},
        dir, Launch{{"LD_LIBRARY_PATH=" + dir}, {}, false});
    EXPECT_EQ(o.exitCode, c.exitCode);
    const std::string expected = Expand(c.err, modulePath);
    EXPECT_EQ(o.err.substr(0, expected.size()), expected);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.nc"));
  }
}

// The module is loaded only when it is the file this build linked: one that
// was truncated, changed in one byte, or replaced by a FIFO or a folder fails
// the metafile with the reason, never crashes the run or waits.
TEST(CommandLine, MetafilePlayerIsCheckedBeforeItIsLoaded) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path, const std::string& player)> make;
    std::string reason;  // after "<path>: "; empty: loads
  };
  auto bytes = [](std::function<std::string(std::string)> change) {
    return [change](const std::string& path, const std::string& player) {
      WriteBytes(path, change(player));
    };
  };
  auto flipped = [](std::size_t at) {
    return [at](std::string player) {
      player[at % player.size()] = static_cast<char>(player[at % player.size()] ^ 0x5A);
      return player;
    };
  };
  const std::string player = ReadBytes(DOTRELIEF_METAFILE_PLAYER);
  const std::string size = std::to_string(player.size());
  const Case cases[] = {
      {"the module as built", bytes([](std::string p) { return p; }), ""},
      {"truncated to half", bytes([](std::string p) { return p.substr(0, p.size() / 2); }),
       std::to_string(player.size() / 2) + " bytes, not the " + size + " of this build's"},
      {"one byte longer", bytes([](std::string p) { return p + '\0'; }),
       std::to_string(player.size() + 1) + " bytes, not the " + size + " of this build's"},
      {"a byte changed in the header", bytes(flipped(20)),
       "not the module of this build (another SHA-256)"},
      {"a byte changed in the middle", bytes(flipped(player.size() / 2)),
       "not the module of this build (another SHA-256)"},
      {"a byte changed at the end", bytes(flipped(player.size() - 1)),
       "not the module of this build (another SHA-256)"},
      {"a FIFO",
       [](const std::string& path, const std::string&) {
         ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
       },
       "not a regular file"},
      {"a folder",
       [](const std::string& path, const std::string&) { std::filesystem::create_directory(path); },
       "not a regular file"},
  };
  const std::string playerName = std::filesystem::path(DOTRELIEF_METAFILE_PLAYER).filename();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string dir = folder.path().string();
    std::filesystem::create_directories(folder / "prefix/bin");
    std::filesystem::create_directories(folder / "prefix/lib/dotrelief");
    std::filesystem::copy_file(DOTRELIEF_CLI, folder / "prefix/bin/dotrelief-cli");
    const std::string modulePath =
        std::filesystem::canonical(dir).string() + "/prefix/bin/../lib/dotrelief/" + playerName;
    c.make(dir + "/prefix/lib/dotrelief/" + playerName, player);
    WriteBytes(folder / "text.emf",
               ReadBytes(std::string(DOTRELIEF_FIXTURES) + "/emf/libuemf_test_mm_text_ref.emf"));

    const Outcome o = RunProgram(
        {dir + "/prefix/bin/dotrelief-cli", "--width", "3.5", dir + "/text.emf", dir + "/out.nc"},
        dir);

    EXPECT_EQ(o.exitCode, 1);
    // The module as built plays the picture, which is then too fine for
    // the width.
    EXPECT_EQ(o.err, c.reason.empty()
                         ? "Either image too high resolution or machined picture too small.\n"
                           "Try --dots 1, or --width 4212.31.\n"
                         : "Picture did not load\ncannot load the metafile player: " + modulePath +
                               ": " + c.reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.nc"));
  }
}

// A FIFO, a folder or a device named as the picture or the settings file is
// refused at once, with the exit code of the file's role; nothing waits on a
// FIFO's writer or reads /dev/zero for ever.
TEST(CommandLine, FilesThatAreNotRegularAreRefusedWithoutWaiting) {
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> make;
    std::vector<std::string> args;  // "@" stands for the scratch folder
    int exitCode;
    std::string err;
  };
  auto fifo = [](const char* name) {
    return [name](const std::string& folder) {
      ASSERT_EQ(::mkfifo((folder + name).c_str(), 0644), 0);
    };
  };
  auto directory = [](const char* name) {
    return [name](const std::string& folder) { std::filesystem::create_directory(folder + name); };
  };
  auto sized = [](const char* name, std::uintmax_t size) {
    return [name, size](const std::string& folder) {
      WriteBytes(folder + name, "");
      std::filesystem::resize_file(folder + name, size);
    };
  };
  const std::string usage = kUsage;
  const std::string notRegular = " is not a regular file\n" + usage;
  const Case cases[] = {
      {"picture is a FIFO", fifo("/fifo.bmp"), Example({"@/fifo.bmp", "@/out.nc"}), 1,
       "Picture did not load\nnot a regular file\n"},
      {"picture is a folder", directory("/folder.bmp"), Example({"@/folder.bmp", "@/out.nc"}), 1,
       "Picture did not load\nIs a directory\n"},
      {"picture is a link to /dev/zero",
       [](const std::string& folder) {
         std::filesystem::create_symlink("/dev/zero", folder + "/zero.bmp");
       },
       Example({"@/zero.bmp", "@/out.nc"}), 1, "Picture did not load\nnot a regular file\n"},
      {"settings file is a FIFO",
       fifo("/Data.ini"),
       {"--settings", "@/Data.ini", "@/picture.bmp", "@/out.nc"},
       2,
       "dotrelief-cli: settings file @/Data.ini" + notRegular},
      {"settings file is a folder",
       directory("/Data.ini"),
       {"--settings", "@/Data.ini", "@/picture.bmp", "@/out.nc"},
       2,
       "dotrelief-cli: settings file @/Data.ini" + notRegular},
      {"settings file is /dev/zero",
       nullptr,
       {"--settings", "/dev/zero", "@/picture.bmp", "@/out.nc"},
       2,
       "dotrelief-cli: settings file /dev/zero" + notRegular},
      {"settings file over 1 MB",
       sized("/Data.ini", (1 << 20) + 1),
       {"--settings", "@/Data.ini", "@/picture.bmp", "@/out.nc"},
       2,
       "dotrelief-cli: settings file @/Data.ini is larger than 1 MB\n" + usage},
      // Only blanks and NULs: every field keeps its default, then the options
      // set the worked example.
      {"settings file of exactly 1 MB is read", sized("/Data.ini", 1 << 20),
       [] {
         std::vector<std::string> args{"--settings", "@/Data.ini"};
         for (const std::string& a : Example({"@/picture.bmp", "@/out.nc"})) args.push_back(a);
         return args;
       }(),
       0, ""},
  };
  const std::string picture =
      ReadBytes(std::string(DOTRELIEF_GOLDEN_DIR) + "/worked_example/picture.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string dir = folder.path().string();
    WriteBytes(folder / "picture.bmp", picture);
    if (c.make) c.make(dir);
    std::vector<std::string> argv{DOTRELIEF_CLI};
    for (const std::string& a : c.args) argv.push_back(Expand(a, dir));

    const Outcome o = RunProgram(argv, dir);

    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_EQ(o.err, Expand(c.err, dir));
    EXPECT_EQ(std::filesystem::exists(folder / "out.nc"), c.exitCode == 0);
  }
}

// What the environment may hold does not change the exit contract: a display
// platform without a display, a file-size limit, a reader of stdout that is
// gone.
TEST(CommandLine, HostileEnvironmentKeepsTheExitContract) {
  struct Case {
    const char* name;
    Launch launch;
    std::vector<std::string> args;  // "@" stands for the scratch folder
    bool fileSizeLimit;             // run under "ulimit -f 1"
    int exitCode;
    std::string outStart;  // what stdout starts with
    std::string err;
    bool saved;
  };
  const Launch xcbWithoutDisplay{{"QT_QPA_PLATFORM=xcb"}, {"DISPLAY", "WAYLAND_DISPLAY"}, false};
  const std::vector<std::string> example = Example({"@/picture.bmp", "@/out.nc"});
  const Case cases[] = {
      {"--help, xcb asked for without a display",
       xcbWithoutDisplay,
       {"--help"},
       false,
       0,
       "Usage: dotrelief-cli [OPTIONS] PICTURE OUTPUT\n",
       "",
       false},
      {"run, xcb asked for without a display", xcbWithoutDisplay, example, false, 0,
       "Dotrelief = 4.50mm W", "", true},
      {"file-size limit", {}, example, true, 1, "", "File too large\n", false},
      // The save stands; the report it could not give makes the run fail.
      {"stdout reader gone after the save", Launch{{}, {}, true}, example, false, 1, "",
       "dotrelief-cli: cannot write standard output: Broken pipe\n", true},
  };
  const std::string picture =
      ReadBytes(std::string(DOTRELIEF_GOLDEN_DIR) + "/worked_example/picture.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string dir = folder.path().string();
    WriteBytes(folder / "picture.bmp", picture);
    std::vector<std::string> argv{DOTRELIEF_CLI};
    if (c.fileSizeLimit) {
      // 512 bytes allowed; the program is 1072 bytes long. The shell leaves
      // SIGXFSZ at its default, so only the tool itself can ignore it.
      argv.insert(argv.begin(), {"/bin/sh", "-c", "ulimit -f 1; exec \"$0\" \"$@\""});
    }
    for (const std::string& a : c.args) argv.push_back(Expand(a, dir));

    const Outcome o = RunProgram(argv, dir, c.launch);

    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_TRUE(o.out.starts_with(c.outStart)) << o.out;
    EXPECT_EQ(o.err, c.err);
    const std::vector<std::string> saved{"out.nc", "picture.bmp"};
    EXPECT_EQ(folder.Entries(), c.saved ? saved : std::vector<std::string>{"picture.bmp"});
    if (c.saved) {
      EXPECT_EQ(ReadBytes(folder / "out.nc"), ReadBytes(GoldenPath("worked_example")));
    }
  }
}

// Output that stdout does not take is a failure of the run, said on stderr:
// --dry-run's figures are its only result, and a script that reads a
// saved run's report must not take silence for it.
TEST(CommandLine, StandardOutputThatCannotBeWrittenFails) {
  struct Case {
    const char* name;
    Launch launch;
    std::vector<std::string> args;  // "@" stands for the scratch folder
    std::string reason;
    bool saved;
  };
  const Launch full{{}, {}, false, "/dev/full"};
  const Launch closed{{}, {}, false, "-"};
  const Launch readerGone{{}, {}, true};
  const std::vector<std::string> run = Example({"@/picture.bmp", "@/out.nc"});
  const std::vector<std::string> dryRun = Example({"--dry-run", "@/picture.bmp"});
  const Case cases[] = {
      {"--dry-run to a full device", full, dryRun, "No space left on device", false},
      {"--dry-run to a closed stdout", closed, dryRun, "Bad file descriptor", false},
      {"--dry-run to a pipe without reader", readerGone, dryRun, "Broken pipe", false},
      {"run to a full device", full, run, "No space left on device", true},
      {"run to a closed stdout", closed, run, "Bad file descriptor", true},
      {"--help to a full device", full, {"--help"}, "No space left on device", false},
      {"--version to a pipe without reader", readerGone, {"--version"}, "Broken pipe", false},
  };
  const std::string picture =
      ReadBytes(std::string(DOTRELIEF_GOLDEN_DIR) + "/worked_example/picture.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.launch.stdoutTo == "/dev/full" && !std::filesystem::exists("/dev/full")) {
      std::printf("%s not tried: this system has no /dev/full\n", c.name);
      continue;
    }
    ScratchFolder folder;
    const std::string dir = folder.path().string();
    WriteBytes(folder / "picture.bmp", picture);
    std::vector<std::string> argv{DOTRELIEF_CLI};
    for (const std::string& a : c.args) argv.push_back(Expand(a, dir));

    const Outcome o = RunProgram(argv, dir, c.launch);

    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "dotrelief-cli: cannot write standard output: " + c.reason + "\n");
    // A program that was saved stays saved.
    EXPECT_EQ(std::filesystem::exists(folder / "out.nc"), c.saved);
  }
}

// Whether process `pid` holds a file in `folder` (named or not) that has
// bytes in it.
bool WritingInto(pid_t pid, const std::string& folder) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;  // the process may end while its descriptors are read
  for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), ec);
    if (ec || !target.string().starts_with(folder + "/")) continue;
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) == 0 && info.st_size > 0) return true;
  }
  return false;
}

// A run that is killed while it writes leaves nothing in the output's folder:
// the program is in an unnamed file until it is complete. SIGTERM also finds
// nothing to remove where the file system falls back to a named temporary
// file; SIGKILL cannot be caught, so that case needs unnamed files.
TEST(CommandLine, KilledRunLeavesNoFile) {
  ScratchFolder pictures;
  const std::string dir = pictures.path().string();
  // 3000 x 3000 pixels with a step of 0.5: about 400 MB of program, so the
  // run is still writing when it is killed.
  WriteBytes(pictures / "noise.bmp", NoiseBmp(3000, 3000));
  struct Case {
    const char* name;
    int signal;
    bool needsUnnamedFiles;
  };
  const Case cases[] = {{"SIGTERM", SIGTERM, false}, {"SIGKILL", SIGKILL, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder output;
    const std::string outDir = output.path().string();
    if (c.needsUnnamedFiles && !UnnamedFilesWork(outDir)) {
      std::printf("%s not tried: the temporary folder has no unnamed files\n", c.name);
      continue;
    }
    std::vector<std::string> argv{DOTRELIEF_CLI};
    for (const std::string& a :
         Example({"--width", "1503", dir + "/noise.bmp", outDir + "/out.nc"}))
      argv.push_back(a);
    const pid_t pid = StartProgram(argv, dir);
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool exited = false;
    while (!WritingInto(pid, outDir) && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (exited) {
      const Outcome o = FinishProgram(-1, dir);
      FAIL() << "the run ended before it could be killed: " << o.err;
    }
    ASSERT_EQ(::kill(pid, c.signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    FinishProgram(-1, dir);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_TRUE(output.Entries().empty());
  }
}

}  // namespace

// Whole runs of dotrelief-cli as a user makes them, each against a public tool
// doing the same amount of work. The two commands of a pair run in turn
// (A B A B ...) inside one benchmark, so that a machine whose speed drifts
// slows both alike; every figure is a whole process, start-up included, by
// wall time. The "ratio" column is the CLI's time over the other command's
// (lower is better); the closing lines repeat the medians beside their limits.
//
// - Save: a random-grey picture, every pixel machined, saved as a new program
//   (fsync and all), against `dd conv=fsync` writing the same number of bytes
//   into the same folder. Limits: 1.15 at 12 MP, 1.2 at 48 MP.
// - Load: a 24 MP picture with a width that the parameter check refuses, so
//   the CLI loads the picture and stops without writing, against the
//   format's reference decoder writing to /dev/null: djpeg
//   (libjpeg-turbo-progs), giftopnm and bmptopnm (netpbm), and libpng's own
//   decode (png_reference_decode, beside this benchmark). "peak_MiB" is the
//   CLI's peak resident memory.
// - Start-up: the CLI on a 1 x 1 bitmap, refused the same way, against
//   /bin/true.
//
// The folder is $DOTRELIEF_BENCH_DIR, else the system's temporary folder; the
// 48 MP run writes about 2.3 GB there, twice.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

// jpeglib.h uses FILE and size_t without including their headers.
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "bench/support/encode_jpeg.h"
#include "bench/support/median_ratios.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder() {
  static const fs::path folder = [] {
    const char* dir = std::getenv("DOTRELIEF_BENCH_DIR");
    fs::path base = dir != nullptr ? fs::path(dir) : fs::temp_directory_path();
    fs::path mine = base / ("dotrelief-whole-run-" + std::to_string(::getpid()));
    fs::create_directories(mine);
    return mine;
  }();
  return folder;
}

struct Ran {
  double seconds = 0;
  int exitCode = -1;
  double peakMiB = 0;
};

// Runs `argv` with stdin, stdout and stderr on /dev/null.
Ran RunProcess(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Ran ran;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (WIFEXITED(status)) ran.exitCode = WEXITSTATUS(status);
    ran.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
  posix_spawn_file_actions_destroy(&actions);
  return ran;
}

// ---------------------------------------------------------------------------
// Pictures, made once per run, when the first benchmark that needs them
// starts (so that --benchmark_list_tests stays quick).

constexpr int kLoadWidth = 6000;  // 24 MP
constexpr int kLoadHeight = 4000;

// Smooth gradients with mild noise: compresses and decodes like a photograph.
std::vector<std::uint8_t> PhotoLikeRgb(int width, int height) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> noise(-12, 12);
  std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(width) * height);
  std::uint8_t* p = rgb.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int base[3] = {x * 255 / width, y * 255 / height, ((x + y) / 16) % 256};
      for (int c = 0; c < 3; ++c)
        *p++ = static_cast<std::uint8_t>(std::clamp(base[c] + noise(random), 0, 255));
    }
  }
  return rgb;
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A bottom-up 24-bit Windows bitmap; `rgb(x, y)` writes one pixel's R, G, B.
void WriteBmp(const fs::path& path, int width, int height,
              const std::function<void(int x, int y, std::uint8_t* rgb)>& colour) {
  const std::uint32_t rowBytes = (3 * static_cast<std::uint32_t>(width) + 3) / 4 * 4;
  const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> bmp{'B', 'M'};
  Put32(bmp, 54 + pixelBytes);
  Put32(bmp, 0);
  Put32(bmp, 54);
  Put32(bmp, 40);
  Put32(bmp, static_cast<std::uint32_t>(width));
  Put32(bmp, static_cast<std::uint32_t>(height));
  Put32(bmp, 1 | (24 << 16));  // planes, bits per pixel
  for (int i = 0; i < 6; ++i) Put32(bmp, 0);
  bmp.resize(54 + static_cast<std::size_t>(pixelBytes));
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bmp.data() + 54 + static_cast<std::size_t>(height - 1 - y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      std::uint8_t c[3];
      colour(x, y, c);
      row[3 * x] = c[2];
      row[3 * x + 1] = c[1];
      row[3 * x + 2] = c[0];
    }
  }
  WriteFile(path, bmp);
}

// Random greys, none white: every pixel is machined.
void WriteNoiseBmp(const fs::path& path, int width, int height) {
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  WriteBmp(path, width, height, [&state](int, int, std::uint8_t* c) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    c[0] = c[1] = c[2] = static_cast<std::uint8_t>((state >> 56) % 255);
  });
}

void WriteJpeg(const fs::path& path, const std::vector<std::uint8_t>& rgb) {
  const std::size_t rowBytes = 3 * std::size_t{kLoadWidth};
  WriteFile(path,
            bench_support::EncodeJpeg(kLoadWidth, kLoadHeight, 90, [&](int y, std::uint8_t* row) {
              std::copy_n(rgb.data() + rowBytes * y, rowBytes, row);
            }));
}

void WritePng(const fs::path& path, const std::vector<std::uint8_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kLoadWidth;
  image.height = kLoadHeight;
  image.format = PNG_FORMAT_RGB;
  png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
}

// 256 greys: the green channel of the photograph-like picture.
void WriteGif(const fs::path& path, const std::vector<std::uint8_t>& rgb) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) return;
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i),
                  static_cast<GifByteType>(i)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifPutScreenDesc(gif, kLoadWidth, kLoadHeight, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, kLoadWidth, kLoadHeight, false, nullptr);
  std::vector<GifPixelType> line(kLoadWidth);
  for (int y = 0; y < kLoadHeight; ++y) {
    for (int x = 0; x < kLoadWidth; ++x)
      line[x] = rgb[3 * (static_cast<std::size_t>(y) * kLoadWidth + x) + 1];
    EGifPutLine(gif, line.data(), kLoadWidth);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
}

struct Pictures {
  fs::path noise12, noise48, tiny, jpeg, gif, bmp, png;
  Pictures() {
    const fs::path folder = BenchFolder();
    noise12 = folder / "noise-12mp.bmp";
    noise48 = folder / "noise-48mp.bmp";
    tiny = folder / "tiny.bmp";
    jpeg = folder / "photo.jpg";
    gif = folder / "photo.gif";
    bmp = folder / "photo.bmp";
    png = folder / "photo.png";
    // Made in a child process: a child's peak memory counts from its
    // parent's, so the pictures' buffers must never be this process's.
    const pid_t child = ::fork();
    if (child == 0) {
      Make();
      std::_Exit(0);
    }
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
  }
  void Make() const {
    WriteNoiseBmp(noise12, 4000, 3000);
    WriteNoiseBmp(noise48, 8000, 6000);
    WriteBmp(tiny, 1, 1, [](int, int, std::uint8_t* c) { c[0] = c[1] = c[2] = 0; });
    const std::vector<std::uint8_t> rgb = PhotoLikeRgb(kLoadWidth, kLoadHeight);
    WriteJpeg(jpeg, rgb);
    WritePng(png, rgb);
    WriteGif(gif, rgb);
    WriteBmp(bmp, kLoadWidth, kLoadHeight, [&rgb](int x, int y, std::uint8_t* c) {
      const std::uint8_t* p = rgb.data() + 3 * (static_cast<std::size_t>(y) * kLoadWidth + x);
      c[0] = p[0];
      c[1] = p[1];
      c[2] = p[2];
    });
  }
  ~Pictures() {
    std::error_code ignored;  // a leftover scratch folder is harmless
    fs::remove_all(BenchFolder(), ignored);
  }
};

const Pictures& ThePictures() {
  static const Pictures pictures;
  return pictures;
}

// ---------------------------------------------------------------------------
// Pairs.

struct Pair {
  std::function<std::vector<std::string>()> cli;    // A
  std::function<std::vector<std::string>()> other;  // B
  int cliExitCode;                                  // what a good run of A returns
  std::function<void()> afterEach;                  // untimed clean-up after A and after B
};

// Times A and B in turn; the benchmark's time is A's, the counters give B's
// and the ratio of the two sums.
void RunPair(benchmark::State& state, const Pair& pair) {
  double cliSeconds = 0;
  double otherSeconds = 0;
  double peakMiB = 0;
  for (auto _ : state) {
    const Ran a = RunProcess(pair.cli());
    if (pair.afterEach) pair.afterEach();
    const Ran b = RunProcess(pair.other());
    if (pair.afterEach) pair.afterEach();
    if (a.exitCode != pair.cliExitCode || b.exitCode != 0) {
      state.SkipWithError(("exit codes " + std::to_string(a.exitCode) + " and " +
                           std::to_string(b.exitCode) + " (is netpbm or djpeg installed?)")
                              .c_str());
      break;
    }
    state.SetIterationTime(a.seconds);
    cliSeconds += a.seconds;
    otherSeconds += b.seconds;
    peakMiB = std::max(peakMiB, a.peakMiB);
  }
  if (otherSeconds <= 0) return;
  state.counters["other_ms"] = 1e3 * otherSeconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = cliSeconds / otherSeconds;
  state.counters["peak_MiB"] = peakMiB;
}

// $DOTRELIEF_BENCH_CLI, when set, names another build of the tool (an
// earlier one, to compare), else the one built beside this benchmark.
std::vector<std::string> CliArgs(std::vector<std::string> rest) {
  const char* other = std::getenv("DOTRELIEF_BENCH_CLI");
  std::vector<std::string> args{other != nullptr ? other : DOTRELIEF_CLI};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

// The bench's job: 2500 mm wide with the window's other defaults, which
// machines every non-white pixel of any picture up to 8000 pixels wide.
void BM_Save(benchmark::State& state, fs::path Pictures::*picture) {
  const Pictures& pictures = ThePictures();
  const fs::path output = BenchFolder() / "out.nc";
  const fs::path plain = BenchFolder() / "plain.nc";
  const std::string input = (pictures.*picture).string();
  // One run first for the program's size, which dd then writes.
  fs::remove(output);
  RunProcess(CliArgs({"--width", "2500", input, output.string()}));
  std::error_code error;
  const std::uintmax_t bytes = fs::file_size(output, error);
  fs::remove(output);
  if (error) {
    state.SkipWithError("the CLI did not save its program");
    return;
  }
  const Pair pair{[&] {
                    return CliArgs({"--width", "2500", input, output.string()});
                  },
                  [&] {
                    return std::vector<std::string>{"dd",
                                                    "if=/dev/zero",
                                                    "of=" + plain.string(),
                                                    "bs=1M",
                                                    "count=" + std::to_string(bytes),
                                                    "iflag=count_bytes",
                                                    "conv=fsync",
                                                    "status=none"};
                  },
                  0,
                  [&] {
                    fs::remove(output);
                    fs::remove(plain);
                  }};
  RunPair(state, pair);
  state.counters["program_MB"] = static_cast<double>(bytes) / 1e6;
}

// A width the check refuses ("too low resolution"): the picture is loaded in
// full, and nothing is written.
void BM_Load(benchmark::State& state, fs::path Pictures::*picture,
             std::vector<std::string> reference) {
  const std::string input = (ThePictures().*picture).string();
  reference.push_back(input);
  const Pair pair{[&] {
                    return CliArgs({"--width", "3.5", input, "unused.nc"});
                  },
                  [&] { return reference; }, 1, nullptr};
  RunPair(state, pair);
}

void BM_Startup(benchmark::State& state) {
  const std::string input = ThePictures().tiny.string();
  const Pair pair{[&] {
                    return CliArgs({"--width", "3.5", input, "unused.nc"});
                  },
                  [] { return std::vector<std::string>{"true"}; }, 1, nullptr};
  RunPair(state, pair);
}

void Register() {
  auto configure = [](benchmark::internal::Benchmark* b, int iterations) {
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations)->Repetitions(5);
    b->ReportAggregatesOnly(true);
  };
  configure(
      benchmark::RegisterBenchmark("Save/12MP_vs_dd_conv_fsync",
                                   [](benchmark::State& s) { BM_Save(s, &Pictures::noise12); }),
      2);
  configure(
      benchmark::RegisterBenchmark("Save/48MP_vs_dd_conv_fsync",
                                   [](benchmark::State& s) { BM_Save(s, &Pictures::noise48); }),
      1);
  struct LoadCase {
    const char* name;
    fs::path Pictures::*picture;
    std::vector<std::string> reference;  // the file's name is appended
  };
  static const LoadCase loads[] = {
      {"Load/24MP_jpeg_vs_djpeg", &Pictures::jpeg, {"djpeg", "-outfile", "/dev/null"}},
      {"Load/24MP_gif_vs_giftopnm", &Pictures::gif, {"giftopnm"}},
      {"Load/24MP_bmp_vs_bmptopnm", &Pictures::bmp, {"bmptopnm"}},
      {"Load/24MP_png_vs_libpng", &Pictures::png, {PNG_REFERENCE_DECODE}},
  };
  for (const LoadCase& c : loads) {
    configure(benchmark::RegisterBenchmark(
                  c.name, [&c](benchmark::State& s) { BM_Load(s, c.picture, c.reference); }),
              2);
  }
  configure(benchmark::RegisterBenchmark("Startup/1x1_bmp_vs_true", BM_Startup), 20);
}

// The usual table, then each pair's median ratio beside its limit.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name != "median") continue;
      const auto ratio = run.counters.find("ratio");
      if (ratio == run.counters.end()) continue;
      const auto peak = run.counters.find("peak_MiB");
      medians_.push_back({run.run_name.function_name, ratio->second.value,
                          run.GetAdjustedRealTime(),
                          peak == run.counters.end() ? 0 : peak->second.value});
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    static const std::map<std::string, const char*> kLimits{
        {"Save/12MP_vs_dd_conv_fsync", "1.15"}, {"Save/48MP_vs_dd_conv_fsync", "1.2"},
        {"Load/24MP_jpeg_vs_djpeg", "1.1"},     {"Load/24MP_gif_vs_giftopnm", "1.05"},
        {"Load/24MP_bmp_vs_bmptopnm", "1.0"},   {"Load/24MP_png_vs_libpng", "-"},
        {"Startup/1x1_bmp_vs_true", "8 ms"}};
    std::printf("\n%-30s %8s %10s %9s %7s\n", "median of", "CLI ms", "ratio", "peak MiB", "limit");
    for (const Median& m : medians_) {
      const auto limit = kLimits.find(m.name);
      std::printf("%-30s %8.1f %10.3f %9.1f %7s\n", m.name.c_str(), m.cliMs, m.ratio, m.peakMiB,
                  limit == kLimits.end() ? "-" : limit->second);
    }
  }

 private:
  struct Median {
    std::string name;
    double ratio;
    double cliMs;
    double peakMiB;
  };
  std::vector<Median> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  Register();
  RatioReporter reporter;
  return bench_support::RunBenchmarks(argc, argv, reporter);
}

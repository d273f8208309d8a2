// The program text into memory (no file, so no disk noise): the plan, the
// writing, and both together as a run does them.
//
// Generation speed against the disk: each picture size is generated into a
// scratch folder, and then the same number of bytes is written there by one
// plain buffered write loop. Both end with fsync, as the save does. After the
// runs a summary prints both times, their ratio, the output rate and the peak
// resident memory of the process.
//
// The folder is $DOTRELIEF_BENCH_DIR, else the system's temporary folder;
// a 4000 x 3000 picture writes about 0.7 GB there.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/photo_like.h"
#include "params/job.h"
#include "picture/raster.h"
#include "toolpath/byte_sink.h"
#include "toolpath/gcode_writer.h"
#include "toolpath/generate.h"
#include "toolpath/plan.h"

namespace {

namespace fs = std::filesystem;
using Size = std::pair<int, int>;

struct Measured {
  double generateSeconds = 0;
  double plainSeconds = 0;
  std::uintmax_t bytes = 0;
  std::int64_t lines = 0;
};
std::map<Size, Measured> g_measured;

fs::path BenchFolder() {
  const char* dir = std::getenv("DOTRELIEF_BENCH_DIR");
  return dir != nullptr ? fs::path(dir) : fs::temp_directory_path();
}

// Random greys: every pixel but about one in 256 is machined, which is the
// worst case for the size of the program.
picture::Raster NoisePicture(int width, int height) {
  picture::Raster r(width, height);
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  std::uint8_t* p = r.data();
  const std::size_t bytes = r.stride() * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < bytes; i += 3) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto grey = static_cast<std::uint8_t>(state >> 56);
    p[i] = p[i + 1] = p[i + 2] = grey;
  }
  return r;
}

params::Job BenchTexts(const std::string& output) {
  params::Job t;
  t.outputName = output;
  t.toolDiameter = "3.0";
  t.feedrate = "200";
  t.pictureX = "0";
  t.pictureY = "0";
  t.workZ = "0";
  t.clearance = "1";
  t.dimension = "1000";
  t.vAngle = "30";
  t.toolEndDiameter = "0.2";
  return t;
}

class NullObserver final : public toolpath::RunObserver {
 public:
  void Status(std::string_view) override {}
  void Message(const toolpath::Message&) override {}
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_Generate(benchmark::State& state) {
  const Size size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  const picture::Raster picture = NoisePicture(size.first, size.second);
  const std::string output = (BenchFolder() / "dotrelief-bench.nc").string();
  NullObserver observer;
  Measured& m = g_measured[size];
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const toolpath::RunResult result = toolpath::Generate(BenchTexts(output), picture, observer);
    total += Seconds(std::chrono::steady_clock::now() - start);
    state.PauseTiming();
    if (result.outcome != toolpath::Outcome::Saved) {
      state.SkipWithError(("save failed: " + result.error).c_str());
      break;
    }
    m.lines = result.lineCount;
    m.bytes = fs::file_size(output);
    fs::remove(output);
    state.ResumeTiming();
  }
  m.generateSeconds = total / static_cast<double>(state.iterations());
  const double megapixels = size.first * static_cast<double>(size.second) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(m.bytes) * state.iterations());
  state.counters["s_per_MP"] = benchmark::Counter(
      megapixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlanRun(benchmark::State& state) {
  const picture::Raster picture =
      NoisePicture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const params::Job job = BenchTexts("unused.nc");
  for (auto _ : state) benchmark::DoNotOptimize(toolpath::PlanRun(job, picture));
}

void BM_ProgramIntoMemory(benchmark::State& state) {
  const picture::Raster picture =
      NoisePicture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const params::Job job = BenchTexts("unused.nc");
  std::size_t bytes = 0;
  for (auto _ : state) {
    toolpath::CountingSink sink;
    const std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, picture);
    const toolpath::WriteResult written = toolpath::WriteProgram(*plan, picture, sink);
    benchmark::DoNotOptimize(written);
    bytes = sink.size;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

// What the Lines pattern is for: its runs as long as a photo's.
picture::Raster PhotoLike(int width, int height) {
  return bench_support::PhotoLike(width, height, {.tint = 0});
}

// Dots against Lines on the same 4000 x 3000 picture, plan and writing into
// memory, in one run: the summary prints the ratio (1.4 on the photo-like
// picture when measured). Third argument: 0 dots, 1 lines; fourth: 0 the
// photo-like picture, 1 noise (the worst case for Lines: its greys change
// from dot to dot and many are spread as marks, a run every few dots).
std::map<std::pair<int, int>, double> g_patternSeconds;

void BM_PatternIntoMemory(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const picture::Raster picture =
      state.range(3) == 0 ? PhotoLike(width, height) : NoisePicture(width, height);
  params::Job job = BenchTexts("unused.nc");
  // A tip well below the step (0.25 mm), as a job cut in grooves has: with
  // the 0.2 mm tip nearly every grey would be too light for a groove of its
  // own and be spread as marks, a run every few dots.
  job.toolEndDiameter = "0.05";
  // True tone, whose light greys are spread over their dots as the grooves'
  // are: both patterns pay for that alike.
  job.options.depthLaw = params::DepthLawKind::TrueTone;
  job.options.pattern = state.range(2) == 0 ? params::Pattern::Dots : params::Pattern::Lines;
  std::size_t bytes = 0;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    toolpath::CountingSink sink;
    const std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, picture);
    const toolpath::WriteResult written = toolpath::WriteProgram(*plan, picture, sink);
    benchmark::DoNotOptimize(written);
    total += Seconds(std::chrono::steady_clock::now() - start);
    bytes = sink.size;
  }
  g_patternSeconds[{static_cast<int>(state.range(3)), static_cast<int>(state.range(2))}] =
      total / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

BENCHMARK(BM_PlanRun)->Args({1000, 1000})->Args({4000, 3000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternIntoMemory)
    ->Args({4000, 3000, 0, 0})
    ->Args({4000, 3000, 1, 0})
    ->Args({4000, 3000, 0, 1})
    ->Args({4000, 3000, 1, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramIntoMemory)
    ->Args({1000, 1000})
    ->Args({4000, 3000})
    ->Unit(benchmark::kMillisecond);

// The same byte count as the program of this size, written from one 1 MiB
// buffer with write(2), then fsync and close.
void BM_PlainWrite(benchmark::State& state) {
  const Size size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  Measured& m = g_measured[size];
  if (m.bytes == 0) {
    state.SkipWithError("run BM_Generate of this size first");
    return;
  }
  const std::string output = (BenchFolder() / "dotrelief-bench-plain.nc").string();
  const std::string chunk(std::size_t{1} << 20, 'G');
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    for (std::uintmax_t left = m.bytes; ok && left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(left, chunk.size()));
      const ssize_t written = ::write(fd, chunk.data(), n);
      ok = written > 0;
      if (ok) left -= static_cast<std::uintmax_t>(written);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    total += Seconds(std::chrono::steady_clock::now() - start);
    state.PauseTiming();
    fs::remove(output);
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("plain write failed");
      break;
    }
  }
  m.plainSeconds = total / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(m.bytes) * state.iterations());
}

BENCHMARK(BM_Generate)
    ->Args({1000, 1000})
    ->Args({4000, 3000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PlainWrite)
    ->Args({1000, 1000})
    ->Args({4000, 3000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void PrintSummary() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("\n%-11s %10s %12s %10s %10s %7s %9s\n", "picture", "lines", "bytes", "generate s",
              "plain s", "ratio", "MB/s");
  for (const auto& [size, m] : g_measured) {
    if (m.generateSeconds <= 0 || m.plainSeconds <= 0) continue;
    std::printf("%5dx%-5d %10lld %12ju %10.3f %10.3f %7.2f %9.1f\n", size.first, size.second,
                static_cast<long long>(m.lines), m.bytes, m.generateSeconds, m.plainSeconds,
                m.generateSeconds / m.plainSeconds, m.bytes / 1e6 / m.generateSeconds);
  }
  for (const int kind : {0, 1}) {
    const auto dots = g_patternSeconds.find({kind, 0});
    const auto lines = g_patternSeconds.find({kind, 1});
    if (dots == g_patternSeconds.end() || lines == g_patternSeconds.end()) continue;
    std::printf("4000x3000 %s, plan and write into memory: dots %.3f s, lines %.3f s, ratio %.2f\n",
                kind == 0 ? "photo-like" : "noise", dots->second, lines->second,
                lines->second / dots->second);
  }
  std::printf("peak resident memory of this process: %.1f MB (largest picture %.1f MB)\n",
              usage.ru_maxrss / 1024.0, 4000 * 3000 * 3 / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}

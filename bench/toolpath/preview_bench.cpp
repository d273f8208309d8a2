// The preview and the figures of a 4000 x 3000 photo-like picture, and the
// command-line tool's --dry-run on it as a BMP file (the whole process, from
// start to exit).
//
// The job cuts the picture 1000 mm wide with a 0.1 mm tip, which the
// parameter check accepts for 4000 pixels across. After the runs a summary
// prints the peak resident memory of this process against the picture's and
// the preview's own size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>

#include "bench/support/photo_like.h"
#include "params/job.h"
#include "params/machine.h"
#include "picture/raster.h"
#include "toolpath/coverage.h"
#include "toolpath/estimate.h"
#include "toolpath/figures.h"
#include "toolpath/plan.h"
#include "toolpath/preview.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

picture::Raster PhotoLike() { return bench_support::PhotoLike(kWidth, kHeight); }

const picture::Raster& Picture() {
  static const picture::Raster picture = PhotoLike();
  return picture;
}

params::Job BenchJob() { return bench_support::PhotoJob(); }

const toolpath::Plan& Plan() {
  static const toolpath::Plan plan = *toolpath::PlanRun(BenchJob(), Picture());
  return plan;
}

void BM_PreviewFitted1600x1200(benchmark::State& state) {
  const double scale = toolpath::FitPreviewScale(Plan(), 1600, 1200);
  for (auto _ : state) {
    benchmark::DoNotOptimize(toolpath::RenderPreview(Plan(), Picture(), scale));
  }
}
BENCHMARK(BM_PreviewFitted1600x1200)->Unit(benchmark::kMillisecond);

// The command line's default scale for this picture: 2 pixels per dot, the
// longer side capped at 8000 pixels.
void BM_PreviewCapped8000(benchmark::State& state) {
  const double scale = toolpath::CappedPreviewScale(Plan(), toolpath::kDefaultPreviewScale);
  for (auto _ : state) {
    benchmark::DoNotOptimize(toolpath::RenderPreview(Plan(), Picture(), scale));
  }
}
BENCHMARK(BM_PreviewCapped8000)->Unit(benchmark::kMillisecond);

// What the preview window asks for zoomed to 2.5 screen pixels per dot: the
// part in view and half a pane around it (a 880 x 480 pane), below the
// scale where the holes are drawn as discs.
void BM_PreviewRegionAt2_5(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        toolpath::RenderPreviewRegion(Plan(), Picture(), 2.5, {4000, 3000, 1760, 960}));
  }
}
BENCHMARK(BM_PreviewRegionAt2_5)->Unit(benchmark::kMillisecond);

void BM_ToneError(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(toolpath::ToneError(Plan(), Picture()));
}
BENCHMARK(BM_ToneError)->Unit(benchmark::kMillisecond);

// The coverage alone, as the tone error computes it: what the tone error
// adds to it is the blur of the seen tone.
void BM_CoverageAlone(benchmark::State& state) {
  for (auto _ : state) {
    const bool done = toolpath::ComputeCoverageInBands(
        Plan(), Picture(), toolpath::CoverageBandCount(Picture()),
        [](int, int, std::span<const float> row) { benchmark::DoNotOptimize(row.data()); });
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_CoverageAlone)->Unit(benchmark::kMillisecond);

// Planning the photo with each law: True tone also decides its light greys
// dot by dot (about a third of this picture's dots), on a copy of the
// picture.
void BM_Plan(benchmark::State& state) {
  params::Job job = BenchJob();
  job.options.depthLaw = static_cast<params::DepthLawKind>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(toolpath::PlanRun(job, Picture()));
}
BENCHMARK(BM_Plan)
    ->Arg(static_cast<int>(params::DepthLawKind::Classic))
    ->Arg(static_cast<int>(params::DepthLawKind::TrueTone))
    ->Unit(benchmark::kMillisecond);

// At most a second: the figures follow the fields as they are typed.
void BM_EstimateSeconds(benchmark::State& state) {
  (void)Plan();  // made once, outside the timing
  for (auto _ : state) {
    benchmark::DoNotOptimize(toolpath::EstimateSeconds(Plan(), Picture(), params::Machine{}));
  }
}
BENCHMARK(BM_EstimateSeconds)->Unit(benchmark::kMillisecond);

// The same picture cut as grooves: a move per pixel, planned through the
// same look-ahead.
const toolpath::Plan& LinesPlan() {
  static const toolpath::Plan plan = [] {
    params::Job job = BenchJob();
    job.options.pattern = params::Pattern::Lines;
    return *toolpath::PlanRun(job, Picture());
  }();
  return plan;
}

void BM_EstimateSecondsLines(benchmark::State& state) {
  (void)LinesPlan();  // made once, outside the timing
  for (auto _ : state) {
    benchmark::DoNotOptimize(toolpath::EstimateSeconds(LinesPlan(), Picture(), params::Machine{}));
  }
}
BENCHMARK(BM_EstimateSecondsLines)->Unit(benchmark::kMillisecond);

void BM_AllFigures(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(toolpath::ComputeFigures(Plan(), Picture(), params::Machine{}));
  }
}
BENCHMARK(BM_AllFigures)->Unit(benchmark::kMillisecond);

// A 24-bit bottom-up BMP of the picture.
void WriteBmp(const fs::path& path, const picture::Raster& r) {
  const std::uint32_t rowBytes = (3 * static_cast<std::uint32_t>(r.width()) + 3) & ~3u;
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(r.height());
  std::ofstream out(path, std::ios::binary);
  auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  out.write("BM", 2);
  put(54 + imageBytes, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(static_cast<std::uint32_t>(r.width()), 4);
  put(static_cast<std::uint32_t>(r.height()), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(imageBytes, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  std::string row(rowBytes, '\0');
  for (int y = r.height() - 1; y >= 0; --y) {
    const std::uint8_t* p = r.row(y);
    for (int x = 0; x < r.width(); ++x) {
      row[3 * x] = static_cast<char>(p[3 * x + 2]);
      row[3 * x + 1] = static_cast<char>(p[3 * x + 1]);
      row[3 * x + 2] = static_cast<char>(p[3 * x]);
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
}

void BM_CliDryRun(benchmark::State& state) {
  const fs::path bmp = fs::temp_directory_path() / "dotrelief_preview_bench.bmp";
  WriteBmp(bmp, Picture());
  const std::string command = std::string(DOTRELIEF_CLI) +
                              " --dry-run --width 1000 --tip-diameter 0.1 " + bmp.string() +
                              " > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("dotrelief-cli failed");
  }
  fs::remove(bmp);
}
BENCHMARK(BM_CliDryRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "Peak resident memory of this process: %.1f MB (picture %.1f MB, 8000 x 6000 preview %.1f "
      "MB)\n",
      usage.ru_maxrss / 1024.0, kWidth * kHeight * 3 / 1e6, 8000 * 6000 / 1e6);
  return 0;
}

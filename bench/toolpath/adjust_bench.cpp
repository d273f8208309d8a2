// The plan of a 4000 x 3000 photo-like picture with picture adjustments
// against the same plan with none: the machined picture (the picture
// itself, or a sharpened copy) and the run plan, as the generation run and
// the preview make them. Two sets: the tones alone (normalize, brightness,
// contrast, gamma), which the plan reads the picture through, and every
// adjustment with sharpen, which makes a new picture. The same pairs for the
// whole program written into memory (a run without the disk), and for the
// preview window's refresh up to the face it shows first (machined picture,
// plan, the face fitted to 1600 x 1200).
// After the runs the ratios of the medians are printed against their limits:
// e.g. build/ci/bench/toolpath/toolpath_adjust_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "bench/support/median_ratios.h"
#include "bench/support/photo_like.h"
#include "params/job.h"
#include "picture/adjust.h"
#include "picture/raster.h"
#include "toolpath/byte_sink.h"
#include "toolpath/gcode_writer.h"
#include "toolpath/plan.h"
#include "toolpath/preview.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// In a middle range that normalize has something to stretch.
picture::Raster PhotoLike() {
  return bench_support::PhotoLike(kWidth, kHeight, {.wave = 40, .ripple = 25, .grain = 30});
}

const picture::Raster& Picture() {
  static const picture::Raster picture = PhotoLike();
  return picture;
}

enum class Set { kNone, kTones, kAll };

params::Job BenchJob(Set set) {
  params::Job job = bench_support::PhotoJob();
  if (set != Set::kNone) {
    job.options.normalize = true;
    job.options.brightness = 10;
    job.options.contrast = 20;
    job.options.gamma = 1.4;
  }
  if (set == Set::kAll) job.options.sharpen = 1;
  return job;
}

// Makes the plan as the generation run and the preview do (the machined
// picture, surveyed as the adjustments write it when they do), then hands
// it and the machined picture to `use`.
template <class Use>
void Planned(const params::Job& job, const Use& use) {
  picture::Raster storage;
  std::optional<toolpath::Survey> survey;
  const picture::Raster& machined = toolpath::MachinedPicture(job, Picture(), storage, &survey);
  const std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, machined, survey);
  use(machined, *plan);
}

void Plan(benchmark::State& state, Set set) {
  const params::Job job = BenchJob(set);
  for (auto _ : state) {
    Planned(job, [](const picture::Raster&, const toolpath::Plan& plan) {
      benchmark::DoNotOptimize(&plan);
    });
  }
}

void BM_PlanPlain(benchmark::State& state) { Plan(state, Set::kNone); }
void BM_PlanToned(benchmark::State& state) { Plan(state, Set::kTones); }
void BM_PlanAdjusted(benchmark::State& state) { Plan(state, Set::kAll); }

void Program(benchmark::State& state, Set set) {
  const params::Job job = BenchJob(set);
  for (auto _ : state) {
    Planned(job, [](const picture::Raster& machined, const toolpath::Plan& plan) {
      toolpath::CountingSink sink;
      benchmark::DoNotOptimize(toolpath::WriteProgram(plan, machined, sink));
    });
  }
}

void BM_ProgramPlain(benchmark::State& state) { Program(state, Set::kNone); }
void BM_ProgramToned(benchmark::State& state) { Program(state, Set::kTones); }
void BM_ProgramAdjusted(benchmark::State& state) { Program(state, Set::kAll); }

void Refresh(benchmark::State& state, Set set) {
  const params::Job job = BenchJob(set);
  for (auto _ : state) {
    Planned(job, [](const picture::Raster& machined, const toolpath::Plan& plan) {
      const double scale = toolpath::FitPreviewScale(plan, 1600, 1200);
      benchmark::DoNotOptimize(toolpath::RenderPreview(plan, machined, scale));
    });
  }
}

void BM_RefreshPlain(benchmark::State& state) { Refresh(state, Set::kNone); }
void BM_RefreshToned(benchmark::State& state) { Refresh(state, Set::kTones); }
void BM_RefreshAdjusted(benchmark::State& state) { Refresh(state, Set::kAll); }

// The adjustment alone, for where the time goes.
void BM_AdjustOnly(benchmark::State& state) {
  const picture::Adjustments adjustments =
      toolpath::PictureAdjustments(BenchJob(Set::kAll).options);
  picture::Raster target;
  for (auto _ : state) {
    picture::Adjust(Picture(), adjustments, target);
    benchmark::DoNotOptimize(target.data());
  }
}

BENCHMARK(BM_PlanPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_PlanToned)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_PlanAdjusted)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_AdjustOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_ProgramPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_ProgramToned)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_ProgramAdjusted)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_RefreshPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_RefreshToned)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_RefreshAdjusted)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  bench_support::MedianRatioReporter reporter(
      {{"BM_PlanToned", "BM_PlanPlain", "the plan without adjustments", 1.3},
       {"BM_PlanAdjusted", "BM_PlanPlain", "the plan without adjustments", 1.3},
       {"BM_ProgramToned", "BM_ProgramPlain", "the program without adjustments", 1.3},
       {"BM_ProgramAdjusted", "BM_ProgramPlain", "the program without adjustments", 1.3},
       {"BM_RefreshToned", "BM_RefreshPlain", "the refresh without adjustments", 1.3},
       {"BM_RefreshAdjusted", "BM_RefreshPlain", "the refresh without adjustments", 1.3}},
      "4000x3000");
  return bench_support::RunBenchmarks(argc, argv, reporter);
}

// Resampling a photo-sized picture to a dot count: 4000 x 3000 to 1000 and
// 200 dots across (shrinking), and 480 x 320 to 2000 across (enlarging).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "picture/raster.h"
#include "picture/resample.h"

namespace {

// Fills every byte the rows hold with pseudo-random values from a fixed seed, so each run
// resamples the same picture.
picture::Raster NoisePicture(int width, int height) {
  picture::Raster r(width, height);
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* p = r.row(y);
    for (std::size_t i = 0; i < r.stride(); ++i) {
      // A 64-bit linear congruential step; only its top byte becomes the sample, in 0..255.
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      p[i] = static_cast<std::uint8_t>(state >> 56);
    }
  }
  return r;
}

void BM_Resample(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  const int across = static_cast<int>(state.range(2));
  const picture::Raster source = NoisePicture(w, h);
  // Rounds across × h / w to the nearest whole number of rows, in 64-bit to avoid overflow: 4000 ×
  // 3000 to 1000 gives 6004000 / 8000 = 750.
  const int down = static_cast<int>((2LL * across * h + w) / (2LL * w));
  for (auto _ : state) benchmark::DoNotOptimize(picture::Resample(source, across, down));
}

BENCHMARK(BM_Resample)
    ->Args({4000, 3000, 1000})
    ->Args({4000, 3000, 200})
    ->Args({480, 320, 2000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

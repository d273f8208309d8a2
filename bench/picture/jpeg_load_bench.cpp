// Speed of the JPEG load on a 24-megapixel colour photograph-like picture,
// against djpeg decoding the same file to /dev/null in the same run.
//
// The load should take at most 1.2 times djpeg's time; the closing line
// prints the ratio of the medians. djpeg runs as a child process, so its
// figure includes process start-up (about a millisecond here).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

// jpeglib.h uses FILE and size_t without including their headers.
#include <jpeglib.h>

#include "bench/support/encode_jpeg.h"
#include "bench/support/median_ratios.h"
#include "picture/jpeg_reader.h"
#include "picture/raster.h"

extern char** environ;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Smooth gradients with mild noise compress and decode like a photograph;
// pure noise would measure little but the entropy decoder.
std::vector<std::uint8_t> MakeLargeJpeg() {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> noise(-12, 12);
  return bench_support::EncodeJpeg(kWidth, kHeight, 90, [&](int y, std::uint8_t* row) {
    for (int x = 0; x < kWidth; ++x) {
      const int base[3] = {x * 255 / kWidth, y * 255 / kHeight, ((x + y) / 16) % 256};
      for (int c = 0; c < 3; ++c) {
        const int v = base[c] + noise(random);
        row[3 * static_cast<std::size_t>(x) + c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
    }
  });
}

struct Picture {
  std::vector<std::uint8_t> bytes;
  std::filesystem::path path;
  Picture() : bytes(MakeLargeJpeg()) {
    path = std::filesystem::temp_directory_path() /
           ("dotrelief-bench-" + std::to_string(::getpid()) + ".jpg");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  ~Picture() {
    std::error_code ignored;  // a leftover temporary file is harmless
    std::filesystem::remove(path, ignored);
  }
};

const Picture& LargePicture() {
  static const Picture picture;
  return picture;
}

// The working bitmap already has the picture's size, as after loading it
// once: the load is decoding alone.
void BM_LoadJpeg(benchmark::State& state) {
  const Picture& picture = LargePicture();
  picture::Raster working(kWidth, kHeight);
  for (auto _ : state) {
    const picture::LoadResult result = picture::LoadJpeg(picture.bytes, working);
    if (!result.ok) state.SkipWithError(result.error.c_str());
    benchmark::DoNotOptimize(working.data());
  }
  state.counters["Mpixel"] = kWidth * kHeight / 1e6;
}
BENCHMARK(BM_LoadJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// A first load: the 72 MB raster is allocated and touched for the first
// time, which on virtual machines costs as much as the decoding or more.
void BM_LoadJpegIntoEmptyBitmap(benchmark::State& state) {
  const Picture& picture = LargePicture();
  for (auto _ : state) {
    picture::Raster working;
    const picture::LoadResult result = picture::LoadJpeg(picture.bytes, working);
    if (!result.ok) state.SkipWithError(result.error.c_str());
    benchmark::DoNotOptimize(working.data());
  }
}
BENCHMARK(BM_LoadJpegIntoEmptyBitmap)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_DjpegToDevNull(benchmark::State& state) {
  const std::string path = LargePicture().path.string();
  const char* argv[] = {"djpeg", "-outfile", "/dev/null", path.c_str(), nullptr};
  double childCpuSeconds = 0;
  for (auto _ : state) {
    pid_t child = 0;
    if (posix_spawnp(&child, "djpeg", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("djpeg cannot be started (package libjpeg-turbo-progs)");
      break;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    childCpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("djpeg failed");
      break;
    }
  }
  // The CPU column counts this process only; the child's own time goes here.
  state.counters["child_cpu_ms"] =
      benchmark::Counter(childCpuSeconds * 1e3 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DjpegToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  bench_support::MedianRatioReporter reporter(
      {{"BM_LoadJpeg", "BM_DjpegToDevNull", "djpeg"},
       {"BM_LoadJpegIntoEmptyBitmap", "BM_DjpegToDevNull", "djpeg"}},
      std::to_string(kWidth) + "x" + std::to_string(kHeight));
  return bench_support::RunBenchmarks(argc, argv, reporter);
}

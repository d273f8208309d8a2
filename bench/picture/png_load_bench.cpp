// Speed of the PNG load on a 24-megapixel colour photograph-like picture,
// against a bare decode of the same file to RGB with libpng's simplified API
// (png_image_begin_read_from_memory / png_image_finish_read) in the same run.
//
// The load should take at most 1.2 times the bare decode; the closing lines
// print the ratios of the medians. Both sides are timed twice: into memory
// that already holds a picture of this size (the fair comparison of the
// decoding), and into memory allocated for the call, as a first load is; there
// the raster's memory is offered for huge pages (picture/raster.h) and a
// plain vector's is not, which is most of the difference.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/median_ratios.h"
#include "picture/loader.h"
#include "picture/raster.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

void AppendToVector(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// Smooth gradients with mild noise compress and decode like a photograph;
// pure noise would measure little but copying stored blocks. Written with
// libpng's defaults (compression level 6, adaptive row filters).
std::vector<std::uint8_t> MakeLargePng() {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> noise(-12, 12);
  std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(kWidth));
  std::vector<std::uint8_t> file;

  // No setjmp: libpng's default error handling aborts the benchmark, and
  // only running out of memory could make writing fail.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &file, &AppendToVector, &FlushNothing);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int base[3] = {x * 255 / kWidth, y * 255 / kHeight, ((x + y) / 16) % 256};
      for (int c = 0; c < 3; ++c) {
        const int v = base[c] + noise(random);
        row[3 * static_cast<std::size_t>(x) + c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

const std::vector<std::uint8_t>& LargePicture() {
  static const std::vector<std::uint8_t> file = MakeLargePng();
  return file;
}

// The working bitmap already has the picture's size, as after loading it
// once: the load is decoding alone.
void BM_LoadPng(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = LargePicture();
  picture::Raster working(kWidth, kHeight);
  for (auto _ : state) {
    const picture::LoadResult result =
        picture::LoadPictureData(picture::Format::Png, file, working);
    if (!result.ok) state.SkipWithError(result.error.c_str());
    benchmark::DoNotOptimize(working.data());
  }
  state.counters["Mpixel"] = kWidth * kHeight / 1e6;
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(BM_LoadPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// A first load: the 72 MB raster is allocated and touched for the first time.
void BM_LoadPngIntoEmptyBitmap(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = LargePicture();
  for (auto _ : state) {
    picture::Raster working;
    const picture::LoadResult result =
        picture::LoadPictureData(picture::Format::Png, file, working);
    if (!result.ok) state.SkipWithError(result.error.c_str());
    benchmark::DoNotOptimize(working.data());
  }
}
BENCHMARK(BM_LoadPngIntoEmptyBitmap)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// The bare decode: libpng's simplified API straight into packed RGB.
bool DecodeWithSimplifiedApi(const std::vector<std::uint8_t>& file, std::uint8_t* rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  return png_image_finish_read(&image, nullptr, rgb, 0, nullptr) != 0;
}

void BM_SimplifiedApi(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = LargePicture();
  std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(kWidth) * kHeight);
  for (auto _ : state) {
    if (!DecodeWithSimplifiedApi(file, rgb.data())) state.SkipWithError("libpng failed");
    benchmark::DoNotOptimize(rgb.data());
  }
}
BENCHMARK(BM_SimplifiedApi)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_SimplifiedApiIntoNewMemory(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = LargePicture();
  for (auto _ : state) {
    std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(kWidth) * kHeight);
    if (!DecodeWithSimplifiedApi(file, rgb.data())) state.SkipWithError("libpng failed");
    benchmark::DoNotOptimize(rgb.data());
  }
}
BENCHMARK(BM_SimplifiedApiIntoNewMemory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  bench_support::MedianRatioReporter reporter(
      {{"BM_LoadPng", "BM_SimplifiedApi", "BM_SimplifiedApi"},
       {"BM_LoadPngIntoEmptyBitmap", "BM_SimplifiedApiIntoNewMemory",
        "BM_SimplifiedApiIntoNewMemory"}},
      std::to_string(kWidth) + "x" + std::to_string(kHeight));
  return bench_support::RunBenchmarks(argc, argv, reporter);
}

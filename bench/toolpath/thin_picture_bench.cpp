// Load and plan time and peak memory on long and thin pictures and a large
// square one: 1 x 2^28, 2^28 x 1 and 16384 x 16384 pixels.
//
// Each picture is written here as a PNG (8-bit RGB, white with a dark pixel
// every 997, deflated as it is generated, so it stays a few megabytes), then
// loaded, surveyed and planned in a child process of its own, whose peak
// resident memory the parent reads when it ends. A picture the reader refuses
// is reported so and planned from a raster built in the child instead, so
// that the plan's cost is measured for every shape. The targets: at most
// twice the raster plus 64 MB, and 10 s per 100 megapixels.
//
// Not a test: run by hand, e.g. build/ci/bench/toolpath/thin_picture_bench
// [WIDTHxHEIGHT ...].
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "params/job.h"
#include "picture/png_reader.h"
#include "picture/raster.h"
#include "toolpath/plan.h"

namespace {

constexpr int kDarkEvery = 997;

bool Dark(std::int64_t pixel) { return pixel % kDarkEvery == 0; }

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32(out, static_cast<std::uint32_t>(crc));
}

// The PNG file of the picture, its rows deflated piece by piece.
std::vector<std::uint8_t> PngOf(int width, int height) {
  std::vector<std::uint8_t> ihdr;
  Put32(ihdr, static_cast<std::uint32_t>(width));
  Put32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace

  z_stream z{};
  deflateInit(&z, 1);
  std::vector<std::uint8_t> idat;
  std::vector<std::uint8_t> raw;
  std::vector<std::uint8_t> out(1 << 20);
  auto pump = [&](int flush) {
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    int status = Z_OK;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      status = deflate(&z, flush);
      idat.insert(idat.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    raw.clear();
  };
  std::int64_t pixel = 0;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < width; ++x, ++pixel) {
      const std::uint8_t v = Dark(pixel) ? static_cast<std::uint8_t>(pixel % 200) : 255;
      raw.insert(raw.end(), {v, v, v});
      if (raw.size() >= (1u << 22)) pump(Z_NO_FLUSH);
    }
    if (raw.size() >= (1u << 22)) pump(Z_NO_FLUSH);
  }
  pump(Z_FINISH);
  deflateEnd(&z);

  std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(file, "IHDR", ihdr);
  Chunk(file, "IDAT", idat);
  Chunk(file, "IEND", {});
  return file;
}

picture::Raster RasterOf(int width, int height) {
  picture::Raster r(width, height);  // white
  std::int64_t pixel = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, ++pixel) {
      if (!Dark(pixel)) continue;
      const auto v = static_cast<std::uint8_t>(pixel % 200);
      r.setPixel(x, y, {v, v, v});
    }
  }
  return r;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// In the child: load, survey and plan; prints one line of figures.
int Measure(int width, int height, const std::vector<std::uint8_t>& png) {
  const auto start = std::chrono::steady_clock::now();
  picture::Raster working;
  const picture::LoadResult loaded = picture::LoadPng(png, working);
  const double loadSeconds = SecondsSince(start);
  std::string load = loaded.ok ? "loaded" : "refused (" + loaded.error + ")";
  if (!loaded.ok) working = RasterOf(width, height);

  params::Job job;
  job.toolDiameter = "0";
  job.dimension = "1000";
  job.widthSpecified = width >= height;
  const auto planStart = std::chrono::steady_clock::now();
  const std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, working);
  const double planSeconds = SecondsSince(planStart);
  std::printf("%dx%d: load %.2f s, %s; survey and plan %.2f s; program %lld lines, %lld bytes\n",
              width, height, loadSeconds, load.c_str(), planSeconds,
              plan ? static_cast<long long>(plan->lineCount) : 0LL,
              plan ? static_cast<long long>(plan->byteCount) : 0LL);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<int, int>> shapes{{1, 1 << 28}, {1 << 28, 1}, {16384, 16384}};
  if (argc > 1) {
    shapes.clear();
    for (int i = 1; i < argc; ++i) {
      int w = 0;
      int h = 0;
      if (std::sscanf(argv[i], "%dx%d", &w, &h) == 2) shapes.emplace_back(w, h);
    }
  }
  for (const auto& [width, height] : shapes) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::uint8_t> png = PngOf(width, height);
    std::printf("%dx%d: PNG of %zu bytes written in %.1f s\n", width, height, png.size(),
                SecondsSince(start));
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) _exit(Measure(width, height, png));
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return 1;
    const double raster = 3.0 * width * height / (1 << 20);
    std::printf("%dx%d: peak %.0f MiB (target %.0f MiB = 2 x raster + 64), exit %d\n", width,
                height, usage.ru_maxrss / 1024.0, 2 * raster + 64,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return 0;
}

#include "toolpath/coverage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace toolpath {

namespace {

constexpr int kWhite = params::kWhiteBrightness;

int BrightnessAt(const picture::Raster& picture, int x, int y, bool invert) {
  const std::uint8_t* p = picture.row(y) + 3 * static_cast<std::size_t>(x);
  const int b = p[0] + p[1] + p[2];
  return invert ? kWhite - b : b;
}

}  // namespace

double CentredDiscShare(double diameter, double side) {
  if (!(diameter > 0) || !(side > 0)) return 0;
  const double r = diameter / 2;
  const double h = side / 2;
  if (r >= h * std::numbers::sqrt2) return 1;
  double area = std::numbers::pi * r * r;
  if (r > h) {
    // Four caps beyond the sides; below the half diagonal they do not meet.
    const double cap = r * r * std::acos(h / r) - h * std::sqrt(r * r - h * h);
    area -= 4 * cap;
  }
  return std::min(1.0, area / (side * side));
}

double Darkness(int b) { return 1 - b / static_cast<double>(kWhite); }

bool ComputeCoverage(const Plan& plan, const picture::Raster& picture, const CoverageRowSink& sink,
                     const std::atomic<bool>* cancel) {
  const int w = picture.width();
  const int h = picture.height();
  const double s = plan.values.step;
  double largest = 0;
  for (int b = 0; b <= kWhite; ++b) {
    if (plan.machined[static_cast<std::size_t>(b)]) {
      largest = std::max(largest, plan.holeDiameter[static_cast<std::size_t>(b)]);
    }
  }
  const int reach = s > 0 ? static_cast<int>(std::ceil(largest / 2 / s)) + 1 : 0;
  std::vector<float> row(static_cast<std::size_t>(w));
  constexpr int n = kCoverageSamples;
  for (int y = 0; y < h; ++y) {
    if (cancel && y % 16 == 0 && cancel->load(std::memory_order_relaxed)) return false;
    for (int x = 0; x < w; ++x) {
      int covered = 0;
      for (int sy = 0; sy < n; ++sy) {
        for (int sx = 0; sx < n; ++sx) {
          const double px = x + (sx + 0.5) / n - 0.5;
          const double py = y + (sy + 0.5) / n - 0.5;
          bool in = false;
          for (int ny = std::max(0, y - reach); ny <= std::min(h - 1, y + reach) && !in; ++ny) {
            for (int nx = std::max(0, x - reach); nx <= std::min(w - 1, x + reach) && !in; ++nx) {
              const int b = BrightnessAt(picture, nx, ny, plan.invert);
              if (!plan.machined[static_cast<std::size_t>(b)]) continue;
              const double r = plan.holeDiameter[static_cast<std::size_t>(b)] / 2 / s;
              const double dx = px - nx;
              const double dy = py - ny;
              in = dx * dx + dy * dy < r * r;
            }
          }
          covered += in ? 1 : 0;
        }
      }
      row[static_cast<std::size_t>(x)] = static_cast<float>(covered) / (n * n);
    }
    sink(y, row);
  }
  return true;
}

std::optional<double> ToneError(const Plan& plan, const picture::Raster& picture,
                                const std::atomic<bool>* cancel) {
  long double sum = 0;
  const bool done = ComputeCoverage(
      plan, picture,
      [&](int y, std::span<const float> coverage) {
        for (std::size_t x = 0; x < coverage.size(); ++x) {
          const int b = BrightnessAt(picture, static_cast<int>(x), y, plan.invert);
          sum += std::fabs(coverage[x] - Darkness(b));
        }
      },
      cancel);
  if (!done) return std::nullopt;
  const double pixels = static_cast<double>(picture.width()) * picture.height();
  return pixels > 0 ? static_cast<double>(sum / pixels) : 0.0;
}

}  // namespace toolpath

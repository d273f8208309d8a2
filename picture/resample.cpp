#include "picture/resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace picture {

namespace {

// The source samples that make one new sample, with their weights (summing
// to 1).
struct Taps {
  std::vector<std::size_t> start;  // per new sample: first index into source/weight
  std::vector<std::size_t> count;
  std::vector<int> source;
  std::vector<float> weight;
};

Taps AxisTaps(int from, int to) {
  Taps taps;
  taps.start.reserve(static_cast<std::size_t>(to));
  taps.count.reserve(static_cast<std::size_t>(to));
  const double scale = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    taps.start.push_back(taps.source.size());
    if (to <= from) {
      // The new pixel's footprint [i x scale, (i + 1) x scale) in source pixels.
      const double left = i * scale;
      const double right = (i + 1) * scale;
      for (int j = static_cast<int>(left); j < from && j < right; ++j) {
        const double overlap = std::min<double>(right, j + 1) - std::max<double>(left, j);
        if (overlap <= 0) continue;
        taps.source.push_back(j);
        taps.weight.push_back(static_cast<float>(overlap / scale));
      }
    } else {
      const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, from - 1.0);
      const int j = std::min(static_cast<int>(centre), from - 1);
      const double t = centre - j;
      taps.source.push_back(j);
      taps.weight.push_back(static_cast<float>(1 - t));
      if (j + 1 < from && t > 0) {
        taps.source.push_back(j + 1);
        taps.weight.push_back(static_cast<float>(t));
      }
    }
    taps.count.push_back(taps.source.size() - taps.start.back());
  }
  return taps;
}

std::uint8_t ToByte(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

Raster Resample(const Raster& source, int width, int height) {
  if (!SizeWithinLimit(width, height)) throw std::length_error("picture too large to resample to");
  Raster result(width, height);
  if (source.empty()) return result;
  const Taps across = AxisTaps(source.width(), width);
  const Taps down = AxisTaps(source.height(), height);

  // Each new row is a weighted sum of source rows already resampled across.
  // A source row serves at most two consecutive new rows when shrinking and a
  // run of them when enlarging, so the last two are kept rather than a whole
  // intermediate picture.
  const std::size_t rowFloats = 3 * static_cast<std::size_t>(width);
  struct Cached {
    int source = -1;
    std::vector<float> values;
  };
  Cached cache[2];
  int oldest = 0;
  auto across_row = [&](int j) -> const std::vector<float>& {
    for (const Cached& c : cache) {
      if (c.source == j) return c.values;
    }
    Cached& c = cache[oldest];
    oldest ^= 1;
    c.source = j;
    c.values.resize(rowFloats);
    const std::uint8_t* in = source.row(j);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width); ++i) {
      float r = 0, g = 0, b = 0;
      for (std::size_t k = across.start[i]; k < across.start[i] + across.count[i]; ++k) {
        const std::uint8_t* p = in + 3 * static_cast<std::size_t>(across.source[k]);
        const float w = across.weight[k];
        r += w * p[0];
        g += w * p[1];
        b += w * p[2];
      }
      c.values[3 * i] = r;
      c.values[3 * i + 1] = g;
      c.values[3 * i + 2] = b;
    }
    return c.values;
  };
  std::vector<float> sum(rowFloats);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (std::size_t k = down.start[y]; k < down.start[y] + down.count[y]; ++k) {
      const float* in = across_row(down.source[k]).data();
      const float w = down.weight[k];
      for (std::size_t i = 0; i < rowFloats; ++i) sum[i] += w * in[i];
    }
    std::uint8_t* out = result.row(static_cast<int>(y));
    for (std::size_t i = 0; i < rowFloats; ++i) out[i] = ToByte(sum[i]);
  }
  return result;
}

}  // namespace picture

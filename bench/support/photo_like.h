// A picture that a photograph stands in for in the benchmarks: smooth tones
// with detail and grain, so that neighbours are of similar but rarely equal
// brightness (what the coverage, the Lines runs and the adjustments meet in
// a photo), made the same on every run.
//
// Contract: deterministic for the same arguments; greys centred on 128 (the
// green byte `tint` higher, clamped), clamped to 0..255.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "params/job.h"
#include "picture/raster.h"

namespace bench_support {

struct PhotoTones {
  double wave = 60;    // amplitude of the broad light and shade
  double ripple = 40;  // amplitude of the finer diagonal detail
  double grain = 40;   // amplitude of the noise, peak to peak
  int tint = 10;       // added to the green byte
};

inline picture::Raster PhotoLike(int width, int height, PhotoTones tones = {}) {
  picture::Raster r(width, height);
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* p = r.row(y);
    for (int x = 0; x < width; ++x, p += 3) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      const double grain = static_cast<double>(state >> 40) / (1 << 24) - 0.5;
      const double v = 128 + tones.wave * std::sin(x / 170.0) * std::cos(y / 230.0) +
                       tones.ripple * std::sin((x + y) / 57.0) + tones.grain * grain;
      const auto g = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
      p[0] = g;
      p[1] = static_cast<std::uint8_t>(std::min(255, g + tones.tint));
      p[2] = g;
    }
  }
  return r;
}

// The job the photo-like picture is cut with: 1000 mm wide, a 3 mm tool
// with a 0.1 mm tip at 30 degrees, so that a 4000 x 3000 picture passes the
// check at one dot per pixel.
inline params::Job PhotoJob() {
  params::Job job;
  job.toolDiameter = "3";
  job.feedrate = "200";
  job.pictureX = "0";
  job.pictureY = "0";
  job.workZ = "0";
  job.clearance = "1";
  job.dimension = "1000";
  job.vAngle = "30";
  job.toolEndDiameter = "0.1";
  return job;
}

}  // namespace bench_support

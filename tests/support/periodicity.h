// How strongly a profile (the mean grey of each column or row of a drawn
// picture) repeats itself: what a moire shows as.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace test_support {

// The strongest periodic component of `profile`, in its own units (grey
// levels): twice the largest magnitude of its discrete Fourier transform
// over the frequencies above 0, over its length.
inline double StrongestPeriod(const std::vector<double>& profile) {
  const auto n = static_cast<int>(profile.size());
  double mean = 0;
  for (const double v : profile) mean += v / n;
  double strongest = 0;
  for (int k = 1; k <= n / 2; ++k) {
    double re = 0;
    double im = 0;
    for (int i = 0; i < n; ++i) {
      const double angle = 2 * std::numbers::pi * k * i / n;
      re += (profile[static_cast<std::size_t>(i)] - mean) * std::cos(angle);
      im -= (profile[static_cast<std::size_t>(i)] - mean) * std::sin(angle);
    }
    strongest = std::max(strongest, 2 * std::hypot(re, im) / n);
  }
  return strongest;
}

}  // namespace test_support

// Work on a picture's rows in bands, one thread each: the adjustments, the
// coverage, the preview and the time estimate all split their work so.
//
// Contract:
// - BandCount gives one band per processor, at most kMaxBands and at most
//   `rows`, and 1 for work of fewer than kBandWorthPixels pixels (not worth
//   a thread), on a single processor, or when the processors are unknown.
// - RunInBands calls work(band) for every band from 0 to bands - 1, band 0
//   on the calling thread and each other on a thread of its own, and returns
//   once all have finished. A thread that cannot be had leaves its band to
//   the calling thread, so every band runs whatever the system allows.
//   `work` must not throw: allocate before, and hand results back through
//   what `work` captures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace picture {

inline constexpr unsigned kMaxBands = 8;
inline constexpr std::int64_t kBandWorthPixels = std::int64_t{1} << 18;

inline int BandCount(std::int64_t pixels, int rows) {
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores < 2 || pixels < kBandWorthPixels || rows < 2) return 1;
  return static_cast<int>(std::min({cores, static_cast<unsigned>(rows), kMaxBands}));
}

template <class Work>
void RunInBands(int bands, const Work& work) {
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(std::max(bands - 1, 0)));
  for (int band = 1; band < bands; ++band) {
    try {
      threads.emplace_back(work, band);
    } catch (const std::system_error&) {
      work(band);  // no thread to be had: this one does the band
    }
  }
  if (bands > 0) work(0);
  for (std::thread& t : threads) t.join();
}

}  // namespace picture

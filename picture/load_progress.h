// How far a picture's load has come, for a window that loads on another
// thread and shows the user that it is working.
//
// Contract:
// - A LoadProgress is watched for the loads made on one thread while a
//   WatchLoad for it lives there; the readers report the rows they have
//   decoded through ReportLoadRows, which costs nothing when no one watches.
// - `done` and `total` are rows of the picture; `total` is 0 until the reader
//   knows the height, and stays 0 for a reader that cannot tell (a GIF, a
//   metafile, an interlaced PNG): the load is then "working", not a share.
// - Any thread may read the counts at any time; they only ever grow within
//   one load.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace picture {

struct LoadProgress {
  std::atomic<std::int64_t> done{0};
  std::atomic<std::int64_t> total{0};

  // Per mille of the rows, or -1 when the reader does not tell.
  int permille() const {
    const std::int64_t all = total.load(std::memory_order_relaxed);
    if (all <= 0) return -1;
    const std::int64_t rows = done.load(std::memory_order_relaxed);
    return static_cast<int>(std::min<std::int64_t>(rows, all) * 1000 / all);
  }
};

// Watches `progress` for the loads on this thread while it lives.
class WatchLoad {
 public:
  explicit WatchLoad(LoadProgress& progress);
  ~WatchLoad();
  WatchLoad(const WatchLoad&) = delete;
  WatchLoad& operator=(const WatchLoad&) = delete;

 private:
  LoadProgress* before_;
};

// `done` of `total` rows are decoded; for the readers.
void ReportLoadRows(std::int64_t done, std::int64_t total) noexcept;

}  // namespace picture

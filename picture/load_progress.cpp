#include "picture/load_progress.h"

namespace picture {

namespace {

// Per thread, so that a load elsewhere (the preview's, a test's) never
// reports into a window's progress.
thread_local LoadProgress* watched = nullptr;

}  // namespace

WatchLoad::WatchLoad(LoadProgress& progress) : before_(watched) {
  progress.done.store(0, std::memory_order_relaxed);
  progress.total.store(0, std::memory_order_relaxed);
  watched = &progress;
}

WatchLoad::~WatchLoad() { watched = before_; }

void ReportLoadRows(std::int64_t done, std::int64_t total) noexcept {
  if (watched == nullptr) return;
  watched->total.store(total, std::memory_order_relaxed);
  watched->done.store(done, std::memory_order_relaxed);
}

}  // namespace picture

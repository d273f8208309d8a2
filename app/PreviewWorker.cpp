/*
 * Runs posted tasks on one thread and keeps only the newest waiting task in pending_, so a new
 * Post replaces any task that has not started yet. running_ holds the cancel flag of the task now
 * running. Run clears it and signals idle_, which is what Halt waits for.
 */
#include "app/PreviewWorker.h"

#include <utility>

namespace app {

// thread_ is declared last, so the mutex, condition variables and fields exist before Run starts.
PreviewWorker::PreviewWorker() : thread_([this] { Run(); }) {}

PreviewWorker::~PreviewWorker() {
  Halt();
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void PreviewWorker::Post(Task task) {
  {
    const std::lock_guard lock(mutex_);
    if (running_) running_->store(true);
    pending_ = std::move(task);
  }
  wake_.notify_one();
}

bool PreviewWorker::CancelLocked() {
  const bool any = running_ || pending_;
  if (running_) running_->store(true);
  pending_ = nullptr;
  return any;
}

void PreviewWorker::Cancel() {
  const std::lock_guard lock(mutex_);
  CancelLocked();
}

bool PreviewWorker::Halt() {
  std::unique_lock lock(mutex_);
  const bool any = CancelLocked();
  idle_.wait(lock, [this] { return !running_; });
  return any;
}

bool PreviewWorker::busy() {
  const std::lock_guard lock(mutex_);
  return running_ || pending_;
}

void PreviewWorker::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || pending_; });
    // Stopping is checked before pending_, so a task still waiting at destruction is never run.
    if (stopping_) return;
    Task task = std::move(pending_);
    pending_ = nullptr;
    // Each task gets a fresh flag, so cancelling one task never marks the next one.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    running_ = cancel;
    lock.unlock();
    // A failure in a task must not end the thread: the task reports its own.
    try {
      task(*cancel);
    } catch (...) {
    }
    task = nullptr;  // what it captured goes before the caller hears it is idle
    lock.lock();
    running_.reset();
    idle_.notify_all();
  }
}

}  // namespace app

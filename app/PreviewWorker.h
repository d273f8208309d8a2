// One background thread for the preview: it runs the task posted last and
// drops the ones overtaken, so a burst of changes costs one computation.
//
// Contract:
// - Post and Cancel never wait: posting cancels the task that runs (its
//   cancel flag turns true) and replaces the one waiting.
// - Halt cancels the running task, drops the waiting one and returns once no
//   task runs: nothing of the preview runs while the caller then changes what
//   the tasks read (a picture load, a run).
// - A task gets its own cancel flag and reads it as often as it can; it owns
//   copies of what it reads, and hands its results back itself (a queued call
//   to the window's thread).
// - The destructor halts and ends the thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace app {

class PreviewWorker {
 public:
  using Task = std::function<void(const std::atomic<bool>& cancel)>;

  PreviewWorker();
  ~PreviewWorker();
  PreviewWorker(const PreviewWorker&) = delete;
  PreviewWorker& operator=(const PreviewWorker&) = delete;

  void Post(Task task);
  void Cancel();
  // True when a task was running or waiting, so its result may never come.
  bool Halt();
  // True while a task runs or waits.
  bool busy();

 private:
  void Run();
  bool CancelLocked();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  Task pending_;
  std::shared_ptr<std::atomic<bool>> running_;  // the running task's flag; null when idle
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace app

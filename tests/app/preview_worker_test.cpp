// The preview's background thread: the task posted last runs, an overtaken
// one is cancelled or never starts, and Halt returns only once nothing runs.
#include <atomic>
#include <future>
#include <latch>
#include <thread>

#include <QTest>

#include "app/PreviewWorker.h"

class PreviewWorkerTest : public QObject {
  Q_OBJECT

 private slots:
  void aNewTaskCancelsTheRunningOneAndReplacesTheWaitingOne();
  void haltWaitsForTheRunningTaskAndDropsTheWaitingOne();
};

namespace {

// A task that says when it starts, then runs until it is cancelled.
app::PreviewWorker::Task RunsUntilCancelled(std::latch& started, std::atomic<bool>& sawCancel,
                                            std::atomic<bool>& returned) {
  return [&](const std::atomic<bool>& cancel) {
    started.count_down();
    while (!cancel) std::this_thread::yield();
    sawCancel = true;
    returned = true;
  };
}

}  // namespace

void PreviewWorkerTest::aNewTaskCancelsTheRunningOneAndReplacesTheWaitingOne() {
  app::PreviewWorker worker;
  std::latch started(1);
  std::atomic<bool> firstCancelled{false};
  std::atomic<bool> firstReturned{false};
  worker.Post(RunsUntilCancelled(started, firstCancelled, firstReturned));
  started.wait();

  std::atomic<bool> overtakenRan{false};
  std::atomic<bool> lastStartedCancelled{true};
  std::promise<void> lastRan;
  worker.Post([&](const std::atomic<bool>&) { overtakenRan = true; });
  worker.Post([&](const std::atomic<bool>& cancel) {
    lastStartedCancelled = cancel.load();  // a fresh flag, not the cancelled task's
    lastRan.set_value();
  });
  lastRan.get_future().wait();
  QVERIFY(firstCancelled);
  QVERIFY(!overtakenRan);
  QVERIFY(!lastStartedCancelled);
}

void PreviewWorkerTest::haltWaitsForTheRunningTaskAndDropsTheWaitingOne() {
  app::PreviewWorker worker;
  QVERIFY(!worker.Halt());  // nothing to stop

  std::latch started(1);
  std::atomic<bool> cancelled{false};
  std::atomic<bool> returned{false};
  worker.Post(RunsUntilCancelled(started, cancelled, returned));
  started.wait();
  // Posting cancels the running task, which may return and let this one
  // start before Halt: then Halt waits for it too. Either way nothing is
  // half done or waiting once Halt returns.
  std::atomic<bool> waitingStarted{false};
  std::atomic<bool> waitingReturned{false};
  worker.Post([&](const std::atomic<bool>&) {
    waitingStarted = true;
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    waitingReturned = true;
  });
  QVERIFY(worker.Halt());
  QVERIFY(returned);
  QCOMPARE(waitingReturned.load(), waitingStarted.load());
  QVERIFY(!worker.busy());

  // The thread goes on serving.
  std::promise<void> laterRan;
  worker.Post([&](const std::atomic<bool>&) { laterRan.set_value(); });
  laterRan.get_future().wait();
}

QTEST_GUILESS_MAIN(PreviewWorkerTest)
#include "preview_worker_test.moc"

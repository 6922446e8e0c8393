/*
 * Maps a plan's outcome onto the report and drives one batch's worker thread. The user-interface
 * thread opens the progress window and starts the worker. It then polls the shared atomic counters
 * every tick, moving the bar and passing Cancel to the engine, until the worker clears its running
 * flag. Finally it joins the worker and returns the worker's result.
 */
#include "transfer/TransferRun.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <thread>

namespace vantrel {

namespace {

int ProgressPercent(const TransferProgress& progress) {
  const std::uint64_t total = progress.totalBytes.load(std::memory_order_relaxed);
  // An empty batch shows as complete, and the division below never divides by zero.
  if (total == 0) return 100;
  const std::uint64_t moved = progress.doneBytes.load(std::memory_order_relaxed) +
                              progress.currentFileBytes.load(std::memory_order_relaxed);
  // Clamped to 100 in case the counters run past the total; for example, 150 bytes moved of 120
  // gives 125, shown as 100.
  return static_cast<int>(std::min<std::uint64_t>(moved * 100 / total, 100));
}

}  // namespace

bool GoesOnAfterPlan(PlanOutcome outcome, TransferReport& report) {
  switch (outcome) {
    case PlanOutcome::kReady:
      return true;
    case PlanOutcome::kNothingToDo:
      report.outcome = TransferOutcome::kNothingToDo;
      break;
    case PlanOutcome::kNameUsed:
      report.outcome = TransferOutcome::kRefused;
      break;
    case PlanOutcome::kCancelled:
      report.outcome = TransferOutcome::kCancelled;
      break;
  }
  return false;
}

void ResetCounters(TransferProgress& progress, std::uint64_t totalBytes) {
  progress.doneBytes.store(0, std::memory_order_relaxed);
  progress.totalBytes.store(totalBytes, std::memory_order_relaxed);
  progress.currentFileBytes.store(0, std::memory_order_relaxed);
  progress.currentIndex.store(0, std::memory_order_relaxed);
}

int RunWorkerWithProgress(TransferContext& context, int mode, const std::function<int()>& worker) {
  TransferProgress& progress = context.engine.Progress();
  ProgressWindow& window = context.ui.progress;
  const bool windowOpen = window.Create(mode);
  if (windowOpen) window.SetPosition(0);

  // A batch that starts after the user interrupted everything stops before its first file.
  progress.continueFlag.store(context.engine.Interrupted() ? 0 : 1, std::memory_order_relaxed);
  // Starts busy, so the loop below leaves the bar alone until the worker clears the flag, and
  // again whenever the worker sets it while moving bytes between counters.
  progress.countersBusy.store(1, std::memory_order_relaxed);
  progress.workerRunning.store(1, std::memory_order_relaxed);

  std::promise<void> ended;
  std::future<void> endedSignal = ended.get_future();
  std::thread thread;
  try {
    thread = context.startThread([&] {
      progress.result.store(worker(), std::memory_order_relaxed);
      // Release: publishes the result, the current index and everything else the worker wrote.
      progress.workerRunning.store(0, std::memory_order_release);
      ended.set_value();
    });
  } catch (const std::system_error&) {
    progress.workerRunning.store(0, std::memory_order_relaxed);
    if (windowOpen) window.Destroy();
    return kWorkerNotStarted;
  }

  // Acquire pairs with the worker's release store, so once this reads 0 the result and counters
  // are visible; the future only shortens the wait, ending it as soon as the worker finishes.
  while (progress.workerRunning.load(std::memory_order_acquire) != 0) {
    if (windowOpen) {
      if (progress.countersBusy.load(std::memory_order_relaxed) == 0) {
        window.SetPosition(ProgressPercent(progress));
      }
      if (window.CancelRequested()) context.engine.CancelTransfer();
    }
    endedSignal.wait_for(context.tick);
  }
  thread.join();
  if (windowOpen) {
    // The counters hold still now: show where the batch ended, so a batch that finished
    // between two ticks still shows its 100.
    window.SetPosition(ProgressPercent(progress));
    window.Destroy();
  }
  return progress.result.load(std::memory_order_relaxed);
}

}  // namespace vantrel

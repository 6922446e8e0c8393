#pragma once
// The course every transfer batch takes, shared by the receive and the transmit run: the plan
// and its questions, the sizing, the worker with the progress window, and the report. Each
// run supplies the four steps that differ. Internal to the runs; threads as in TransferRun.h
// (Work runs on the worker thread, everything else on the user-interface thread).

#include <new>
#include <string>
#include <vector>

#include "transfer/TransferPlan.h"
#include "transfer/TransferRun.h"

namespace vantrel {

class BatchRun {
 public:
  virtual ~BatchRun() = default;

  [[nodiscard]] TransferReport Run() {
    if (names_.empty()) return report_;
    // The user stopped everything before this batch: nothing is asked and nothing moves.
    if (engine_.Interrupted()) {
      report_.outcome = TransferOutcome::kCancelled;
      return report_;
    }
    auto lookUp = [this](std::size_t i) { return LookUp(i); };
    if (!GoesOnAfterPlan(BuildTransferPlan(names_, lookUp, messages_, plan_), report_)) return report_;
    if (!SizeBatch()) return report_;
    const int result = RunWorkerWithProgress(context_, mode_, [this] { return Work(); });
    if (result == kWorkerNotStarted) {
      // Nothing has moved; the system is short of what a thread needs, as of memory.
      messages_.ShowMessage(kMessageMemoryOverflow);
      report_.outcome = TransferOutcome::kFailed;
      return report_;
    }
    Report(result);
    return report_;
  }

 protected:
  BatchRun(TransferContext& context, int mode)
      : context_(context),
        engine_(context.engine),
        progress_(context.engine.Progress()),
        messages_(context.ui.messages),
        mode_(mode) {}

  // What is at the destination under the name of file i.
  virtual DestinationEntry LookUp(std::size_t i) = 0;
  // Sets the counters and gives the buffer its size; false (the user told) ends the batch.
  [[nodiscard]] virtual bool SizeBatch() = 0;
  // Worker thread: moves the planned files; the worker's result.
  virtual int Work() = 0;
  // Tells the user the outcome and sets the report.
  virtual void Report(int result) = 0;

  // The one file buffer of the batch, as large as its largest file; message 26 when there is
  // no memory for it.
  [[nodiscard]] bool AllocateBuffer(std::uint64_t largest) {
    try {
      buffer_.resize(static_cast<std::size_t>(largest));
      return true;
    } catch (const std::bad_alloc&) {
      messages_.ShowMessage(kMessageMemoryOverflow);
      report_.outcome = TransferOutcome::kFailed;
      return false;
    }
  }

  bool Cancelled() const { return progress_.continueFlag.load(std::memory_order_relaxed) == 0; }
  const std::string& CurrentName() const { return names_[progress_.currentIndex.load(std::memory_order_relaxed)]; }

  TransferContext& context_;
  TransactionEngine& engine_;
  TransferProgress& progress_;
  MessagePresenter& messages_;
  const int mode_;
  std::vector<std::string> names_;
  TransferPlan plan_;
  std::vector<std::uint8_t> buffer_;
  TransferReport report_;
};

}  // namespace vantrel

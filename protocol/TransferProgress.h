#pragma once
// The record a transfer run, its worker thread and the engine share while files move.
//
// Threads: the run (user-interface thread) sets it up and reads the counters to draw the
// progress; the worker and the engine (on the worker thread) update it; the user-interface
// thread clears `continueFlag` on Cancel. Flags and counters that only steer or display are
// relaxed: no other data is published through them. `workerRunning` is the exception: the
// worker's release store of 0 publishes everything it wrote (result, current index, the
// partially-written marker), and the run reads them after an acquire load sees 0.

#include <atomic>
#include <cstdint>
#include <string>

namespace vantrel {

struct TransferProgress {
  // 0 once the user asked to cancel. Clear it with TransactionEngine::CancelTransfer, which
  // also wakes a transaction that is waiting for the instrument.
  std::atomic<std::uint32_t> continueFlag{1};
  std::atomic<std::uint32_t> workerRunning{0};
  // While 1 the run does not compute a progress position from the counters below.
  std::atomic<std::uint32_t> countersBusy{0};
  std::atomic<std::uint32_t> currentIndex{0};
  std::atomic<std::int32_t> result{0};
  // Bytes of the current file moved so far; the engine adds per data block.
  std::atomic<std::uint32_t> currentFileBytes{0};
  std::atomic<std::uint64_t> doneBytes{0};
  std::atomic<std::uint64_t> totalBytes{0};

  // A card file whose transmission was abandoned half-way, so the transmit command can delete
  // it. Written on the worker thread only (set by TransmitFile, cleared by the transmit
  // worker); read by the run once `workerRunning` is 0.
  bool partiallyWritten = false;
  std::string partiallyWrittenPath;
};

}  // namespace vantrel

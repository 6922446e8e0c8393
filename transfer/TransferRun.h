#pragma once
// What the receive and the transmit run share: what they need from the program, what they
// report to their caller, and the worker thread that moves a batch while the user-interface
// thread keeps the progress window up to date and turns Cancel into the continue flag.
//
// Threads: a run is called on the user-interface thread and returns when its batch has ended.
// Meanwhile one worker thread per batch runs the transfers (and, inside them, the engine); the
// two share only the engine's TransferProgress (atomics, documented there), the plan, the file
// buffer and the batch's inputs, which the user-interface thread does not touch until the
// worker has ended. The worker may show a message itself (MessagePresenter is thread-safe).

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/TransactionEngine.h"
#include "shell/MessageNumbers.h"
#include "shell/UserInterface.h"
#include "transfer/ComputerFiles.h"
#include "transfer/TransferPlan.h"

namespace vantrel {

// How often the progress window is brought up to date and asked about Cancel.
inline constexpr std::chrono::milliseconds kProgressTick{50};

struct TransferContext {
  TransactionEngine& engine;
  UserInterface& ui;
  // The working value of the computer folder the user last worked in.
  std::string& currentFolder;
  // The free space of the destination on the computer; replaceable in tests.
  FreeSpaceProbe computerFreeSpace = FileSystemFreeSpace;
  // What the batch looks up on the computer before its worker starts; replaceable in tests.
  ComputerLookUps computer{};
  std::chrono::milliseconds tick = kProgressTick;
  // Every transmit batch reads its files back (the program's Verify after Transmit).
  bool verifyAfterTransmit = false;
  // Starts a batch's worker thread; replaceable in tests. A system out of threads throws
  // std::system_error.
  std::function<std::thread(std::function<void()>)> startThread = [](std::function<void()> body) {
    return std::thread(std::move(body));
  };
  // Whether the user asked a walk over the card (a backup) to stop before its next step; may be
  // called from the walk's thread. Empty: only an interrupt stops it.
  std::function<bool()> stopRequested = {};
};

enum class TransferOutcome {
  kCompleted,    // every planned file moved
  kNothingToDo,  // every existing file was answered No
  kRefused,      // the plan or the size test stopped the batch before anything moved
  kCancelled,    // the user cancelled (in the question or while files moved)
  kFailed,       // a file could not be moved; the user has been told
};

// What a run tells its caller (the program's dialog ignores it; the command-line tool turns it
// into its exit status). The user has been told everything already.
struct TransferReport {
  TransferOutcome outcome = TransferOutcome::kNothingToDo;
  // The engine's result when an exchange with the card ended the batch, else TxOk.
  TxResult failure = TxOk;
  // Files written (receive) or sent (transmit) completely.
  std::size_t filesMoved = 0;
  // Transmit with verify: the card paths of files that read back otherwise than they were sent.
  std::vector<std::string> differing;
};

// Whether a batch goes on after its plan was built; otherwise sets the report's outcome.
[[nodiscard]] bool GoesOnAfterPlan(PlanOutcome outcome, TransferReport& report);

// Sets the counters for a batch of `totalBytes`, before its worker starts.
void ResetCounters(TransferProgress& progress, std::uint64_t totalBytes);

// What RunWorkerWithProgress returns when the worker's thread could not be started.
inline constexpr int kWorkerNotStarted = -1;

// Starts `worker` on a new thread with the progress window of `mode` shown, polls until the
// worker has ended, and returns the result it stored in `progress.result`. The caller has set
// up the counters; this sets the continue flag (0 when the engine was interrupted), worker
// running and counters busy to 1. When no thread can be started, the window is destroyed again
// and the result is kWorkerNotStarted.
[[nodiscard]] int RunWorkerWithProgress(TransferContext& context, int mode, const std::function<int()>& worker);

}  // namespace vantrel

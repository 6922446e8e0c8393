#pragma once
// One card step (connecting, a listing, opening a path, a rename, a new folder, a deletion) run
// off the window thread, so the windows keep painting while the card takes its time.
//
// Threads: RunCardStep is called on the window thread and returns once the step has ended.
// Meanwhile one worker thread runs the step (and, inside it, the engine). The window thread
// handles its events every tick through the wait window, holding the user's input back so that
// nothing re-enters the window that started the step; it touches neither the engine (but for
// CancelStep) nor what the step works on until the worker has ended.

#include <chrono>
#include <functional>
#include <string_view>

#include "protocol/TransactionEngine.h"
#include "shell/UserInterface.h"

namespace vantrel {

struct StepTiming {
  // How often the window thread handles its events and looks at Cancel.
  std::chrono::milliseconds tick{20};
  // A step that lasts longer shows the wait window, with its Cancel.
  std::chrono::milliseconds windowDelay{500};
  // The time the delay is measured in; replaceable in tests.
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

// Runs `step` on a worker thread and returns once it has ended; the wait window, if it was
// shown, is gone again. The wait window shows `text` and its Cancel ends the step through the
// engine's CancelStep: the request in progress ends as TxCancelled within a tick. A system out
// of threads runs the step on the calling thread. An exception the step throws is thrown here.
// True when the step was cancelled.
[[nodiscard]] bool RunCardStep(TransactionEngine& engine, WaitWindow& wait, std::string_view text,
                 const std::function<void()>& step, const StepTiming& timing = {});

}  // namespace vantrel

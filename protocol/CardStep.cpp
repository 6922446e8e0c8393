/*
 * Runs the step on a worker thread while the calling thread handles window events every tick and
 * shows the wait window once the step outlasts its delay. After the join it reads and clears the
 * engine's step cancel and rethrows any exception the step threw.
 */
#include "protocol/CardStep.h"

#include <exception>
#include <future>
#include <string>
#include <system_error>
#include <thread>

namespace vantrel {

bool RunCardStep(TransactionEngine& engine, WaitWindow& wait, std::string_view text,
                 const std::function<void()>& step, const StepTiming& timing) {
  engine.ForgetStepCancel();
  std::exception_ptr failure;
  std::promise<void> ended;
  std::future<void> endedSignal = ended.get_future();
  std::thread worker;
  try {
    worker = std::thread([&] {
      try {
        step();
      } catch (...) {
        failure = std::current_exception();
      }
      // Publishes everything the step wrote; the window thread reads it after the join.
      ended.set_value();
    });
  } catch (const std::system_error&) {
    // Out of threads, the step runs here, with no wait window and so no Cancel.
    step();
    const bool cancelled = engine.StepCancelled();
    engine.ForgetStepCancel();
    return cancelled;
  }

  const auto start = timing.now();
  bool windowTried = false;
  bool windowShown = false;
  // Example: with a 20 ms tick and a 500 ms delay, the window is tried after about 25 passes, and
  // only that once.
  while (endedSignal.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    wait.ProcessNonInputEvents();
    if (!windowTried && timing.now() - start >= timing.windowDelay) {
      windowTried = true;
      windowShown = wait.Create();
      if (windowShown) wait.SetText(text);
    }
    if (windowShown && wait.CancelRequested()) engine.CancelStep();
    endedSignal.wait_for(timing.tick);
  }
  worker.join();
  if (windowShown) wait.Destroy();
  const bool cancelled = engine.StepCancelled();
  engine.ForgetStepCancel();
  if (failure) std::rethrow_exception(failure);
  return cancelled;
}

}  // namespace vantrel

/*
 * Keeps a per-thread record of the deadline call that a thread is running, set by each call's own
 * thread, and the steady clock that waits on a call's condition variable.
 */
#include "base/DeadlineCall.h"

namespace vantrel {

namespace {

thread_local std::shared_ptr<CallSignal> runningCall;

class SteadyDeadlineClock final : public DeadlineClock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  void WaitUntil(const std::shared_ptr<CallSignal>& signal, std::unique_lock<std::mutex>& lock,
                 TimePoint deadline) override {
    // The predicate covers spurious wake-ups and returns at once when the answer came before the
    // wait began.
    signal->answer.wait_until(lock, deadline, [&] { return signal->answered; });
  }
};

}  // namespace

std::shared_ptr<CallSignal> RunningDeadlineCall() { return runningCall; }

namespace detail {
void SetRunningDeadlineCall(std::shared_ptr<CallSignal> signal) { runningCall = std::move(signal); }
}  // namespace detail

DeadlineClock& SystemDeadlineClock() {
  static SteadyDeadlineClock clock;
  return clock;
}

}  // namespace vantrel

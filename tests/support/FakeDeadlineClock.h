#pragma once
// A deadline clock on which no time passes by itself: its callers wait for every answer, except
// that a fake file-system call standing for a hung one says, from inside, that its own deadline
// has passed (DeadlinePassesForThisCall) and then blocks until the test releases it. So a test
// shows a call that never answers without waiting for real time, and the calls that do answer
// are never cut short by chance.

#include <chrono>
#include <memory>
#include <mutex>

#include "base/DeadlineCall.h"

namespace vantrel::testing {

class FakeDeadlineClock final : public DeadlineClock {
 public:
  TimePoint Now() const override { return TimePoint{}; }

  void WaitUntil(const std::shared_ptr<CallSignal>& signal, std::unique_lock<std::mutex>& lock,
                 TimePoint) override {
    signal->answer.wait(lock, [&] { return signal->answered || signal->overdue; });
  }

  // Called from inside a fake call: its caller stops waiting for it, as after its deadline.
  static void DeadlinePassesForThisCall() {
    const std::shared_ptr<CallSignal> signal = RunningDeadlineCall();
    if (signal == nullptr) return;
    signal->Raise(&CallSignal::overdue);
  }
};

}  // namespace vantrel::testing

#pragma once
// A deadline clock on which no time passes by itself: its callers wait for every answer, except
// that a fake file-system call standing for a hung one says, from inside, that its own deadline
// has passed (DeadlinePassesForThisCall) and then blocks until the test releases it. So a test
// shows a call that never answers without waiting for real time, and the calls that do answer
// are never cut short by chance.

#include <chrono>
#include <future>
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

// A share that has stopped answering, for tests without windows: every call into it lets its
// own deadline pass and then blocks until the test releases it. Hold it in a shared pointer the
// calls share: a hung call outlives the test's scope.
struct SilentShare {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();

  void Hang() const {
    FakeDeadlineClock::DeadlinePassesForThisCall();
    released.wait();
  }
};

}  // namespace vantrel::testing

#pragma once
// CWindowDeadlineClock: the deadline clock of the window thread. A file-system call that may
// hang (base/DeadlineCall.h) is waited for here without freezing the window: while the answer
// is awaited the thread goes on painting and handling timers, sockets and the system's events;
// only the user's input (keys, the mouse, touch) waits, and is handled once the answer or the
// deadline has come, so nothing the user does meanwhile runs in the middle of the caller's
// work. The call wakes the thread when it answers; the deadline wakes it otherwise.
//
// Threads: on the thread of the application object, as above; on any other thread (a batch's
// worker, or no application at all) it waits as the clock it keeps time with. Time is that
// clock's: the computer's, or a test's on which deadlines pass only call by call.

#include <memory>
#include <mutex>

#include "base/DeadlineCall.h"

namespace vantrel::gui {

class CWindowDeadlineClock final : public DeadlineClock {
 public:
  explicit CWindowDeadlineClock(DeadlineClock& time = SystemDeadlineClock()) : time_(time) {}

  // The program's: the computer's time.
  static CWindowDeadlineClock& Shared();

  TimePoint Now() const override { return time_.Now(); }
  void WaitUntil(const std::shared_ptr<CallSignal>& signal, std::unique_lock<std::mutex>& lock,
                 TimePoint deadline) override;

 private:
  DeadlineClock& time_;
};

// `clock` when one is given, else the window thread's.
inline DeadlineClock& WindowClockOr(DeadlineClock* clock) {
  return clock != nullptr ? *clock : CWindowDeadlineClock::Shared();
}

}  // namespace vantrel::gui

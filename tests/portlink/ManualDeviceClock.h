#pragma once
// A device clock that moves only when the test says so, so that seconds of cable time pass in
// milliseconds. Advance wakes every thread waiting on it; a free-running clock instead jumps to
// the deadline of whoever waits, for tests that do not care about the pace.
//
// Threads: waiters are backend threads, Advance comes from the test's thread. A waiter's
// condition variable and mutex are kept while it waits, so Advance may only be called while
// the devices that wait on this clock exist (as a test does, between opening and closing).

#include <algorithm>
#include <vector>

#include "portlink/DeviceClock.h"

namespace vantrel::portlink::testing {

class ManualDeviceClock final : public DeviceClock {
 public:
  TimePoint Now() const override {
    std::lock_guard guard(mutex_);
    return now_;
  }

  void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                 TimePoint deadline) override {
    const Waiter self{&changed, lock.mutex()};
    {
      std::lock_guard guard(mutex_);
      if (now_ >= deadline) {
        return;
      }
      if (freeRunning_ && deadline != kNever) {
        now_ = deadline;
        return;
      }
      waiters_.push_back(self);
    }
    // Advance locks this waiter's mutex before it notifies, so the notification cannot fall
    // between the look at the time above and the wait.
    changed.wait(lock);
    std::lock_guard guard(mutex_);
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), self));
  }

  void Advance(std::chrono::nanoseconds step) {
    std::vector<Waiter> waiters;
    {
      std::lock_guard guard(mutex_);
      now_ += step;
      waiters = waiters_;
    }
    WakeAll(waiters);
  }

  void SetFreeRunning(bool freeRunning) {
    std::vector<Waiter> waiters;
    {
      std::lock_guard guard(mutex_);
      freeRunning_ = freeRunning;
      waiters = waiters_;
    }
    WakeAll(waiters);
  }

 private:
  struct Waiter {
    std::condition_variable* changed;
    std::mutex* mutex;
    bool operator==(const Waiter&) const = default;
  };

  static void WakeAll(const std::vector<Waiter>& waiters) {
    for (const Waiter& waiter : waiters) {
      std::lock_guard lock(*waiter.mutex);
      waiter.changed->notify_all();
    }
  }

  mutable std::mutex mutex_;
  TimePoint now_{};
  bool freeRunning_ = false;
  std::vector<Waiter> waiters_;
};

}  // namespace vantrel::portlink::testing

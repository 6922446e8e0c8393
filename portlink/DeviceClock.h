#pragma once
// The time a backend goes by when it paces output to a cable: now, and a wait on a condition
// variable until a deadline or a notification. The system's steady clock in the library; tests
// put in a clock they move by hand, so that seconds of cable time pass in milliseconds.
//
// Threads: any thread may ask the time or wait; a waiter holds its own mutex, as with
// std::condition_variable, and is woken by a notification of its condition variable or by the
// clock reaching its deadline.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vantrel::portlink {

class DeviceClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  // A deadline that never comes: wait for a notification only.
  static constexpr TimePoint kNever = TimePoint::max();

  virtual ~DeviceClock() = default;
  virtual TimePoint Now() const = 0;
  // Returns on a notification of |changed|, once |deadline| has come, or spuriously; callers
  // check their condition again.
  virtual void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                         TimePoint deadline) = 0;
};

class SteadyDeviceClock final : public DeviceClock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                 TimePoint deadline) override {
    // A deadline at the end of time would overflow inside the timed wait and return at once.
    if (deadline == kNever) {
      changed.wait(lock);
    } else {
      changed.wait_until(lock, deadline);
    }
  }
};

}  // namespace vantrel::portlink

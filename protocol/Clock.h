#pragma once
// The one clock that every deadline, pause and sleep of the instrument protocol reads: wrapping
// 32-bit milliseconds, compared only as unsigned differences, so a deadline that straddles the
// wrap holds like any other. The system clock waits in real time; the fake clock of the tests
// jumps straight to the next thing that can happen, so a 60 s time-out passes instantly.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace vantrel {

// Milliseconds from `start` to `now`, correct across the 32-bit wrap.
constexpr std::uint32_t Elapsed(std::uint32_t start, std::uint32_t now) { return now - start; }

// Something a thread can sleep on until it is woken or a time has passed: the reply queue.
class Waitable {
 public:
  virtual ~Waitable() = default;
  // True when the waiter has something to do and must not sleep.
  virtual bool Ready() = 0;
  // Sleeps up to `ms` milliseconds of real time, returning early once woken. May return early
  // for no reason; callers look again.
  virtual void WaitRealTime(std::uint32_t ms) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint32_t Now() = 0;
  virtual void Sleep(std::uint32_t ms) = 0;
  // Returns once `waitable` is ready, or after `ms` milliseconds at most; may return sooner.
  virtual void WaitFor(Waitable& waitable, std::uint32_t ms) = 0;
};

// Milliseconds of the system's monotonic clock.
class SystemClock final : public Clock {
 public:
  std::uint32_t Now() override;
  void Sleep(std::uint32_t ms) override;
  void WaitFor(Waitable& waitable, std::uint32_t ms) override;
};

// A clock for tests: time moves only when the code under test sleeps or waits, and then jumps
// to the next scheduled action or to the end of the wait. Actions (an instrument's late reply,
// a press of Cancel) run on the waiting thread at their time. Used from one thread only.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::uint32_t start = 0) : start_(start) {}

  std::uint32_t Now() override { return static_cast<std::uint32_t>(start_ + elapsed_); }
  void Sleep(std::uint32_t ms) override;
  void WaitFor(Waitable& waitable, std::uint32_t ms) override;

  // Runs `action` once the clock reaches `delay` milliseconds from now.
  void After(std::uint32_t delay, std::function<void()> action);
  // Stalled, a wait with nothing scheduled before its end does not jump ahead: time stands
  // still and the waiter sleeps in real time until it is woken, as before a peer that never
  // answers and a deadline that never comes. For tests of what ends such a wait from another
  // thread (a cancel). Any thread may set it: a test lets time run again once it has cancelled.
  void SetStalled(bool stalled) { stalled_.store(stalled); }
  // How many waits have stalled so far; any thread may ask, to tell that the waiter is stuck.
  int StalledWaits() const { return stalledWaits_.load(); }
  // Milliseconds since the clock was made (does not wrap).
  std::uint64_t Passed() const { return elapsed_; }
  // Every Sleep in order, as (time it began, length).
  const std::vector<std::pair<std::uint64_t, std::uint32_t>>& Sleeps() const { return sleeps_; }

 private:
  // Moves to `target`, running every action due on the way in time order.
  void AdvanceTo(std::uint64_t target);

  std::uint32_t start_;
  std::uint64_t elapsed_ = 0;
  std::uint64_t nextOrder_ = 0;
  std::atomic<bool> stalled_{false};
  std::atomic<int> stalledWaits_{0};
  // Keyed by (due time, order of scheduling), so equal times run first come, first served.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::function<void()>> actions_;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> sleeps_;
};

}  // namespace vantrel

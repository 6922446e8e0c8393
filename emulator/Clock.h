#pragma once
// The one clock that the instrument's delays and pacing read, so that tests can drive time.

#include <chrono>

namespace vantrel::emulator {

using TimePoint = std::chrono::steady_clock::time_point;
using Milliseconds = std::chrono::milliseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint Now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
};

// Time that moves only when told to; for tests.
class ManualClock final : public Clock {
 public:
  TimePoint Now() const override { return now_; }
  void Advance(std::chrono::steady_clock::duration by) { now_ += by; }
  void AdvanceTo(TimePoint to) {
    if (to > now_) now_ = to;
  }

 private:
  TimePoint now_{};
};

}  // namespace vantrel::emulator

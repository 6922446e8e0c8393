#pragma once
// The system clock with the engine's fixed pauses cut short, for tests against the stand-in
// instrument: deadlines and waits for replies run in real time as in the program, but a pause
// (the instrument's moment before the mode query, the pacing of transmitted blocks, a refused
// message offered again) lasts a millisecond at most. The stand-in handles each message in
// order and needs none of them. A test whose point is a pause uses the program's clock, or the
// fake clock that records every pause.

#include <algorithm>
#include <cstdint>

#include "protocol/Clock.h"

namespace vantrel::testing {

class ShortPauseClock final : public Clock {
 public:
  std::uint32_t Now() override { return system_.Now(); }
  void Sleep(std::uint32_t ms) override { system_.Sleep(std::min<std::uint32_t>(ms, 1)); }
  void WaitFor(Waitable& waitable, std::uint32_t ms) override { system_.WaitFor(waitable, ms); }

 private:
  SystemClock system_;
};

}  // namespace vantrel::testing

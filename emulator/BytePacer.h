#pragma once
// Paces a byte stream to the speed of a MIDI cable: at 31250 baud a byte (start bit, eight
// data bits, stop bit) takes 320 microseconds, 3125 bytes a second. Budgets never add up
// beyond a short burst, so a pause does not buy a flood afterwards.

#include <cstddef>
#include <limits>

#include "emulator/Clock.h"

namespace vantrel::emulator {

class BytePacer {
 public:
  // 0 baud: no pacing.
  explicit BytePacer(unsigned baud);

  bool Paced() const { return paced_; }
  // Bytes that may go now.
  std::size_t Budget(TimePoint now) const;
  void Spend(std::size_t bytes, TimePoint now);
  // When the next byte may go.
  TimePoint ReadyAt() const { return next_; }

 private:
  static constexpr std::size_t kBurstBytes = 32;

  bool paced_;
  std::chrono::nanoseconds perByte_;
  TimePoint next_{};
};

}  // namespace vantrel::emulator

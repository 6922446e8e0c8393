#include "emulator/BytePacer.h"

#include <algorithm>

namespace vantrel::emulator {
namespace {

// A MIDI byte on the wire: a start bit, eight data bits and a stop bit.
constexpr unsigned kBitsPerByte = 10;

}  // namespace

BytePacer::BytePacer(unsigned baud)
    : paced_(baud > 0),
      perByte_(paced_ ? std::chrono::nanoseconds(1'000'000'000LL * kBitsPerByte / baud)
                      : std::chrono::nanoseconds(0)) {}

std::size_t BytePacer::Budget(TimePoint now) const {
  if (!paced_) return std::numeric_limits<std::size_t>::max();
  if (now < next_) return 0;
  const auto owed = static_cast<std::size_t>((now - next_) / perByte_) + 1;
  return std::min(owed, kBurstBytes);
}

void BytePacer::Spend(std::size_t bytes, TimePoint now) {
  if (!paced_) return;
  const TimePoint earliest = now - perByte_ * static_cast<long long>(kBurstBytes - 1);
  next_ = std::max(next_, earliest) + perByte_ * static_cast<long long>(bytes);
}

}  // namespace vantrel::emulator

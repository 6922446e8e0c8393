#pragma once
// Cuts whole SysEx messages (F0 ... F7) out of a raw MIDI byte stream as it arrives from a
// cable: real-time bytes (F8-FF) are dropped wherever they appear, data bytes outside a
// message are stray and dropped, any other status byte inside a message breaks that message
// off, and a message longer than the bound is discarded up to its F7.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vantrel::emulator {

class SysExFramer {
 public:
  using MessageHandler = std::function<void(std::span<const std::uint8_t>)>;

  explicit SysExFramer(std::size_t maxLength) : maxLength_(maxLength) {}

  // Calls `onMessage` for each message completed by these bytes, F0 and F7 included.
  void Feed(std::span<const std::uint8_t> bytes, const MessageHandler& onMessage);
  // Forgets a message in progress (the connection ended).
  void Reset();

  // Messages dropped for their length since the last reset.
  std::size_t OverlongCount() const { return overlongCount_; }

 private:
  enum class State { Outside, Inside, Skipping };

  std::size_t maxLength_;
  State state_ = State::Outside;
  std::vector<std::uint8_t> message_;
  std::size_t overlongCount_ = 0;
};

}  // namespace vantrel::emulator

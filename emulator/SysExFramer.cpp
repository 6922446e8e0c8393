#include "emulator/SysExFramer.h"

namespace vantrel::emulator {
namespace {

constexpr std::uint8_t kStart = 0xF0;
constexpr std::uint8_t kEnd = 0xF7;
constexpr std::uint8_t kFirstRealTime = 0xF8;

}  // namespace

void SysExFramer::Feed(std::span<const std::uint8_t> bytes, const MessageHandler& onMessage) {
  for (const std::uint8_t byte : bytes) {
    if (byte >= kFirstRealTime) continue;
    if (byte == kStart) {
      state_ = State::Inside;
      message_.clear();
      message_.push_back(byte);
      continue;
    }
    if (byte < 0x80) {
      if (state_ != State::Inside) continue;
      if (message_.size() + 1 >= maxLength_) {
        // No room left for the F7: the message can never be whole.
        ++overlongCount_;
        message_.clear();
        state_ = State::Skipping;
        continue;
      }
      message_.push_back(byte);
      continue;
    }
    // F7 or another status byte: either ends whatever was open.
    if (byte == kEnd && state_ == State::Inside) {
      message_.push_back(byte);
      onMessage(message_);
    }
    message_.clear();
    state_ = State::Outside;
  }
}

void SysExFramer::Reset() {
  state_ = State::Outside;
  message_.clear();
  overlongCount_ = 0;
}

}  // namespace vantrel::emulator

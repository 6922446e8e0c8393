#include "portlink/MidiStreamParser.h"

namespace vantrel::portlink {
namespace {

constexpr std::uint8_t kSysExStart = 0xF0;
constexpr std::uint8_t kSysExEnd = 0xF7;
constexpr std::uint8_t kFirstRealTime = 0xF8;

}  // namespace

std::size_t MidiMessageLength(std::uint8_t status) {
  if (!(status & 0x80)) {
    return 0;
  }
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 2;
    case 0xF0:
      break;
    default:
      return 3;
  }
  switch (status) {
    case 0xF1:  // time code quarter frame
    case 0xF3:  // song select
      return 2;
    case 0xF2:  // song position
      return 3;
    case 0xF6:  // tune request
      return 1;
    default:
      return 0;
  }
}

void MidiStreamParser::Feed(std::span<const std::uint8_t> bytes, Sink& sink) {
  for (std::uint8_t byte : bytes) {
    FeedByte(byte, sink);
  }
}

void MidiStreamParser::Reset() {
  inSysEx_ = false;
  sysExLength_ = 0;
  runningStatus_ = 0;
  messageLength_ = 0;
  messageExpected_ = 0;
}

void MidiStreamParser::Interrupt(Sink& sink) {
  if (inSysEx_) {
    EndSysEx(false, sink);
  }
  Reset();
}

void MidiStreamParser::FeedByte(std::uint8_t byte, Sink& sink) {
  if (byte >= kFirstRealTime) {
    // Real-time bytes interrupt nothing: the message around them goes on afterwards.
    sink.OnRealTime(byte);
    return;
  }
  if (byte & 0x80) {
    BeginStatus(byte, sink);
    return;
  }
  if (inSysEx_) {
    if (sysExLength_ == sysEx_.size()) {
      FlushSysEx(false, sink);
    }
    sysEx_[sysExLength_++] = byte;
    return;
  }
  if (messageExpected_ == 0) {
    if (runningStatus_ == 0) {
      return;  // a stray data byte with no status to belong to
    }
    message_[0] = runningStatus_;
    messageLength_ = 1;
    messageExpected_ = MidiMessageLength(runningStatus_);
  }
  message_[messageLength_++] = byte;
  if (messageLength_ == messageExpected_) {
    sink.OnShortMessage(std::span(message_.data(), messageLength_));
    messageLength_ = 0;
    messageExpected_ = 0;
  }
}

void MidiStreamParser::BeginStatus(std::uint8_t status, Sink& sink) {
  if (inSysEx_) {
    EndSysEx(status == kSysExEnd, sink);
    if (status == kSysExEnd) {
      return;
    }
  }
  // A new status byte abandons a message still missing data bytes, as a receiver on a cable
  // must.
  messageLength_ = 0;
  messageExpected_ = 0;
  if (status == kSysExStart) {
    runningStatus_ = 0;
    inSysEx_ = true;
    sysEx_[0] = status;
    sysExLength_ = 1;
    return;
  }
  if (status == kSysExEnd) {
    return;  // an end with no start
  }
  const std::size_t length = MidiMessageLength(status);
  runningStatus_ = status < 0xF0 ? status : 0;
  if (length == 0) {
    return;
  }
  message_[0] = status;
  messageLength_ = 1;
  messageExpected_ = length;
  if (length == 1) {
    sink.OnShortMessage(std::span(message_.data(), 1));
    messageLength_ = 0;
    messageExpected_ = 0;
  }
}

// Ends the SysEx message being gathered and delivers its last piece. A message cut short by
// another status byte gets no F7 of its own, so the receiver can tell it is incomplete.
void MidiStreamParser::EndSysEx(bool terminated, Sink& sink) {
  if (terminated) {
    // The F7 belongs to the last piece; a full buffer first goes out on its own.
    if (sysExLength_ == sysEx_.size()) {
      FlushSysEx(false, sink);
    }
    sysEx_[sysExLength_++] = kSysExEnd;
  }
  FlushSysEx(true, sink);
}

void MidiStreamParser::FlushSysEx(bool ends, Sink& sink) {
  if (sysExLength_ > 0) {
    sink.OnSysExChunk(std::span(sysEx_.data(), sysExLength_), ends);
  }
  sysExLength_ = 0;
  if (ends) {
    inSysEx_ = false;
  }
}

}  // namespace vantrel::portlink

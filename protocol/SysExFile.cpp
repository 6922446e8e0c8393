/*
 * Splits a whole .syx buffer into its SysEx messages, each kept with its F0 and F7, and returns
 * either every message or none, with the kind of the first fault and its byte offset;
 * SysExFileFaultText turns that fault into text for the user.
 */
#include "protocol/SysExFile.h"

namespace vantrel::protocol {

namespace {

constexpr std::uint8_t kSysExStart = 0xF0;
constexpr std::uint8_t kSysExEnd = 0xF7;
constexpr std::uint8_t kFirstRealTime = 0xF8;

// The returned content has no messages, so a fault never comes with part of the file.
SysExFileContent Fault(SysExFileFault fault, std::size_t offset) {
  SysExFileContent content;
  content.fault = fault;
  content.offset = offset;
  return content;
}

}  // namespace

SysExFileContent ParseSysExFile(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return Fault(SysExFileFault::kEmpty, 0);
  SysExFileContent content;
  bool inMessage = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t byte = bytes[i];
    if (!inMessage) {
      // Between messages even a real-time byte is a fault, since the real-time skip below applies
      // only inside a message.
      if (byte != kSysExStart) return Fault(SysExFileFault::kOutsideMessage, i);
      inMessage = true;
      start = i;
      content.messages.emplace_back(1, byte);
      continue;
    }
    if (byte >= kFirstRealTime) continue;
    // A second F0 before F7 lands here too; data bytes below 0x80 are kept.
    if (byte >= 0x80 && byte != kSysExEnd) return Fault(SysExFileFault::kStatusInsideMessage, i);
    content.messages.back().push_back(byte);
    if (byte == kSysExEnd) inMessage = false;
  }
  // The offset is that message's F0, not the end of the file.
  if (inMessage) return Fault(SysExFileFault::kUnterminated, start);
  return content;
}

std::string SysExFileFaultText(SysExFileFault fault) {
  switch (fault) {
    case SysExFileFault::kNone:
      return {};
    case SysExFileFault::kEmpty:
      return "the file is empty; a SysEx file holds at least one message from F0 to F7";
    case SysExFileFault::kOutsideMessage:
      return "a byte outside any SysEx message (each message begins with F0)";
    case SysExFileFault::kStatusInsideMessage:
      return "a status byte inside a SysEx message, which ends only with F7";
    case SysExFileFault::kUnterminated:
      return "the SysEx message that begins here has no end (F7) in this file";
  }
  // Reached only for a value outside the enumerators.
  return {};
}

}  // namespace vantrel::protocol

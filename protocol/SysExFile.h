#pragma once
// A SysEx file (.syx): nothing but whole System Exclusive messages, each from F0 to F7, one
// after the other. Reading one is all or nothing: a file with anything else in it yields no
// message at all, only where the first fault lies, so that a damaged file is never half sent.
// Real-time bytes (F8 to FF) inside a message are dropped, as a MIDI cable's receiver drops
// them. Pure: no I/O; the bytes are untrusted.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantrel::protocol {

enum class SysExFileFault {
  kNone,
  kEmpty,                // the file holds no byte at all
  kOutsideMessage,       // a byte before the first F0 or between an F7 and the next F0
  kStatusInsideMessage,  // a status byte other than F7 or real-time inside a message
  kUnterminated,         // the last message has no F7; `offset` is where it begins
};

struct SysExFileContent {
  // Empty unless `fault` is kNone.
  std::vector<std::vector<std::uint8_t>> messages;
  SysExFileFault fault = SysExFileFault::kNone;
  // The byte offset of the fault in the file.
  std::size_t offset = 0;
};

[[nodiscard]] SysExFileContent ParseSysExFile(std::span<const std::uint8_t> bytes);

// What is wrong, for a message after "byte offset N: ".
std::string SysExFileFaultText(SysExFileFault fault);

}  // namespace vantrel::protocol

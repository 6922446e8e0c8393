#pragma once
// A SysEx message of a given length for the port tests: F0, a counting pattern that shows where
// bytes went missing or out of order, F7.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel::portlink::testing {

inline std::vector<std::uint8_t> SysEx(std::size_t length, std::uint8_t seed = 0) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<std::uint8_t>((i + seed) & 0x7F);
  }
  bytes.front() = 0xF0;
  bytes.back() = 0xF7;
  return bytes;
}

}  // namespace vantrel::portlink::testing

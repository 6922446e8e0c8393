#pragma once
// The byte order of every number in a Standard MIDI File's chunks: most significant byte first.
// The caller has checked that the bytes are there.

#include <cstdint>

namespace vantrel {

inline std::uint16_t ReadBig16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline std::uint32_t ReadBig32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

inline void WriteBig16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 8);
  out[1] = static_cast<std::uint8_t>(value);
}

inline void WriteBig32(std::uint8_t* out, std::uint32_t value) {
  WriteBig16(out, static_cast<std::uint16_t>(value >> 16));
  WriteBig16(out + 2, static_cast<std::uint16_t>(value));
}

}  // namespace vantrel

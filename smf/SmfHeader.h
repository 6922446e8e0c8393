#pragma once
// The header chunk that opens every Standard MIDI File: "MThd", the length of its data (6),
// then the format, the number of track chunks and the division, each a big-endian 16-bit
// field. The converter reads it strictly; the computer folder listing and the SMF Convert
// dialog only look at the format's low byte before offering a file, and the converter then
// says what is wrong with one that only looked like format 1.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vantrel {

inline constexpr std::size_t kSmfHeaderSize = 14;
// The length a well-formed header gives for its data.
inline constexpr std::uint32_t kSmfHeaderDataLength = 6;

struct SmfHeader {
  std::uint32_t length = kSmfHeaderDataLength;
  std::uint16_t format = 0;
  std::uint16_t trackCount = 0;
  std::uint16_t division = 0;
};

// The header at the start of `bytes`; none when there are fewer than kSmfHeaderSize bytes or
// they do not start with "MThd". The fields are not checked.
[[nodiscard]] std::optional<SmfHeader> ReadSmfHeader(std::span<const std::uint8_t> bytes);

// Writes `header` into the first kSmfHeaderSize bytes of `out`, which must hold them.
void WriteSmfHeader(std::span<std::uint8_t, kSmfHeaderSize> out, const SmfHeader& header);

// Whether `bytes` start with a header whose format field has 1 in its low byte: what marks a
// file as one to convert in the listings, before the converter reads it.
[[nodiscard]] bool IsSmfFormat1Header(std::span<const std::uint8_t> bytes);

}  // namespace vantrel

#pragma once
// The 7-bit packing of file data inside data blocks, and the two block checksums. Pure
// functions over byte spans. Outside bytes are untrusted: a call whose input is out of range,
// or whose result would not fit its destination, writes nothing and returns 0.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vantrel::protocol {

// File bytes one data block carries at most, and their encoded size.
inline constexpr std::size_t kMaxBlockFileBytes = 210;
inline constexpr std::size_t kMaxBlockEncodedBytes = 240;

// Encoded size of `count` file bytes: count + (count + 6) / 7.
constexpr std::size_t EncodedLength(std::size_t count) { return count + (count + 6) / 7; }

// Packs 1 to 210 source bytes into destination; returns the encoded length, or 0 (nothing
// written) for an empty or oversized source or a destination too small.
[[nodiscard]] std::size_t EncodeBlock(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination);

// Unpacks 1 to 240 encoded bytes into destination; returns the decoded length, or 0 (nothing
// written) for an empty or oversized source, a destination too small, or a source whose last
// group is a header byte alone (no encoder produces one: the block was cut).
[[nodiscard]] std::size_t DecodeBlock(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination);

// The checksum byte of an outgoing block: covers 02 02, the block number and the encoded data.
std::uint8_t BlockChecksum(std::span<const std::uint8_t> encoded, std::uint8_t blockNumber);

// The checksum expected for bytes taken from a received block (from its offset 6 up to the
// byte before the checksum).
std::uint8_t ReceivedChecksum(std::span<const std::uint8_t> bytes);

}  // namespace vantrel::protocol

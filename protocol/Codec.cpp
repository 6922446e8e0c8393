#include "protocol/Codec.h"

#include <algorithm>

namespace vantrel::protocol {

namespace {

constexpr std::size_t kGroupBytes = 7;                  // file bytes behind one header byte
constexpr std::size_t kEncodedGroup = kGroupBytes + 1;  // header byte plus seven data bytes

// File bytes that `count` encoded bytes stand for, or 0 when no encoder could have produced
// that many: a group that is a header byte alone carries nothing and marks a cut block.
constexpr std::size_t DecodedLength(std::size_t count) {
  if (count % kEncodedGroup == 1) return 0;
  return count - (count + kEncodedGroup - 1) / kEncodedGroup;
}

// Both checksums bring the covered bytes' sum to a multiple of 128.
constexpr std::uint8_t Complement7(unsigned sum) {
  const unsigned low = sum & 0x7F;
  return static_cast<std::uint8_t>(low == 0 ? 0 : 128 - low);
}

}  // namespace

std::size_t EncodeBlock(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination) {
  if (source.empty() || source.size() > kMaxBlockFileBytes) return 0;
  const std::size_t length = EncodedLength(source.size());
  if (destination.size() < length) return 0;

  std::size_t out = 0;
  for (std::size_t start = 0; start < source.size(); start += kGroupBytes) {
    const std::size_t groupSize = std::min(kGroupBytes, source.size() - start);
    const std::size_t headerAt = out++;
    std::uint8_t header = 0;
    for (std::size_t i = 0; i < groupSize; ++i) {
      const std::uint8_t byte = source[start + i];
      header |= static_cast<std::uint8_t>((byte >> 7) << (6 - i));
      destination[out++] = byte & 0x7F;
    }
    destination[headerAt] = header;
  }
  return out;
}

std::size_t DecodeBlock(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination) {
  if (source.empty() || source.size() > kMaxBlockEncodedBytes) return 0;
  const std::size_t length = DecodedLength(source.size());
  if (length == 0 || destination.size() < length) return 0;

  std::size_t out = 0;
  for (std::size_t start = 0; start < source.size(); start += kEncodedGroup) {
    const std::size_t groupSize = std::min(kEncodedGroup, source.size() - start);
    const std::uint8_t header = source[start];
    for (std::size_t i = 0; i + 1 < groupSize; ++i) {
      destination[out++] =
          static_cast<std::uint8_t>(((header << (i + 1)) & 0x80) | source[start + i + 1]);
    }
  }
  return out;
}

std::uint8_t BlockChecksum(std::span<const std::uint8_t> encoded, std::uint8_t blockNumber) {
  // 4 stands for the two 02 bytes that open the block's checked part.
  unsigned sum = blockNumber + 4u;
  for (const std::uint8_t byte : encoded) sum += byte;
  return Complement7(sum);
}

std::uint8_t ReceivedChecksum(std::span<const std::uint8_t> bytes) {
  unsigned sum = 0;
  for (const std::uint8_t byte : bytes) sum += byte;
  return Complement7(sum);
}

}  // namespace vantrel::protocol

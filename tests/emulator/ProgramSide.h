#pragma once
// The program's side of a few exchanges, as the tests of the stand-in need it: checking and
// decoding the data blocks the instrument sends, and building the blocks of a file to send.

#include <optional>

#include "emulator/EmulatorTestSupport.h"
#include "protocol/Codec.h"

namespace vantrel::emulator::testing {

enum class BlockCheck { Good, Unreadable, WrongCount, WrongNumber, WrongChecksum };

// The receiver's tests of one block, in the program's order.
inline BlockCheck CheckBlock(const Bytes& message, std::uint8_t expectedNumber) {
  const std::optional<protocol::DataBlockView> block = protocol::ParseDataBlock(message);
  if (!block || message.size() < 12) return BlockCheck::Unreadable;
  if (block->count != message.size() - 8) return BlockCheck::WrongCount;
  if (block->blockNumber != expectedNumber) return BlockCheck::WrongNumber;
  if (protocol::ReceivedChecksum(std::span(message).subspan(6, message.size() - 8)) != block->checksum) {
    return BlockCheck::WrongChecksum;
  }
  return BlockCheck::Good;
}

// The file carried by good blocks up to HsEnd; nullopt when a block is bad or HsEnd is missing.
inline std::optional<Bytes> ReceivedFile(const std::vector<Bytes>& messages) {
  Bytes file;
  std::uint8_t number = 0;
  for (const Bytes& message : messages) {
    if (Is(protocol::MessageKind::HsEnd, message)) return file;
    if (CheckBlock(message, number) != BlockCheck::Good) return std::nullopt;
    std::array<std::uint8_t, protocol::kMaxBlockFileBytes> decoded{};
    const std::size_t count = protocol::DecodeBlock(protocol::ParseDataBlock(message)->encoded, decoded);
    file.insert(file.end(), decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(count));
    number = static_cast<std::uint8_t>((number + 1) & 0x7F);
  }
  return std::nullopt;
}

inline std::vector<Bytes> BlocksOf(const Bytes& file, int device = 0) {
  std::vector<Bytes> blocks;
  std::uint8_t number = 0;
  for (std::size_t offset = 0; offset < file.size(); offset += protocol::kMaxBlockFileBytes) {
    const std::size_t count = std::min(protocol::kMaxBlockFileBytes, file.size() - offset);
    blocks.push_back(protocol::BuildDataBlock(device, number, std::span(file).subspan(offset, count)));
    number = static_cast<std::uint8_t>((number + 1) & 0x7F);
  }
  return blocks;
}

inline Bytes Handshake(protocol::MessageKind kind, int device = 0) {
  return protocol::BuildHandshake(kind, device);
}

}  // namespace vantrel::emulator::testing

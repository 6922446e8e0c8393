/*
 * Reads and writes the fourteen-byte MIDI file header as big-endian fields at fixed offsets, and
 * gives the loose format-1 test the listings use before the converter reads strictly.
 */
#include "smf/SmfHeader.h"

#include <cstring>

#include "smf/BigEndian.h"

namespace vantrel {

std::optional<SmfHeader> ReadSmfHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSmfHeaderSize || std::memcmp(bytes.data(), "MThd", 4) != 0) return std::nullopt;
  SmfHeader header;
  header.length = ReadBig32(bytes.data() + 4);
  header.format = ReadBig16(bytes.data() + 8);
  header.trackCount = ReadBig16(bytes.data() + 10);
  header.division = ReadBig16(bytes.data() + 12);
  return header;
}

void WriteSmfHeader(std::span<std::uint8_t, kSmfHeaderSize> out, const SmfHeader& header) {
  std::memcpy(out.data(), "MThd", 4);
  WriteBig32(out.data() + 4, header.length);
  WriteBig16(out.data() + 8, header.format);
  WriteBig16(out.data() + 10, header.trackCount);
  WriteBig16(out.data() + 12, header.division);
}

bool IsSmfFormat1Header(std::span<const std::uint8_t> bytes) {
  const std::optional<SmfHeader> header = ReadSmfHeader(bytes);
  // A format field of 0x0101 passes here, though the converter later rejects it as not format 1.
  return header && (header->format & 0xFF) == 1;
}

}  // namespace vantrel

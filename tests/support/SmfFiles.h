#pragma once
// Small Standard MIDI Files built byte by byte, and a temporary folder to put them in.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TemporaryFolder.h"

namespace vantrel::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes Big32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

inline Bytes Big16(std::uint16_t v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }

inline Bytes Chunk(std::string_view type, const Bytes& body) {
  return Text(type) + Big32(static_cast<std::uint32_t>(body.size())) + body;
}

inline Bytes Header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division = 480) {
  return Chunk("MThd", Big16(format) + Big16(tracks) + Big16(division));
}

// A file of the given format with one track chunk per body, and whatever follows the chunks.
inline Bytes Smf(std::uint16_t format, std::initializer_list<Bytes> tracks, const Bytes& trailing = {},
                 std::uint16_t division = 480) {
  Bytes file = Header(format, static_cast<std::uint16_t>(tracks.size()), division);
  for (const Bytes& track : tracks) file = file + Chunk("MTrk", track);
  return file + trailing;
}

inline const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};
inline const Bytes kNoteOn = {0x00, 0x90, 0x3C, 0x40};

// A song of two tracks with one Note On each, and what converting it gives: the second Note On
// shares the status byte of the first.
inline const Bytes kTwoTrackSong = Smf(1, {kNoteOn + kEndOfTrack, kNoteOn + kEndOfTrack});
inline const Bytes kTwoTrackSongConverted =
    Smf(0, {Bytes{0x00, 0x90, 0x3C, 0x40, 0x00, 0x3C, 0x40} + kEndOfTrack});

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using TempFolder = vantrel::testing::TemporaryFolder;

}  // namespace vantrel::test

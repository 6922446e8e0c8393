/*
 * Tests ExtensionKey, which packs the last extension of a file's base name, dot included and
 * lower-cased, into a four-byte key, and FileExtension, which returns that extension as written.
 */
#include "browse/ExtensionKey.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Packs four characters with the first in the lowest byte, the layout the expected keys use.
std::uint32_t Key(const char (&bytes)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[3])) << 24;
}

// "song.midi" shows longer extensions are cut to four bytes, shorter ones are filled out as the
// cases show, and a name with no dot gives nullopt.
TEST(ExtensionKey, FromTheLastDotLowerCasedToFourBytes) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> key;
  } cases[] = {
      {"SONG.MID", Key(".mid")},
      {"song.mid", Key(".mid")},
      {"song.midi", Key(".mid")},
      {"a.b.Kar", Key(".kar")},
      {"prog.c", Key(".cPP")},
      {"end.", Key(".PPP")},
      {"README", std::nullopt},
      {"", std::nullopt},
      // The dot of a folder is not the file's.
      {"/home/a.b/README", std::nullopt},
      {"/home/a.b/x.Syx", Key(".syx")},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtensionKey(c.name), c.key) << c.name;
}

TEST(ExtensionKey, ExtensionKeepsItsLettersAndDot) {
  EXPECT_EQ(FileExtension("SONG.MIDI"), ".MIDI");
  EXPECT_EQ(FileExtension("/x.y/README"), "");
  EXPECT_EQ(FileExtension("ARCHIVE.TAR.GZ"), ".GZ");
}

}  // namespace
}  // namespace vantrel

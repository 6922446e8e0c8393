/*
 * Table tests for the card's name rules. They cover which names pass as file or folder names,
 * comparison and ordering that ignore case, wildcard matching, and which card paths split into
 * components.
 */
#include "emulator/CardNames.h"

#include <gtest/gtest.h>

namespace vantrel::emulator {
namespace {

struct NameCase {
  const char* name;
  bool file;
  bool folder;
};

TEST(CardNames, FileAndFolderRules) {
  // The rows allow a base of up to eight characters and an extension of up to three after a single
  // dot. A folder name takes no dot at all, so "A." and "DIR.1" pass only as files. A name fails
  // with a space, a slash, a non-ASCII byte, a leading dot or two dots.
  const NameCase cases[] = {
      {"SONG.MID", true, false}, {"A", true, true},          {"A.", true, false},
      {"A-B_C~1.TXT", true, false}, {"$&#%'()-", true, true}, {"@_^{}~!", true, true},
      {"", false, false},        {".MID", false, false},     {"A.B.C", false, false},
      {"LONGNAME9.MID", false, false}, {"SONG.MIDI", false, false}, {"A B.TXT", false, false},
      {"DIR.1", true, false},    {".", false, false},        {"..", false, false},
      {"a/b", false, false},     {"A\xE9", false, false},    {"ABCDEFGH", true, true},
      {"ABCDEFGHI", false, false},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(IsCardFileName(c.name), c.file) << c.name;
    EXPECT_EQ(IsCardFolderName(c.name), c.folder) << c.name;
  }
}

TEST(CardNames, CaseIsIgnoredInComparisonsAndPatterns) {
  EXPECT_TRUE(SameCardName("song.mid", "SONG.MID"));
  EXPECT_FALSE(SameCardName("SONG.MID", "SONG.MI"));
  // Ordering ignores case too: "a.mid" sorts before "B.MID" even though 'a' comes after 'B' in
  // ASCII.
  EXPECT_TRUE(CardNameLess("a.mid", "B.MID"));
  EXPECT_FALSE(CardNameLess("B.MID", "a.mid"));

  struct PatternCase { const char* pattern; const char* name; bool matches; };
  // An empty pattern matches nothing, while "***" matches even an empty name. '?' takes exactly
  // one character, so "S?NG.*" rejects "SNG.MID".
  const PatternCase cases[] = {
      {"*", "ANY.MID", true},   {"*", ".", true},         {"*.MID", "song.mid", true},
      {"*.MID", "SONG.STY", false}, {"S?NG.*", "SONG.MID", true}, {"S?NG.*", "SNG.MID", false},
      {"", "A", false},         {"***", "", true},        {"A*B*C", "AXXBXXC", true},
      {"A*B*C", "AXXBXX", false},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(MatchesCardPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(CardNames, CardPathsStayOnDriveZeroAndBelowItsRoot) {
  // A bare "0:" is the root and yields an empty list. A deeper path must start "0:\" and use
  // backslashes between its components.
  EXPECT_EQ(ParseCardPath("0:"), std::vector<std::string>{});
  EXPECT_EQ(ParseCardPath("0:\\SONGS\\A.MID"), (std::vector<std::string>{"SONGS", "A.MID"}));
  for (const char* bad : {"", "1:\\A.MID", "C:\\A.MID", "0:\\", "0:\\SONGS\\", "0:\\..\\A",
                          "0:\\.\\A", "0:\\SONGS\\\\A", "/etc/passwd", "0:/etc/passwd",
                          "0:\\..", "\\A.MID", "0:A.MID", "0:\\A/B"}) {
    // These are rejected: any drive but 0, forward slashes, a missing or trailing separator, an
    // empty component, and "." or ".." components.
    EXPECT_FALSE(ParseCardPath(bad)) << bad;
  }
}

}  // namespace
}  // namespace vantrel::emulator

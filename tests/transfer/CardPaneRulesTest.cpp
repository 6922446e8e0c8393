#include "transfer/CardPaneRules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/CaseName.h"

namespace vantrel {
namespace {

struct PatternCase {
  const char* pattern;
  const char* name;
  bool matches;
};

class FilePattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(FilePattern, Matches) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(MatchesFilePattern(c.name, c.pattern), c.matches) << c.pattern << " vs " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    CardPane, FilePattern,
    ::testing::Values(
        // Same extension, any case; a longer, shorter or missing one does not match.
        PatternCase{"*.mid", "SONG.MID", true}, PatternCase{"*.mid", "song.mid", true},
        PatternCase{"*.MID", "Song.mId", true}, PatternCase{"*.mid", "SONG.MIDI", false},
        PatternCase{"*.mid", "SONG.MI", false}, PatternCase{"*.mid", "SONG", false},
        PatternCase{"*.mid", "SONG.", false}, PatternCase{"*.mid", "MID", false},
        // The name's extension starts at its last dot.
        PatternCase{"*.mid", "A.B.MID", true}, PatternCase{"*.mid", "MID.TXT", false},
        // Everything.
        PatternCase{"*.*", "SONG.MID", true}, PatternCase{"*.*", "SONG", true},
        PatternCase{"*.*", "", true},
        // "?" stands for one character, not none.
        PatternCase{"*.m?d", "SONG.MID", true}, PatternCase{"*.m?d", "SONG.MOD", true},
        PatternCase{"*.m?d", "SONG.MD", false}, PatternCase{"*.m?d", "SONG.MIDI", false},
        PatternCase{"*.???", "SONG.KAR", true}, PatternCase{"*.???", "SONG.KA", false},
        // A star inside the extension ends the comparison at its place.
        PatternCase{"*.mi*", "SONG.MIDI", true}, PatternCase{"*.mi*", "SONG.MI", true},
        PatternCase{"*.mi*", "SONG.M", false}, PatternCase{"*.m*", "SONG.MOD", true},
        PatternCase{"*.m*", "SONG.TXT", false}, PatternCase{"*.m*", "SONG", false},
        // The pattern's extension starts at its first dot.
        PatternCase{"a.b.mid", "SONG.B.MID", false}, PatternCase{"x.b*", "SONG.BAK", true},
        // Without a dot the pattern lets everything through, the empty one included.
        PatternCase{"*", "SONG.MID", true}, PatternCase{"", "SONG", true},
        PatternCase{"mid", "SONG.TXT", true},
        // Bytes of two-byte characters are not folded as letters.
        PatternCase{"*.\x83\x41", "SONG.\x83\x61", false}, PatternCase{"*.\x83\x41", "SONG.\x83\x41", true}),
    [](const auto& info) {
      return testing::CaseName(info.index, std::string(info.param.pattern) + " " + info.param.name);
    });

TEST(CardPaneRules, ProposedFolderNameTakesTheFirstFreeNumber) {
  struct Case {
    std::set<std::string> taken;
    const char* expected;
  } cases[] = {
      {{}, "DIR"},
      {{"DIR"}, "DIR(2)"},
      {{"DIR", "DIR(2)"}, "DIR(3)"},
      // A gap is filled before going on.
      {{"DIR", "DIR(3)"}, "DIR(2)"},
      {{"DIR(2)"}, "DIR"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProposedFolderName("DIR", [&](const std::string& name) { return c.taken.count(name) > 0; }),
              c.expected);
  }
}

TEST(CardPaneRules, FileNameFieldFollowsTheSelection) {
  using Entries = std::vector<SelectedCardEntry>;
  EXPECT_EQ(FileNameFieldText(Entries{}), std::nullopt);
  EXPECT_EQ(FileNameFieldText(Entries{{"A.MID", true}}), "A.MID");
  EXPECT_EQ(FileNameFieldText(Entries{{"SONGS", false}}), "");
  EXPECT_EQ(FileNameFieldText(Entries{{"A.MID", true}, {"B.MID", true}}), "\"A.MID\" \"B.MID\"");
  EXPECT_EQ(FileNameFieldText(Entries{{"SONGS", false}, {"A.MID", true}, {"OLD", false}, {"B.MID", true}}),
            "\"A.MID\" \"B.MID\"");
  EXPECT_EQ(FileNameFieldText(Entries{{"SONGS", false}, {"OLD", false}}), "");
}

TEST(CardPaneRules, SizeInWholeKilobytesRoundedUp) {
  EXPECT_EQ(SizeText(-1), "");
  EXPECT_EQ(SizeText(0), "0KB");
  EXPECT_EQ(SizeText(1), "1KB");
  EXPECT_EQ(SizeText(1024), "1KB");
  EXPECT_EQ(SizeText(1025), "2KB");
  // The largest size the card reports does not overflow on the way.
  EXPECT_EQ(SizeText(0x7FFFFFFF), "2097152KB");
  EXPECT_EQ(SizeText(0xFFFFFFFFLL), "4194304KB");
}

TEST(CardPaneRules, ComboShowsCardFoldersAndTheOpenFolderIndented) {
  EXPECT_EQ(ComboItemSlot(0, 1), 7);
  EXPECT_EQ(ComboItemSlot(0, 3), 7);
  EXPECT_EQ(ComboItemSlot(1, 3), 8);
  EXPECT_EQ(ComboItemSlot(2, 3), 9);
  EXPECT_EQ(ComboItemIndent(0, true), 4);
  EXPECT_EQ(ComboItemIndent(3, true), 28);
  EXPECT_EQ(ComboItemIndent(3, false), 4);
}

TEST(CardPaneRules, NewFolderNameVerdicts) {
  struct Case {
    const char* name;
    bool taken;
    NewFolderVerdict verdict;
  } cases[] = {
      {"DIR", false, NewFolderVerdict::kCreate},
      {"SONGS_01", false, NewFolderVerdict::kCreate},
      {"DIR", true, NewFolderVerdict::kNameTaken},
      // A taken name is reported as taken even when it could not be a folder name.
      {"A.MID", true, NewFolderVerdict::kNameTaken},
      {"", false, NewFolderVerdict::kBadName},
      {"", true, NewFolderVerdict::kBadName},
      {"NINELETTR", false, NewFolderVerdict::kBadName},
      {"A.B", false, NewFolderVerdict::kBadName},
      {"A B", false, NewFolderVerdict::kBadName},
      {"A\\B", false, NewFolderVerdict::kBadName},
  };
  for (const Case& c : cases) EXPECT_EQ(JudgeNewFolderName(c.name, c.taken), c.verdict) << c.name;
}

}  // namespace
}  // namespace vantrel

// The transmit name list: how the file-name text splits into names, and which names stop a
// batch before anything moves.

#include <gtest/gtest.h>

#include <fstream>

#include "shell/ScriptedUserInterface.h"
#include "tests/support/CaseName.h"
#include "tests/support/TemporaryFolder.h"
#include "transfer/TransmitNames.h"

namespace vantrel {
namespace {

// One text as typed in the file-name box, and the names it must split into, in that order.
struct SplitCase {
  const char* text;
  std::vector<std::string> names;
};

class SplitFileNameTextTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitFileNameTextTest, GivesTheNamesInOrder) {
  EXPECT_EQ(SplitFileNameText(GetParam().text), GetParam().names) << GetParam().text;
}

// Blank text gives no names, and blanks around a name are dropped. Quoted and unquoted names may
// mix. Blanks inside quotes stay ("MY SONG.MID") but are trimmed at the ends. An unclosed quote
// ends its name at the end of the text. An empty pair of quotes gives no name at all.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitFileNameTextTest,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"   ", {}}, SplitCase{"A.MID", {"A.MID"}},
                      SplitCase{"  A.MID  ", {"A.MID"}},
                      SplitCase{"\"A.MID\" \"B.MID\"", {"A.MID", "B.MID"}},
                      SplitCase{"A.MID \"B.MID\"", {"A.MID", "B.MID"}},
                      SplitCase{"\"A.MID\" B.MID", {"A.MID", "B.MID"}},
                      SplitCase{"\" A.MID \"  \"B.MID\"", {"A.MID", "B.MID"}},
                      SplitCase{"\"MY SONG.MID\"", {"MY SONG.MID"}},
                      SplitCase{"\"A.MID", {"A.MID"}},
                      SplitCase{"\"\" \"B.MID\"", {"B.MID"}},
                      SplitCase{"\"A.MID\"", {"A.MID"}}),
    [](const auto& info) { return testing::CaseName(info.index, info.param.text); });

// Only the first kLongestFileNameText characters are read. With kLongestFileNameText - 1 blanks
// before "AB.MID", only the "A" lies within the limit, so the name comes out cut to "A".
TEST(SplitFileNameText, ReadsNoFurtherThanTheLongestText) {
  std::string text(kLongestFileNameText - 1, ' ');
  text += "AB.MID";
  EXPECT_EQ(SplitFileNameText(text), std::vector<std::string>{"A"});
}

// One text for GatherTransmitPaths, the paths it must return, and the message numbers the user
// must be shown.
struct GatherCase {
  const char* name;
  const char* text;
  std::vector<std::string> paths;  // relative to the folder
  std::vector<int> messages;
};

class GatherTransmitPathsTest : public ::testing::TestWithParam<GatherCase> {
 protected:
  // Each file holds its own name, except EMPTY.MID, which stays at zero bytes. SONGS is a folder,
  // for the cases that name one.
  GatherTransmitPathsTest() {
    for (const char* file : {"A.MID", "B.MID", "LONGNAME.MIDI", "EMPTY.MID"}) {
      std::ofstream(folder / file) << (std::string(file) == "EMPTY.MID" ? "" : file);
    }
    std::filesystem::create_directory(folder / "SONGS");
  }
  testing::TemporaryFolder folder;
  ScriptedUserInterface ui;
};

TEST_P(GatherTransmitPathsTest, ChecksEveryNameBeforeAnythingMoves) {
  const GatherCase& c = GetParam();
  std::vector<std::string> expected;
  // The expected paths join folder and name with "/", so the test holds the run to that separator.
  for (const auto& path : c.paths) expected.push_back(folder.Path().string() + "/" + path);
  EXPECT_EQ(GatherTransmitPaths(folder.Path().string(), c.text, ui), expected);
  EXPECT_EQ(ui.MessageNumbers(), c.messages);
}

// A folder named among files is passed over. Text with no file in it shows message 5, and a
// missing name or a path leading out of the folder shows 6. Once any name is refused, no path
// comes back, not even A.MID.
INSTANTIATE_TEST_SUITE_P(
    Names, GatherTransmitPathsTest,
    ::testing::Values(
        GatherCase{"quoted", "\"A.MID\" \"B.MID\"", {"A.MID", "B.MID"}, {}},
        GatherCase{"mixed", "A.MID \"B.MID\"", {"A.MID", "B.MID"}, {}},
        GatherCase{"empty_file", "EMPTY.MID", {"EMPTY.MID"}, {}},
        GatherCase{"folder_skipped", "\"SONGS\" \"A.MID\"", {"A.MID"}, {}},
        GatherCase{"only_a_folder", "SONGS", {}, {5}},
        GatherCase{"nothing", "  ", {}, {5}},
        GatherCase{"missing", "\"A.MID\" \"C.MID\"", {}, {6}},
        GatherCase{"not_8_3", "\"A.MID\" \"LONGNAME.MIDI\"", {}, {8}},
        GatherCase{"outside_the_folder", "../x/A.MID", {}, {6}}),
    [](const auto& info) { return std::string(info.param.name); });

// The message for a missing file carries that file's name, as typed, as its argument.
TEST(GatherTransmitPaths, NamesTheMissingFile) {
  testing::TemporaryFolder folder;
  ScriptedUserInterface ui;
  EXPECT_TRUE(GatherTransmitPaths(folder.Path().string(), "\"GONE.MID\"", ui).empty());
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].argument, "GONE.MID");
}

}  // namespace
}  // namespace vantrel

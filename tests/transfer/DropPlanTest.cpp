// A drop of computer files onto a card folder: which drops go to the transmit run whole, and
// which are refused before anything moves, with the message that names the first item refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "shell/ScriptedUserInterface.h"
#include "tests/support/FakeDeadlineClock.h"
#include "tests/support/TemporaryFolder.h"
#include "transfer/DropPlan.h"

namespace vantrel {
namespace {

struct DropCase {
  const char* name;
  // Relative to the folder; "url:" marks an item that is no local file, "/" ends a folder's path.
  std::vector<std::string> items;
  std::vector<std::string> taken;  // relative to the folder
  int message;                     // 0: none
  const char* shown;               // the message's argument
};

class DropPlanTest : public ::testing::TestWithParam<DropCase> {
 protected:
  DropPlanTest() {
    for (const char* file : {"A.MID", "B.MID", "LONGNAME.MIDI", "a.mid"}) std::ofstream(folder / file) << file;
    std::filesystem::create_directories(folder / "SONGS");
    std::filesystem::create_directories(folder / "other");
    std::ofstream(folder / "other" / "A.MID") << "other";
  }

  std::vector<DroppedItem> Items(const std::vector<std::string>& names) const {
    std::vector<DroppedItem> items;
    for (const std::string& name : names) {
      if (name.starts_with("url:")) {
        items.push_back({false, name.substr(4)});
      } else {
        items.push_back({true, folder.Path().string() + "/" + name});
      }
    }
    return items;
  }

  testing::TemporaryFolder folder;
  ScriptedUserInterface ui;
};

TEST_P(DropPlanTest, TakesTheWholeDropOrSaysWhyNot) {
  const DropCase& c = GetParam();
  std::vector<std::string> expected;
  for (const auto& path : c.taken) expected.push_back(folder.Path().string() + "/" + path);

  EXPECT_EQ(TakeDroppedFiles(Items(c.items), ComputerLookUps{}, ui), expected);

  if (c.message == 0) {
    EXPECT_TRUE(ui.Messages().empty());
  } else {
    ASSERT_EQ(ui.MessageNumbers(), std::vector<int>{c.message});
    EXPECT_EQ(ui.Messages()[0].argument.value_or(""), c.shown);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drops, DropPlanTest,
    ::testing::Values(
        DropCase{"files_in_order", {"B.MID", "A.MID"}, {"B.MID", "A.MID"}, 0, ""},
        DropCase{"nothing", {}, {}, kMessageSelectFile, ""},
        DropCase{"a_folder", {"A.MID", "SONGS"}, {}, kMessageDropFolder, "SONGS"},
        DropCase{"a_folder_path", {"SONGS/"}, {}, kMessageDropFolder, "SONGS"},
        DropCase{"not_8_3", {"A.MID", "LONGNAME.MIDI"}, {}, kMessageDropCardName, "LONGNAME.MIDI"},
        DropCase{"name_with_a_blank", {"MY SONG.MID"}, {}, kMessageDropCardName, "MY SONG.MID"},
        DropCase{"not_local", {"A.MID", "url:https://example.org/A.MID"}, {}, kMessageDropNotLocal,
                 "https://example.org/A.MID"},
        DropCase{"missing", {"A.MID", "GONE.MID"}, {}, kMessageCannotFind, "GONE.MID"},
        // One card name for both; the card's names ignore letter case.
        DropCase{"named_twice", {"A.MID", "other/A.MID"}, {}, kMessageDropNamedTwice, "A.MID"},
        DropCase{"named_twice_in_other_case", {"A.MID", "a.mid"}, {}, kMessageDropNamedTwice, "a.mid"},
        // The names are screened before the file system: the missing file is not what is named.
        DropCase{"name_before_file_system", {"GONE.MID", "LONGNAME.MIDI"}, {}, kMessageDropCardName,
                 "LONGNAME.MIDI"}),
    [](const auto& info) { return std::string(info.param.name); });

// A dropped file on a share that has stopped answering: the window waits no longer than the
// look-up's deadline (passed here on the fake clock), and the drop is refused, not guessed at.
TEST(DropPlan, AFileOnAShareThatDoesNotAnswerRefusesTheDrop) {
  auto released = std::make_shared<std::promise<void>>();
  std::shared_future<void> release = released->get_future().share();
  testing::FakeDeadlineClock deadlines;
  ComputerLookUps computer;
  computer.clock = &deadlines;
  computer.entry = [release](const std::string& path) {
    if (path.ends_with("/B.MID")) {
      testing::FakeDeadlineClock::DeadlinePassesForThisCall();
      release.wait();
    }
    return ComputerEntry::kFile;
  };
  ScriptedUserInterface ui;

  EXPECT_TRUE(TakeDroppedFiles({{true, "/share/A.MID"}, {true, "/share/B.MID"}}, computer, ui).empty());

  released->set_value();
  ASSERT_EQ(ui.MessageNumbers(), std::vector<int>{kMessageCannotFind});
  EXPECT_EQ(ui.Messages()[0].argument.value_or(""), "B.MID");
}

}  // namespace
}  // namespace vantrel

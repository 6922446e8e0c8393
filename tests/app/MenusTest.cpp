// The menus of the program: one structure in both languages, every command once.

#include "app/Menus.h"

#include <gtest/gtest.h>

#include <set>

namespace vantrel {
namespace {

TEST(Menus, BothLanguagesShareOneStructure) {
  const auto japanese = MenuEntries(kMenuJapanese);
  const auto english = MenuEntries(kMenuEnglish);
  // ASSERT stops the test on a length mismatch, so the index loop below never reads past the
  // shorter list.
  ASSERT_EQ(japanese.size(), english.size());
  std::set<int> commands;
  for (std::size_t i = 0; i < japanese.size(); ++i) {
    EXPECT_EQ(japanese[i].kind, english[i].kind) << i;
    EXPECT_EQ(japanese[i].command, english[i].command) << i;
    EXPECT_EQ(japanese[i].checkable, english[i].checkable) << i;
    // Only the Verify after Transmit entry is checkable; every other entry must not be, separators
    // and popups included.
    EXPECT_EQ(english[i].checkable, english[i].command == kCommandVerifyAfterTransmit) << i;
    // Text is empty exactly for separators: a separator with text fails here, and so does any
    // other entry without text.
    EXPECT_EQ(japanese[i].text.empty(), japanese[i].kind == MenuEntryKind::Separator) << i;
    EXPECT_EQ(english[i].text.empty(), english[i].kind == MenuEntryKind::Separator) << i;
    if (english[i].kind == MenuEntryKind::Command) {
      // set::insert reports false for a repeat, so a command listed twice fails with its number;
      // popups and separators are not counted.
      EXPECT_TRUE(commands.insert(english[i].command).second) << "command " << english[i].command << " twice";
    }
  }
  EXPECT_EQ(commands, (std::set<int>{kCommandReceive, kCommandTransmit, kCommandControl, kCommandSmfConvert,
                                     kCommandBackUpCard, kCommandMidiPortSetup, kCommandVerifyAfterTransmit,
                                     kCommandManual, kCommandAbout, kCommandExit}));
  EXPECT_EQ(japanese.front().kind, MenuEntryKind::Popup);
  EXPECT_EQ(english.back().text, "&About Vantrel...");
  EXPECT_EQ(english.back().command, kCommandAbout);
  // An id that is neither menu yields an empty list rather than either language's entries.
  EXPECT_TRUE(MenuEntries(130).empty());
  EXPECT_EQ(MenuIdOf(kLanguageJapanese), kMenuJapanese);
  EXPECT_EQ(MenuIdOf(kLanguageEnglish), kMenuEnglish);
}

}  // namespace
}  // namespace vantrel

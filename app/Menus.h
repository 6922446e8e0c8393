#pragma once
// The main window's menu bar in both languages and the command ids its items send. The picture
// buttons of the main window send the same ids as the matching items.

#include <span>
#include <string_view>

#include "shell/Language.h"

namespace vantrel {

enum CommandId : int {
  kCommandReceive = 32771,
  kCommandTransmit = 32772,
  kCommandControl = 32773,
  kCommandSmfConvert = 32774,
  kCommandMidiPortSetup = 32775,
  kCommandManual = 32778,
  kCommandBackUpCard = 32780,  // the whole card into a computer folder
  kCommandVerifyAfterTransmit = 32790,
  kCommandAbout = 57664,
  kCommandExit = 57665,
};

// Menu ids: the Japanese menu is the window's menu from its creation; the English one replaces it
// when the window is created in English.
inline constexpr int kMenuJapanese = 128;
inline constexpr int kMenuEnglish = 129;

constexpr int MenuIdOf(int language) {
  return language == kLanguageEnglish ? kMenuEnglish : kMenuJapanese;
}

enum class MenuEntryKind { Popup, Command, Separator };

// One entry of a menu bar, in order from left to right and top to bottom: a Popup starts a menu
// that holds the entries after it up to the next Popup. "&" marks the access key. `command` is 0
// for a Popup or a Separator.
struct MenuEntry {
  MenuEntryKind kind;
  std::string_view text;
  int command;
  // A command shown with a check mark that says whether it is on.
  bool checkable = false;
};

// The entries of menu `menuId` (kMenuJapanese or kMenuEnglish); empty for any other id.
std::span<const MenuEntry> MenuEntries(int menuId);

}  // namespace vantrel

// Generated once from the text tables; edit by hand from now on.
#include "app/Menus.h"

namespace vantrel {
namespace {

// Four popups, each holding the entries after it up to the next Popup. The verify-after-transmit
// item is the only checkable one.
constexpr MenuEntry kJapaneseMenu[] = {
    {MenuEntryKind::Popup, "ﾌｧｲﾙ(&F)", 0},
    {MenuEntryKind::Command, "終了(&X)", kCommandExit},
    {MenuEntryKind::Popup, "通信(&T)", 0},
    {MenuEntryKind::Command, "ﾌｧｲﾙ受信(&R)...", kCommandReceive},
    {MenuEntryKind::Command, "ﾌｧｲﾙ送信(&T)...", kCommandTransmit},
    {MenuEntryKind::Command, "ｺﾝﾄﾛｰﾙ(&C)...", kCommandControl},
    {MenuEntryKind::Command, "SMF変換(&S)...", kCommandSmfConvert},
    {MenuEntryKind::Command, "カードをバックアップ(&B)...", kCommandBackUpCard},
    {MenuEntryKind::Popup, "設定(&S)", 0},
    {MenuEntryKind::Command, "MIDIﾎﾟｰﾄの設定(&S)...", kCommandMidiPortSetup},
    {MenuEntryKind::Command, "送信後に照合(&V)", kCommandVerifyAfterTransmit, true},
    {MenuEntryKind::Popup, "ﾍﾙﾌﾟ(&H)", 0},
    {MenuEntryKind::Command, "ﾏﾆｭｱﾙ(&M)", kCommandManual},
    {MenuEntryKind::Separator, "", 0},
    {MenuEntryKind::Command, "ﾊﾞｰｼﾞｮﾝ情報(&A)...", kCommandAbout},
};

// Matches the Japanese table entry for entry, with the same kinds and command ids in the same
// order, so the two menu bars differ only in their text.
constexpr MenuEntry kEnglishMenu[] = {
    {MenuEntryKind::Popup, "&File", 0},
    {MenuEntryKind::Command, "E&xit", kCommandExit},
    {MenuEntryKind::Popup, "&Transfer", 0},
    {MenuEntryKind::Command, "&Receive...", kCommandReceive},
    {MenuEntryKind::Command, "&Transmit...", kCommandTransmit},
    {MenuEntryKind::Command, "&Control...", kCommandControl},
    {MenuEntryKind::Command, "&SMF Convert...", kCommandSmfConvert},
    {MenuEntryKind::Command, "&Back Up Card...", kCommandBackUpCard},
    {MenuEntryKind::Popup, "&Setup", 0},
    {MenuEntryKind::Command, "MIDI Port &Setup...", kCommandMidiPortSetup},
    {MenuEntryKind::Command, "&Verify after Transmit", kCommandVerifyAfterTransmit, true},
    {MenuEntryKind::Popup, "&Help", 0},
    {MenuEntryKind::Command, "&Manual", kCommandManual},
    {MenuEntryKind::Separator, "", 0},
    {MenuEntryKind::Command, "&About Vantrel...", kCommandAbout},
};

}  // namespace

// The spans view arrays with static storage, so they stay valid for the whole program.
std::span<const MenuEntry> MenuEntries(int menuId) {
  switch (menuId) {
    case kMenuJapanese:
      return kJapaneseMenu;
    case kMenuEnglish:
      return kEnglishMenu;
    // An empty span gives CMainFrame::BuildMenu nothing to add, so the menu bar stays empty.
    default:
      return {};
  }
}

}  // namespace vantrel

/*
 * Tests how the shell picks its language from the locale variables, how it formats numbered
 * messages in that language, and how it looks up numbered strings in each language.
 * LanguageFixture saves LC_ALL, LC_MESSAGES, LANG and the current language index in SetUp and
 * restores them in TearDown, so cases can change the environment and call SetLanguage freely. The
 * locale cases check that the first nonempty variable decides. The message cases check each
 * template's single %s place, how an argument is inserted, and the empty text outside the table.
 * The string cases check that every base id has its English twin at a fixed offset.
 */
#include "shell/Language.h"

#include "base/ExecutableFolder.h"
#include "shell/MessageNumbers.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "platform/Process.h"
#include "shell/StringNumbers.h"
#include "tests/support/CaseName.h"

namespace vantrel {
namespace {

// The order is the precedence the LocaleChoice cases test, and SetVariable addresses the variables
// by index 0, 1 and 2 of this array.
constexpr std::array<const char*, 3> kLocaleVariables = {"LC_ALL", "LC_MESSAGES", "LANG"};

// Saves the locale variables and the language, and puts both back, so that no test leaks its
// language or environment into the next.
class LanguageFixture : public ::testing::Test {
 protected:
  // A variable that is unset leaves its slot as nullopt, so TearDown unsets it again rather than
  // setting it to an empty value.
  void SetUp() override {
    for (std::size_t i = 0; i < kLocaleVariables.size(); ++i) {
      if (const char* value = std::getenv(kLocaleVariables[i])) saved_[i] = value;
    }
    savedLanguage_ = LanguageIndex();
  }

  void TearDown() override {
    // Passing nullopt unsets the variables that were unset before the test, so no case's values
    // survive into the next one.
    for (std::size_t i = 0; i < kLocaleVariables.size(); ++i) SetVariable(i, saved_[i]);
    SetLanguage(savedLanguage_);
  }

  // The index selects the variable in kLocaleVariables; nullopt unsets it, any string (even an
  // empty one) sets it.
  static void SetVariable(std::size_t i, const std::optional<std::string>& value) {
    platform::SetEnvironmentValue(kLocaleVariables[i], value);
  }

 private:
  // One slot per entry of kLocaleVariables, in the same order.
  std::array<std::optional<std::string>, 3> saved_;
  int savedLanguage_ = kLanguageEnglish;
};

// --- Choosing the language --------------------------------------------------------------------

struct LocaleCase {
  // nullopt means the variable is unset, while an empty string sets it to empty, which the cases
  // expect to count as unset.
  std::optional<std::string> lcAll, lcMessages, lang;
  int expected;
};

// gtest prints a failing parameter with this, quoting set values so that an empty value shows
// apart from an unset one.
void PrintTo(const LocaleCase& c, std::ostream* out) {
  auto show = [](const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : "unset"; };
  *out << "LC_ALL=" << show(c.lcAll) << " LC_MESSAGES=" << show(c.lcMessages)
       << " LANG=" << show(c.lang);
}

class LocaleChoice : public LanguageFixture, public ::testing::WithParamInterface<LocaleCase> {};

// Besides LanguageFromEnvironment, this checks that the current language, the two predicates and
// the string offset all follow the environment after SetLanguage(-1).
TEST_P(LocaleChoice, PicksTheFirstSetVariable) {
  const LocaleCase& c = GetParam();
  SetVariable(0, c.lcAll);
  SetVariable(1, c.lcMessages);
  SetVariable(2, c.lang);
  EXPECT_EQ(LanguageFromEnvironment(), c.expected);
  // Here -1 makes the language follow the environment: every case expects the environment's choice
  // afterwards, Japanese ones included, although SetLanguage(-3) gives English.
  SetLanguage(-1);
  EXPECT_EQ(LanguageIndex(), c.expected);
  EXPECT_EQ(IsJapanese(), c.expected == kLanguageJapanese);
  EXPECT_EQ(IsEnglish(), c.expected == kLanguageEnglish);
  // Japanese strings sit at the base ids and English ones at base plus kStringEnglishOffset, so
  // only English shifts the id.
  EXPECT_EQ(LanguageOffset(), c.expected == kLanguageJapanese ? 0 : kStringEnglishOffset);
}

constexpr int kJa = kLanguageJapanese;
constexpr int kEn = kLanguageEnglish;
const std::nullopt_t kUnset = std::nullopt;

// Values beginning with "ja", bare or with territory, encoding or modifier, give Japanese; "jv_ID"
// shows that a leading 'j' alone does not; anything else, or nothing set, gives English.
INSTANTIATE_TEST_SUITE_P(
    Language, LocaleChoice,
    ::testing::Values(
        // One variable set.
        LocaleCase{kUnset, kUnset, "ja_JP.UTF-8", kJa}, LocaleCase{kUnset, kUnset, "ja", kJa},
        LocaleCase{kUnset, kUnset, "ja_JP.eucJP@x", kJa}, LocaleCase{kUnset, kUnset, "ja.UTF-8", kJa},
        LocaleCase{kUnset, kUnset, "en_US.UTF-8", kEn}, LocaleCase{kUnset, kUnset, "C", kEn},
        LocaleCase{kUnset, kUnset, "POSIX", kEn}, LocaleCase{kUnset, kUnset, "jv_ID", kEn},
        LocaleCase{kUnset, kUnset, kUnset, kEn}, LocaleCase{kUnset, kUnset, "", kEn},
        // Precedence: LC_ALL over LC_MESSAGES over LANG; an empty variable counts as unset.
        LocaleCase{"C", "ja_JP.UTF-8", "ja_JP.UTF-8", kEn},
        LocaleCase{"ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8", kJa},
        LocaleCase{kUnset, "ja_JP.UTF-8", "en_US.UTF-8", kJa},
        LocaleCase{kUnset, "en_US.UTF-8", "ja_JP.UTF-8", kEn},
        LocaleCase{"", "ja_JP.UTF-8", "C", kJa}, LocaleCase{"", "", "ja_JP.UTF-8", kJa},
        LocaleCase{"", "", "", kEn}),
    [](const auto& info) {
      // An empty value is spelled out so that case names tell empty from unset and no word is
      // blank.
      auto word = [](const std::optional<std::string>& v) {
        return v ? (v->empty() ? "empty" : *v) : "unset";
      };
      const LocaleCase& c = info.param;
      return testing::CaseName(info.index, word(c.lcAll) + " " + word(c.lcMessages) + " " + word(c.lang));
    });

// Any int maps to a language by its remainder by two, negatives and the limits included: -2 and
// INT_MIN give Japanese, -3 and INT_MAX give English.
TEST_F(LanguageFixture, SetLanguageTakesTheRemainderByTwo) {
  const std::array<std::pair<int, int>, 8> cases = {{
      {0, kJa}, {1, kEn}, {2, kJa}, {3, kEn}, {-2, kJa}, {-3, kEn}, {INT_MIN, kJa}, {INT_MAX, kEn},
  }};
  for (const auto& [n, expected] : cases) {
    SetLanguage(n);
    // The streamed text names the argument, so a failure shows which case broke.
    EXPECT_EQ(LanguageIndex(), expected) << "SetLanguage(" << n << ")";
  }
}

// --- Messages ---------------------------------------------------------------------------------

TEST(MessageTable, OnlyTheEntriesThatTakeAnArgumentHoldOnePlaceForIt) {
  // Entry numbers whose template takes one argument; every other entry must hold no %s at all.
  const std::set<int> withArgument = {6, 11, 12, 21, 27, 28, 29, 30, 31, 32, 34, 35, 36, 37, 38, 40, 41, 42, 43, 44, 45};
  for (int n = 0; n < kMessageCount; ++n) {
    for (int language : {kJa, kEn}) {
      const std::string_view text = MessageTemplate(n, language);
      const std::size_t first = text.find("%s");
      // True only when %s is found and no second %s follows the first one.
      const bool once = first != std::string_view::npos && text.find("%s", first + 1) == std::string_view::npos;
      EXPECT_EQ(once, withArgument.contains(n)) << "entry " << n << " language " << language;
      // The first '%' must be the %s found above, or both must be npos, so no '%' precedes the
      // place and a template without %s holds no '%' at all.
      EXPECT_EQ(text.find('%'), first) << "entry " << n << " holds another format";
      EXPECT_EQ(text.find('\\'), std::string_view::npos) << "entry " << n << " holds a backslash";
      // Entry 0 is the only empty template, in both languages.
      EXPECT_EQ(text.empty(), n == 0) << "entry " << n;
    }
  }
}

// argument is nullopt when MessageText gets no argument; expected is the complete text after
// formatting.
struct MessageCase {
  int language;
  int number;
  std::optional<std::string> argument;
  std::string expected;
};

void PrintTo(const MessageCase& c, std::ostream* out) {
  *out << (c.language == kLanguageJapanese ? "Japanese" : "English") << " entry " << c.number
       << (c.argument ? " with an argument" : " without argument");
}

class MessageTextOf : public LanguageFixture, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageTextOf, FormatsInTheCurrentLanguage) {
  const MessageCase& c = GetParam();
  SetLanguage(c.language);
  // The view points into c.argument, which lives as long as the test parameter, so it outlasts the
  // MessageText call.
  const std::optional<std::string_view> argument =
      c.argument ? std::optional<std::string_view>(*c.argument) : std::nullopt;
  EXPECT_EQ(MessageText(c.number, argument), c.expected);
}

// The argument is inserted once as plain text, never read as a format; control characters in it
// become \xNN with two uppercase hex digits, so "\n" shows as \x0A and DEL as \x7F; without an
// argument the %s stays; numbers 0, kMessageCount, -1 and INT_MAX give empty text.
INSTANTIATE_TEST_SUITE_P(
    Language, MessageTextOf,
    ::testing::Values(
        MessageCase{kEn, 21, "SONG.MID", "Are you sure you want to convert \"SONG.MID\" into SMF format 0?"},
        MessageCase{kJa, 21, "SONG.MID", "\"SONG.MID\"をSMF format0に変換してよろしいですか？"},
        MessageCase{kEn, 30, "A.MID",
                    "The folder already contains a file named \"A.MID\".\n"
                    "Would you like to replace the existing file with this one?"},
        MessageCase{kJa, 31, "3", "これら 3個のファイルを削除してもよろしいですか？"},
        MessageCase{kEn, 31, "3", "Are you sure you want to delete these \"3\" files?"},
        // A name that looks like a format is shown as it stands.
        MessageCase{kEn, 6, "%s%d%n%%.MID", "Can't find \"%s%d%n%%.MID\"."},
        MessageCase{kEn, 6, "", "Can't find \"\"."},
        // A card's name cannot break the message where it chose: control characters are escaped
        // as the listings show them; Shift_JIS stays.
        MessageCase{kEn, 12, "A\nB\x7F\x1B.MID",
                    "Failed to create \"A\\x0AB\\x7F\\x1B.MID\".\nThe card is full or write-protected."},
        MessageCase{kJa, 6, "\x83\x65\r", "\"\x83\x65\\x0D\"が見つかりません。"},
        // Without an argument the place stays as it is.
        MessageCase{kEn, 6, std::nullopt, "Can't find \"%s\"."},
        MessageCase{kJa, 6, std::nullopt, "\"%s\"が見つかりません。"},
        // An argument for an entry without a place changes nothing.
        MessageCase{kEn, 14, "X", "Reception has been completed."},
        MessageCase{kEn, 3, std::nullopt,
                    "Data transfer failed.\nConfirm the current connections (HOST SELECT switch and others)."},
        MessageCase{kJa, 2, std::nullopt, "接続確認中．．．"},
        MessageCase{kJa, 39, std::nullopt,
                    "MIDIデバイスの接続が切れました。\nMIDIデバイスを接続し直してから、もう一度実行してください。"},
        // Outside the table: empty, whatever the argument.
        MessageCase{kEn, 0, "X", ""}, MessageCase{kJa, 0, std::nullopt, ""},
        MessageCase{kEn, kMessageCount, "X", ""}, MessageCase{kJa, kMessageCount, std::nullopt, ""},
        MessageCase{kEn, -1, "X", ""}, MessageCase{kEn, INT_MAX, std::nullopt, ""}),
    [](const auto& info) { return testing::CaseName(info.index, ::testing::PrintToString(info.param)); });

// The missing library's message names the file the program looks for and, on Linux, the folder
// it looked in (the executable's own), then the program; a program name holding a format or
// the folder's mark is shown as it stands.
class LibraryMissingMessage : public LanguageFixture,
                              public ::testing::WithParamInterface<MessageCase> {};

// The expected text marks the folder with the word FOLDER, which is replaced here by
// ExecutableFolder(), since that folder depends on where the test binary runs.
TEST_P(LibraryMissingMessage, NamesTheFileTheFolderAndTheProgram) {
  const MessageCase& c = GetParam();
  SetLanguage(c.language);
  std::string expected = c.expected;
  const std::size_t folder = expected.find("FOLDER");
  // Only the first FOLDER, six characters long, is replaced; the program names in the cases use
  // "{folder}", which this does not match.
  if (folder != std::string::npos) expected.replace(folder, 6, ExecutableFolder());
  // Every case of this suite gives an argument, so dereferencing it here is defined.
  EXPECT_EQ(MessageText(kMessagePortLibraryMissing, *c.argument), expected);
}

// On Windows the message names the library file but no folder; elsewhere it also names the folder,
// and two cases put %s and {folder} into the program name.
INSTANTIATE_TEST_SUITE_P(
    Language, LibraryMissingMessage,
    ::testing::Values(
#ifdef _WIN32
        MessageCase{kEn, 32, "Vantrel", "Cannot find PORTLINK.DLL. Windows needs this file to run Vantrel."},
        MessageCase{kJa, 32, "Vantrel", "PORTLINK.DLLがみつかりません。このファイルは Vantrel を実行するのに必要です。"}
#else
        MessageCase{kEn, 32, "Vantrel",
                    "Cannot find libPortlink.so in the folder \"FOLDER\". Vantrel needs this file to run."},
        MessageCase{kJa, 32, "vantrel-cli",
                    "フォルダ \"FOLDER\" に libPortlink.so がみつかりません。"
                    "このファイルは vantrel-cli を実行するのに必要です。"},
        MessageCase{kEn, 32, "{folder}%s",
                    "Cannot find libPortlink.so in the folder \"FOLDER\". {folder}%s needs this file to run."},
        MessageCase{kJa, 32, "%s{folder}",
                    "フォルダ \"FOLDER\" に libPortlink.so がみつかりません。"
                    "このファイルは %s{folder} を実行するのに必要です。"}
#endif
        ));

// Languages 2 and -1 are neither Japanese nor English, and the lookup gives empty text rather than
// falling back to either.
TEST(MessageTable, TemplateOfAnUnknownLanguageIsEmpty) {
  EXPECT_EQ(MessageTemplate(1, 2), "");
  EXPECT_EQ(MessageTemplate(1, -1), "");
  EXPECT_EQ(MessageTemplate(1, kEn),
            "The selected MIDI device is in use. Quit any applications currently using the device.");
}

TEST(MessageTable, BoxKindOfEachEntry) {
  // The loop runs from -1 to kMessageCount + 1, so numbers outside the table are checked too and
  // must give the plain Ok box.
  for (int n = -1; n <= kMessageCount + 1; ++n) {
    // Entries 21, 28, 31 and 34 ask for confirmation with OK and Cancel, and entry 30 asks whether
    // to overwrite.
    const MessageBoxKind expected = (n == 21 || n == 28 || n == 31 || n == 34) ? MessageBoxKind::OkCancel
                                    : n == 30                       ? MessageBoxKind::Overwrite
                                                                    : MessageBoxKind::Ok;
    EXPECT_EQ(MessageBoxKindOf(n), expected) << "entry " << n;
  }
}

// --- Strings ----------------------------------------------------------------------------------

TEST(StringTable, EveryBaseIdHasBothLanguagesExcept1019) {
  // Each base id must have a Japanese text at id and an English one at id + kStringEnglishOffset,
  // except 1019, which is empty in both languages.
  for (int id = kFirstBaseString; id <= kLastBaseString; ++id) {
    const int english = id + kStringEnglishOffset;
    EXPECT_EQ(LoadString(id).empty(), id == 1019) << id;
    EXPECT_EQ(LoadString(english).empty(), id == 1019) << english;
    EXPECT_EQ(LoadString(id).find('\\'), std::string_view::npos) << id;
    EXPECT_EQ(LoadString(english).find('\\'), std::string_view::npos) << english;
  }
  // Ids just outside either range and in the gap between them give empty text; kLastBaseString + 1
  // is past the Japanese range and kLastBaseString + kStringEnglishOffset + 1 is past the English
  // one.
  for (int id : {-1, 0, 127, 131, 999, kLastBaseString + 1, 1999, kLastBaseString + kStringEnglishOffset + 1, 3000}) {
    EXPECT_EQ(LoadString(id), "") << id;
  }
}

TEST(StringTable, KeepsHalfWidthKatakanaAndLineBreaks) {
  // "ｷｬﾝｾﾙ" in half-width katakana, as the overwrite box's Cancel button also shows it.
  EXPECT_EQ(LoadString(kStringCancel), "\xef\xbd\xb7\xef\xbd\xac\xef\xbe\x9d\xef\xbd\xbe\xef\xbe\x99");
  EXPECT_EQ(LoadString(kStringCancel + kStringEnglishOffset), "Cancel");
  EXPECT_EQ(LoadString(kStringProgramName), "ﾊﾞﾝﾄﾚﾙ");
  EXPECT_EQ(LoadString(kStringProgramName + kStringEnglishOffset), "Vantrel");
  // The strings hold real newlines and %s places, not backslash escapes.
  EXPECT_EQ(LoadString(kStringPathMissing + kStringEnglishOffset), "%s\nThe path does not exist.\nMake sure that the correct path is given.");
  EXPECT_EQ(LoadString(kStringCannotCreate + kStringEnglishOffset), "Failed to create \"%s\".");
  EXPECT_EQ(LoadString(kStringDialogFace + kStringEnglishOffset), "MS Sans Serif");
  // Fields are separated by newlines, and empty fields stay as consecutive newlines.
  EXPECT_EQ(LoadString(kStringDocumentTemplate), "Vantrel\n\nVantr\n\n\nVantrel.Document\nVantr Document");
  // The first format takes five numbers in printf style; the next one uses strftime fields.
  EXPECT_EQ(LoadString(kStringDateFormat), "%02d/%02d/%02d  %02d:%02d");
  EXPECT_EQ(LoadString(kStringDateTimeFormat), "%y/%m/%d  %H:%M");
}

}  // namespace
}  // namespace vantrel

#pragma once
// The language of the user interface and its texts: the string table (Japanese ids 1000-1072,
// English ids 2000-2072, and 128-130), the menus, and the numbered messages. The language is
// chosen once at start-up and read from any thread afterwards.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

inline constexpr int kLanguageJapanese = 0;
inline constexpr int kLanguageEnglish = 1;
inline constexpr int kLanguageCount = 2;
inline constexpr int kMessageCount = 46;

// -1 chooses the language from the locale; any other n sets the language to |n % 2|.
void SetLanguage(int n);
int LanguageIndex();
int LanguageOffset();  // 0 in Japanese, 1000 in English
bool IsJapanese();
bool IsEnglish();

// The language a locale selects: the first of LC_ALL, LC_MESSAGES, LANG that is set and not
// empty; Japanese when its language part (before "_", "." or "@") is "ja", English otherwise.
int LanguageFromEnvironment();
int LanguageOfLocaleName(std::string_view localeName);

// String `id` of the string table (shell/StringNumbers.h), empty for an unknown id. Callers add
// LanguageOffset() to a base id.
std::string_view LoadString(int id);

// The kinds of box a message is shown in.
enum class MessageBoxKind { Ok, OkCancel, Overwrite };
MessageBoxKind MessageBoxKindOf(int number);

// `text` with every control character (below 0x20, and 0x7F) written as \xNN, so that no name
// from the card or the disk can break a message where it chose, move the cursor or forge a
// line. Everything else, Shift_JIS included, stays as it is.
std::string EscapeControlCharacters(std::string_view text);

// Message `number` in the current language, or empty when number is not below kMessageCount;
// with an argument, its "%s" is replaced by it (once, as printf would with one argument), its
// control characters escaped; a "{folder}" in the template (message 32 on Linux) becomes the
// running executable's folder.
// A base id of shell/StringNumbers.h is a string shown as a message in an OK box (as
// kStringCannotCreate is by the receive run), in the current language.
std::string MessageText(int number, std::optional<std::string_view> argument = std::nullopt);
// Message `number` (or string, see above) in the given language, unformatted.
std::string_view MessageTemplate(int number, int language);

}  // namespace vantrel

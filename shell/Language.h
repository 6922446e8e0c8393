#pragma once
// The language of the user interface and its texts: the string table (Japanese ids 1000-1054,
// English ids 2000-2054, and 128-130), the menus, and the numbered messages. The language is
// chosen once at start-up and read from any thread afterwards.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

inline constexpr int kLanguageJapanese = 0;
inline constexpr int kLanguageEnglish = 1;
inline constexpr int kLanguageCount = 2;
inline constexpr int kMessageCount = 35;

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

// String `id` of the string table, empty for an unknown id. Callers add LanguageOffset() to a
// base id from 1000 to 1054.
std::string_view LoadString(int id);

// Strings that are the same in both languages.
inline constexpr int kStringDocumentTemplate = 128;  // title and document type names, "\n"-separated
inline constexpr int kStringDateFormat = 129;        // printf form: year, month, day, hour, minute
inline constexpr int kStringDateTimeFormat = 130;    // strftime form of the same

// The kinds of box a message is shown in.
enum class MessageBoxKind { Ok, OkCancel, Overwrite };
MessageBoxKind MessageBoxKindOf(int number);

// Message `number` in the current language, or empty when number is not below kMessageCount;
// with an argument, its "%s" is replaced by it (once, as printf would with one argument).
// A number from 1000 to 1054 is the base id of a string shown as a message in an OK box (as
// 1054, "Failed to create "%s".", is by the receive run), in the current language.
std::string MessageText(int number, std::optional<std::string_view> argument = std::nullopt);
// Message `number` (or string, see above) in the given language, unformatted.
std::string_view MessageTemplate(int number, int language);

}  // namespace vantrel

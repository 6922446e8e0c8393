#include "shell/Language.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <span>

#include "shell/TextTables.h"

namespace vantrel {
namespace {

// Set at start-up, before any worker thread exists, and read from every thread afterwards.
// Relaxed order is enough: the value publishes no other data (the tables are constant), and a
// thread started after SetLanguage sees it through the ordering of its own creation.
std::atomic<int> currentLanguage{kLanguageEnglish};

// Strings that a message box may show in place of a numbered message, by their base id.
constexpr int kFirstStringMessage = 1000;
constexpr int kLastStringMessage = 1054;
constexpr int kEnglishStringOffset = 1000;

}  // namespace

void SetLanguage(int n) {
  const int language = n == -1 ? LanguageFromEnvironment() : std::abs(n % kLanguageCount);
  currentLanguage.store(language, std::memory_order_relaxed);
}

int LanguageIndex() { return currentLanguage.load(std::memory_order_relaxed); }

int LanguageOffset() { return LanguageIndex() * kEnglishStringOffset; }

bool IsJapanese() { return LanguageIndex() == kLanguageJapanese; }

bool IsEnglish() { return LanguageIndex() == kLanguageEnglish; }

int LanguageFromEnvironment() {
  // The same precedence the C library applies to LC_MESSAGES.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return LanguageOfLocaleName(value);
  }
  return kLanguageEnglish;
}

int LanguageOfLocaleName(std::string_view localeName) {
  const std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
  return language == "ja" ? kLanguageJapanese : kLanguageEnglish;
}

std::string_view LoadString(int id) {
  const std::span<const StringEntry> table(kStringTable, kStringTableSize);
  const auto found = std::lower_bound(table.begin(), table.end(), id,
                                      [](const StringEntry& entry, int key) { return entry.id < key; });
  return found != table.end() && found->id == id ? found->text : std::string_view();
}

MessageBoxKind MessageBoxKindOf(int number) {
  switch (number) {
    case 21:
    case 28:
    case 31:
    case 34:
      return MessageBoxKind::OkCancel;
    case 30:
      return MessageBoxKind::Overwrite;
    default:
      return MessageBoxKind::Ok;
  }
}

std::string EscapeControlCharacters(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      constexpr char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0x0F];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string MessageText(int number, std::optional<std::string_view> argument) {
  std::string text(MessageTemplate(number, LanguageIndex()));
  // The argument is spliced in as it stands: a name from the card or the disk may itself hold
  // "%s" or "%d", which must show as written and never be read as a format.
  if (argument) {
    const std::size_t place = text.find("%s");
    if (place != std::string::npos) text.replace(place, 2, EscapeControlCharacters(*argument));
  }
  return text;
}

std::string_view MessageTemplate(int number, int language) {
  if (language != kLanguageJapanese && language != kLanguageEnglish) return {};
  if (number >= kFirstStringMessage && number <= kLastStringMessage) {
    return LoadString(number + (language == kLanguageEnglish ? kEnglishStringOffset : 0));
  }
  if (number < 0 || number >= kMessageCount) return {};
  return kMessageTable[number * kLanguageCount + language];
}

}  // namespace vantrel

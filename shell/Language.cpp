#include "shell/Language.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <span>

#include "base/ExecutableFolder.h"
#include "platform/Process.h"
#include "shell/StringNumbers.h"
#include "shell/TextTables.h"

namespace vantrel {
namespace {

// Set at start-up, before any worker thread exists, and read from every thread afterwards.
// Relaxed order is enough: the value publishes no other data (the tables are constant), and a
// thread started after SetLanguage sees it through the ordering of its own creation.
std::atomic<int> currentLanguage{kLanguageEnglish};

// Where a message names the folder of the running executable, in which the program looks for
// the files it needs beside itself.
constexpr std::string_view kFolderMark = "{folder}";

}  // namespace

void SetLanguage(int n) {
  const int language = n == -1 ? LanguageFromEnvironment() : std::abs(n % kLanguageCount);
  currentLanguage.store(language, std::memory_order_relaxed);
}

int LanguageIndex() { return currentLanguage.load(std::memory_order_relaxed); }

int LanguageOffset() { return LanguageIndex() * kStringEnglishOffset; }

bool IsJapanese() { return LanguageIndex() == kLanguageJapanese; }

bool IsEnglish() { return LanguageIndex() == kLanguageEnglish; }

int LanguageFromEnvironment() {
  // The same precedence the C library applies to LC_MESSAGES.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::optional<std::string> value = platform::EnvironmentValue(variable);
    if (value && !value->empty()) return LanguageOfLocaleName(*value);
  }
  // A system that keeps the user's language elsewhere says it here; elsewhere it is empty.
  const std::string userLocale = platform::UserLocaleName();
  return userLocale.empty() ? kLanguageEnglish : LanguageOfLocaleName(userLocale);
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
  // The argument and the folder are spliced in as they stand: a name from the card or the disk
  // may itself hold "%s", "%d" or the folder's mark, which must show as written and never be
  // read as a format; only its control characters are escaped. Both places are found in the template first, and the later one filled
  // first, so neither insertion moves the other's place.
  const std::size_t argumentPlace = argument ? text.find("%s") : std::string::npos;
  const std::size_t folderPlace = text.find(kFolderMark);
  const auto fillArgument = [&] {
    if (argumentPlace != std::string::npos) text.replace(argumentPlace, 2, EscapeControlCharacters(*argument));
  };
  const auto fillFolder = [&] {
    if (folderPlace != std::string::npos) text.replace(folderPlace, kFolderMark.size(), ExecutableFolder());
  };
  if (folderPlace > argumentPlace) {  // a missing place is npos, the largest
    fillFolder();
    fillArgument();
  } else {
    fillArgument();
    fillFolder();
  }
  return text;
}

std::string_view MessageTemplate(int number, int language) {
  if (language != kLanguageJapanese && language != kLanguageEnglish) return {};
  if (number >= kFirstBaseString && number <= kLastBaseString) {
    return LoadString(number + (language == kLanguageEnglish ? kStringEnglishOffset : 0));
  }
  if (number < 0 || number >= kMessageCount) return {};
  return kMessageTable[number * kLanguageCount + language];
}

}  // namespace vantrel

#pragma once
// The text tables behind Language.h, shared only with Language.cpp. Both are constant-initialised,
// so they may be read during the start-up of other static objects and from any thread.

#include <cstddef>
#include <string_view>

#include "shell/Language.h"

namespace vantrel {

struct StringEntry {
  int id;
  std::string_view text;
};

// Every string of the string table, sorted by id.
extern const StringEntry kStringTable[];
extern const std::size_t kStringTableSize;

// Message n in Japanese at 2n, in English at 2n + 1; entry 0 is empty in both.
extern const std::string_view kMessageTable[kMessageCount * kLanguageCount];

}  // namespace vantrel

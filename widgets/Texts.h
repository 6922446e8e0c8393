#pragma once
// The program's texts as the windows show them: the string table's UTF-8 as QString.

#include <QString>

#include <string_view>

#include "shell/Language.h"

namespace vantrel::gui {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// String `baseId` (a base id of shell/StringNumbers.h) in the current language.
inline QString LoadQString(int baseId) { return ToQString(LoadString(baseId + LanguageOffset())); }

}  // namespace vantrel::gui

/*
 * Makes the shared dialog font, loads strings in the current language as QString, and derives a
 * font's base units for placing controls.
 */
#include "shell/gui/DialogUnits.h"

#include <QFontMetrics>

#include "shell/Language.h"

namespace vantrel::gui {

namespace {
constexpr int kDialogFontFace = 1038;
constexpr int kDialogFontPoints = 9;
}  // namespace

const QFont& DialogFont() {
  // Built once, on the first call; the language makes that initialisation happen only once even
  // with several callers.
  static const QFont font = [] {
    QFont made(LoadQString(kDialogFontFace), kDialogFontPoints);
    // Lets Qt pick a sans-serif face when the named one is missing.
    made.setStyleHint(QFont::SansSerif);
    return made;
  }();
  return font;
}

// `baseId` is the Japanese id; LanguageOffset moves it to the current language's string.
QString LoadQString(int baseId) { return ToQString(LoadString(baseId + LanguageOffset())); }

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The average width over 26 letters, halved and rounded up; for 390 pixels: 390 / 26 = 15, (15 +
  // 1) / 2 = 8.
  baseX_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  baseY_ = metrics.height();
}

}  // namespace vantrel::gui

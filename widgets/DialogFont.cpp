/*
 * Keeps the run's dialog font in a function-local optional set by MakeDialogFont, and derives a
 * font's dialog-unit bases from its metrics.
 */
#include "widgets/DialogFont.h"

#include <QApplication>
#include <QFontMetrics>
#include <optional>

#include "shell/StringNumbers.h"
#include "widgets/Texts.h"

namespace vantrel::gui {
namespace {

std::optional<QFont>& Font() {
  static std::optional<QFont> font;
  return font;
}

}  // namespace

void MakeDialogFont() {
  Font() = QFont(LoadQString(kStringDialogFace), 9);
}

QFont DialogFont() { return Font().value_or(QApplication::font()); }

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The 52 letters' advance over 26 is twice the average width, and adding one before halving
  // rounds it: 312 pixels give (12 + 1) / 2 = 6.
  baseX_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  baseY_ = metrics.height();
}

}  // namespace vantrel::gui

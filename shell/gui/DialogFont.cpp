/*
 * Keeps the dialog font made by MakeDialogFont and measures a font's dialog base units.
 */
#include "shell/gui/DialogFont.h"

#include <QApplication>
#include <QFontMetrics>
#include <optional>

#include "shell/Language.h"

namespace vantrel::gui {
namespace {

std::optional<QFont>& Font() {
  // Stays empty until MakeDialogFont runs.
  static std::optional<QFont> font;
  return font;
}

}  // namespace

void MakeDialogFont() {
  const std::string_view face = LoadString(1038 + LanguageOffset());
  QFont font(QString::fromUtf8(face.data(), static_cast<int>(face.size())), 9);
  Font() = font;
}

// Before MakeDialogFont has run, the application's font stands in.
QFont DialogFont() { return Font().value_or(QApplication::font()); }

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Half the average letter width, rounded up: letters 338 pixels wide give 338 / 26 = 13, then
  // (13 + 1) / 2 = 7.
  baseX_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  baseY_ = metrics.height();
}

}  // namespace vantrel::gui

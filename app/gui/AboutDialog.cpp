/*
 * Builds the fixed-size About dialog. Its size and control places are given in dialog units of the
 * dialog font and turned into pixels. It holds three text lines and an OK button that accepts the
 * dialog. Each paint draws the program icon over the background through its mask.
 */
#include "app/gui/AboutDialog.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "app/MainWindow.h"
#include "shell/Language.h"
#include "shell/PictureNumbers.h"
#include "widgets/BitmapDrawing.h"
#include "widgets/DialogFont.h"

namespace vantrel::gui {
namespace {

// Template size in dialog units, converted through DialogUnits, so the window grows with the font.
constexpr int kTemplateWidth = 217;
constexpr int kTemplateHeight = 55;
// Passed to DrawBitmap as it stands, not converted through dialog units.
constexpr QPoint kIconPlace(19, 26);

// The object name carries the control's numeric id. Plain text keeps the text from being read as
// markup.
QLabel* MakeText(QWidget* parent, int id, const QString& text, QRect place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::number(id));
  label->setAccessibleName(text);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(place);
  return label;
}

}  // namespace

CAboutDlg::CAboutDlg(int language, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  const bool japanese = language == kLanguageJapanese;
  // The template number of the language serves as the dialog's object name.
  setObjectName(japanese ? QStringLiteral("215") : QStringLiteral("216"));
  setWindowTitle(japanese ? QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(Vantrel)") : QStringLiteral("About(Vantrel)"));
  // The font must be set first, because DialogUnits measures font(). Swapping these steps would
  // lay the dialog out in the parent's font.
  setFont(DialogFont());
  const DialogUnits units(font());
  setFixedSize(units.Size(kTemplateWidth, kTemplateHeight));

  MakeText(this, 1041, QStringLiteral("Vantrel  Version 1.0.4"), units.Rect(40, 10, 131, 8));
  MakeText(this, 1042, QStringLiteral("Copyright (C) 2026 Zelmora"), units.Rect(40, 25, 165, 8));
  MakeText(this, 1043, QStringLiteral("All rights reserved."), units.Rect(40, 40, 119, 8));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setAccessibleName(QStringLiteral("OK"));
  ok->setGeometry(units.Rect(178, 7, 32, 14));
  // As the default button, OK also answers Enter.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CAboutDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // The mask clears the icon's place and keeps the background around it; the icon, drawn on
  // black, then lands only in that place.
  QPainter painter(this);
  // The mask must come before the icon; drawn in the other order, the AND would wipe out the icon
  // just drawn.
  DrawBitmap(painter, kBitmapAboutIconMask, kIconPlace, RasterOp::kAnd);
  DrawBitmap(painter, kBitmapAboutIcon, kIconPlace, RasterOp::kOr);
}

}  // namespace vantrel::gui

/*
 * A frameless dialog that shows the splash bitmap at the screen's top-left corner and accepts
 * itself `time` milliseconds after it is shown.
 */
#include "shell/gui/SplashDialog.h"

#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "shell/MainWindow.h"
#include "shell/gui/Pictures.h"

namespace vantrel::gui {

CSplashDlg::CSplashDlg(const QString& programName, int time, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), picture_(LoadBitmap(kBitmapSplash)), time_(time) {
  setObjectName(QStringLiteral("100"));
  setWindowTitle(programName);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without the bitmap the dialog keeps the splash's fixed size and paints an empty pixmap.
  setFixedSize(picture_.isNull() ? QSize(kSplashWidth, kSplashHeight) : picture_.size());
}

void CSplashDlg::showEvent(QShowEvent* event) {
  // Not centred: the picture stands at the screen's top-left corner.
  if (const QScreen* screen = this->screen(); screen != nullptr) move(screen->geometry().topLeft());
  QDialog::showEvent(event);
  // Counted from each showing; the dialog is the timer's context, so a destroyed dialog receives
  // no accept.
  QTimer::singleShot(time_, this, &QDialog::accept);
}

void CSplashDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}

}  // namespace vantrel::gui

/*
 * Shows the start-up picture in a frameless dialog at the screen's top-left corner, sized to the
 * picture or to kSplashWidth by kSplashHeight when the picture has no size, and accepts itself
 * time_ milliseconds after it appears.
 */
#include "app/gui/SplashDialog.h"

#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "app/MainWindow.h"
#include "shell/PictureNumbers.h"
#include "widgets/BitmapDrawing.h"

namespace vantrel::gui {

CSplashDlg::CSplashDlg(const QString& programName, int time, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), time_(time) {
  setObjectName(QStringLiteral("100"));
  setWindowTitle(programName);
  // The picture covers the whole fixed-size window, so Qt need not clear it before each paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  const QSize picture = BitmapSize(kBitmapSplash);
  setFixedSize(picture.isEmpty() ? QSize(kSplashWidth, kSplashHeight) : picture);
}

void CSplashDlg::showEvent(QShowEvent* event) {
  // Not centred: the picture stands at the screen's top-left corner.
  if (const QScreen* screen = this->screen(); screen != nullptr) move(screen->geometry().topLeft());
  QDialog::showEvent(event);
  // The timer starts when the dialog is shown, not when it is built, so exec() returns time_
  // milliseconds after the picture appears.
  QTimer::singleShot(time_, this, &QDialog::accept);
}

void CSplashDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawBitmap(painter, kBitmapSplash, QPoint(0, 0));
}

}  // namespace vantrel::gui

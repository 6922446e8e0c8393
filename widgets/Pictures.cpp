#include "widgets/Pictures.h"

#include <QGuiApplication>
#include <QImage>

namespace vantrel::gui {

QPixmap LoadBitmap(int id) {
  // A screen that scales by two gets the picture drawn at twice the resolution where there is
  // one, rather than the plain one stretched; it keeps its size in the window's units.
  if (qGuiApp != nullptr && qGuiApp->devicePixelRatio() > 1.0) {
    QPixmap sharp(QStringLiteral(":/bitmaps/%1@2x.png").arg(id));
    if (!sharp.isNull()) {
      sharp.setDevicePixelRatio(2.0);
      return sharp;
    }
  }
  QPixmap plain(QStringLiteral(":/bitmaps/%1.png").arg(id));
  plain.setDevicePixelRatio(1.0);
  return plain;
}

QIcon LoadIcon(int id) { return QIcon(QStringLiteral(":/icons/%1.png").arg(id)); }

QImage LoadBitmapImage(int id) { return QImage(QStringLiteral(":/bitmaps/%1.png").arg(id)); }

}  // namespace vantrel::gui

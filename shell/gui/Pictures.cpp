/*
 * Loads bitmaps and icons from the program's resources by number and draws a picture through its
 * mask.
 */
#include "shell/gui/Pictures.h"

#include <QPainter>

namespace vantrel::gui {

QPixmap LoadBitmap(int id) { return QPixmap(QStringLiteral(":/bitmaps/%1.png").arg(id)); }

QIcon LoadIcon(int id) { return QIcon(QStringLiteral(":/icons/%1.png").arg(id)); }

QImage LoadBitmapImage(int id) { return QImage(QStringLiteral(":/bitmaps/%1.png").arg(id)); }

void DrawThroughMask(QPainter& painter, QPoint at, const QPixmap& mask, const QPixmap& picture) {
  const QPainter::CompositionMode previous = painter.compositionMode();
  // AND with the mask: black where the picture goes, the background kept where the mask is white.
  painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  painter.drawPixmap(at, mask);
  // OR then puts the picture's colours into the blackened area.
  painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
  painter.drawPixmap(at, picture);
  // Restores the caller's mode for its later drawing.
  painter.setCompositionMode(previous);
}

}  // namespace vantrel::gui

#pragma once
// The program's pictures, by their numbers: bitmaps as ":/bitmaps/<id>.png" and icons as
// ":/icons/<id>.png" from the program's resources. Windows never read picture files themselves.

#include <QIcon>
#include <QPixmap>
#include <QPoint>

class QPainter;

namespace vantrel::gui {

// A null pixmap when the resources lack the picture.
QPixmap LoadBitmap(int id);
QIcon LoadIcon(int id);
// The bitmap as an image, keeping an indexed bitmap's colour table; null when missing.
QImage LoadBitmapImage(int id);

// Draws `picture` over what is already there without its black surroundings: `mask` (white
// where the background shows, black where the picture goes) ANDed with the destination, then
// `picture` (drawn on black) ORed onto it.
void DrawThroughMask(QPainter& painter, QPoint at, const QPixmap& mask, const QPixmap& picture);

}  // namespace vantrel::gui

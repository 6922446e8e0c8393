#pragma once
// The program's pictures, by their numbers: bitmaps as ":/bitmaps/<id>.png" and icons as
// ":/icons/<id>.png" from the program's resources. Windows never read picture files themselves.

#include <QIcon>
#include <QPixmap>

namespace vantrel::gui {

// A null pixmap when the resources lack the picture.
QPixmap LoadBitmap(int id);
QIcon LoadIcon(int id);
// The bitmap as an image, keeping an indexed bitmap's colour table; null when missing.
QImage LoadBitmapImage(int id);

}  // namespace vantrel::gui

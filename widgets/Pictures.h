#pragma once
// The program's pictures, by their numbers: bitmaps as ":/bitmaps/<id>.png" and icons as
// ":/icons/<id>.png" from the program's resources. Windows never read picture files themselves.

#include <QIcon>
#include <QPixmap>

namespace vantrel::gui {

// A null pixmap when the resources lack the picture. Where the screens scale by more than one
// and the resources hold "<id>@2x.png", that picture with device pixel ratio 2.
QPixmap LoadBitmap(int id);
QIcon LoadIcon(int id);
// The bitmap as an image, keeping an indexed bitmap's colour table; null when missing.
QImage LoadBitmapImage(int id);

}  // namespace vantrel::gui

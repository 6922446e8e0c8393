#pragma once
// The program's pictures: bitmaps as ":/bitmaps/<id>.png" and icons as ":/icons/<id>.png", by
// the numbers the windows know them by. Windows take every picture through LoadArtwork; none
// reads files to paint.
//
// Threads: the window thread only (pixmaps belong to it).

#include <QPixmap>

namespace vantrel::gui {

enum class ArtKind { kBitmap, kIcon };

// The picture, at its natural size; a null pixmap when the program has none with that number.
QPixmap LoadArtwork(ArtKind kind, int id);

// The same picture as an image, keeping an indexed picture's colour table.
QImage LoadArtworkImage(ArtKind kind, int id);

}  // namespace vantrel::gui

#pragma once
// The drawing of the program's own bitmaps: always at their natural size in the window's units
// (on a screen that scales by two, from their pictures at twice the resolution where there are
// such), either copied over the target or combined with it (a mask AND-ed in, then the picture
// OR-ed over it), and the one shared palette, the colour table of the splash bitmap, which the
// pictures were drawn with.
//
// Threads: the window thread only.

#include <QList>
#include <QPoint>
#include <QRgb>
#include <QSize>

class QPainter;

namespace vantrel::gui {

enum class RasterOp { kCopy, kAnd, kOr };

// Reads the shared palette: 256 colours from the splash bitmap's colour table, black where the table
// is shorter. False when the bitmap has no colour table; the palette is then all black.
bool CreateSharedPalette();
void FreeSharedPalette();
const QList<QRgb>& SharedPalette();

// Draws bitmap `id` with its top-left corner at `point`; nothing when there is no such bitmap.
// The target must be a raster device (a widget or an image) for the AND and OR operations.
void DrawBitmap(QPainter& painter, int id, QPoint point, RasterOp operation = RasterOp::kCopy);

// The width and height of bitmap `id` in the window's units, whatever the screen's scale;
// empty when there is none.
QSize BitmapSize(int id);

}  // namespace vantrel::gui

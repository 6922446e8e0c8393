/*
 * Keeps one 256-colour palette, taken from the splash bitmap's colour table, and draws or measures
 * bitmaps by id. CreateSharedPalette fills the palette, FreeSharedPalette resets it to black, and
 * SharedPalette reads it.
 */
#include "widgets/BitmapDrawing.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "shell/PictureNumbers.h"
#include "widgets/Pictures.h"

namespace vantrel::gui {

namespace {

constexpr int kPaletteSize = 256;

QList<QRgb>& Palette() {
  static QList<QRgb> palette(kPaletteSize, qRgb(0, 0, 0));
  return palette;
}

QPainter::CompositionMode ModeOf(RasterOp operation) {
  switch (operation) {
    case RasterOp::kAnd:
      return QPainter::RasterOp_SourceAndDestination;
    case RasterOp::kOr:
      return QPainter::RasterOp_SourceOrDestination;
    case RasterOp::kCopy:
      break;
  }
  // kCopy, and any value not listed, replaces destination pixels outright.
  return QPainter::CompositionMode_Source;
}

}  // namespace

bool CreateSharedPalette() {
  const QList<QRgb> table = LoadBitmapImage(kBitmapSplash).colorTable();
  QList<QRgb>& palette = Palette();
  palette.fill(qRgb(0, 0, 0), kPaletteSize);
  // Alpha is forced opaque. Entries past 256 are dropped, and a shorter table leaves the rest
  // black.
  for (qsizetype i = 0; i < table.size() && i < kPaletteSize; ++i) palette[i] = table[i] | 0xff000000u;
  // False when the splash image has no colour table.
  return !table.isEmpty();
}

void FreeSharedPalette() { Palette().fill(qRgb(0, 0, 0), kPaletteSize); }

const QList<QRgb>& SharedPalette() { return Palette(); }

void DrawBitmap(QPainter& painter, int id, QPoint point, RasterOp operation) {
  const QPixmap bitmap = LoadBitmap(id);
  // An id that loads nothing draws nothing.
  if (bitmap.isNull()) return;
  const QPainter::CompositionMode previous = painter.compositionMode();
  painter.setCompositionMode(ModeOf(operation));
  painter.drawPixmap(point, bitmap);
  // Restores the caller's mode so later drawing with this painter is unaffected.
  painter.setCompositionMode(previous);
}

QSize BitmapSize(int id) { return LoadBitmap(id).deviceIndependentSize().toSize(); }

}  // namespace vantrel::gui

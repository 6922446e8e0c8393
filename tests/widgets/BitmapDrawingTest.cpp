// Drawing the program's bitmaps: at their natural size, copied or combined with AND and OR, and
// the shared palette read from the splash bitmap.

#include <QImage>
#include <QPainter>
#include <QtTest>

#include "shell/PictureNumbers.h"
#include "widgets/BitmapDrawing.h"
#include "widgets/Pictures.h"

namespace vantrel::gui {

namespace {

// Every channel is neither 0 nor 0xff, so AND and OR give results that differ from a plain copy.
constexpr QRgb kGround = qRgb(0x33, 0xcc, 0x5a);

QImage Ground() {
  // 300 by 80 leaves ground all round the 270 by 60 bitmap drawn at (7, 5), which ends at x 277
  // and y 65.
  QImage target(300, 80, QImage::Format_RGB32);
  target.fill(kGround);
  return target;
}

QImage DrawnOnGround(int id, QPoint at, RasterOp operation) {
  QImage target = Ground();
  QPainter painter(&target);
  DrawBitmap(painter, id, at, operation);
  // Ended before the image is returned so that all drawing has reached it.
  painter.end();
  return target;
}

}  // namespace

class BitmapDrawingTest : public QObject {
  Q_OBJECT

 private slots:
  void sizesAreTheBitmapsOwn() {
    QCOMPARE(BitmapSize(kBitmapTransmitActivity), QSize(270, 60));
    QCOMPARE(BitmapSize(kBitmapActivityBar), QSize(1, 3));
    // An unknown number gives an empty size rather than failing.
    QVERIFY(BitmapSize(9999).isEmpty());
  }

  void bitmapsAreDrawnUnscaledWithTheirOperation_data() {
    QTest::addColumn<int>("operation");
    QTest::newRow("copy") << int(RasterOp::kCopy);
    QTest::newRow("and") << int(RasterOp::kAnd);
    QTest::newRow("or") << int(RasterOp::kOr);
  }
  void bitmapsAreDrawnUnscaledWithTheirOperation() {
    QFETCH(int, operation);
    const auto op = static_cast<RasterOp>(operation);
    // Converted to RGB32 so its pixels compare directly with those drawn on the RGB32 target.
    const QImage bitmap = LoadBitmapImage(kBitmapTransmitActivity).convertToFormat(QImage::Format_RGB32);
    const QPoint at(7, 5);
    const QImage drawn = DrawnOnGround(kBitmapTransmitActivity, at, op);
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = 0; x < drawn.width(); ++x) {
        // For example target pixel (7, 5) is bitmap pixel (0, 0), while (6, 5) gives (-1, 0),
        // outside the bitmap, so it must stay ground.
        const QPoint inBitmap = QPoint(x, y) - at;
        QRgb expected = kGround;
        if (bitmap.rect().contains(inBitmap)) {
          const QRgb source = bitmap.pixel(inBitmap);
          // AND and OR are applied per channel to source and ground; the result is always opaque.
          expected = op == RasterOp::kCopy ? source
                     : op == RasterOp::kAnd ? (source & kGround) | 0xff000000u
                                            : source | kGround;
        }
        // Stops at the first wrong pixel and reports its place with both colours in hex.
        if (drawn.pixel(x, y) != expected) {
          QFAIL(qPrintable(QStringLiteral("%1,%2: %3 instead of %4")
                               .arg(x).arg(y).arg(drawn.pixel(x, y), 8, 16).arg(expected, 8, 16)));
        }
      }
    }
  }

  void aMissingBitmapDrawsNothing() {
    // Drawing an unknown number must leave the ground untouched, pixel for pixel.
    QCOMPARE(DrawnOnGround(9999, QPoint(0, 0), RasterOp::kCopy), Ground());
  }

  void theSharedPaletteIsBitmap130sColourTable() {
    const QList<QRgb> table = LoadBitmapImage(kBitmapSplash).colorTable();
    QVERIFY(!table.isEmpty());
    QVERIFY(CreateSharedPalette());
    const QList<QRgb>& palette = SharedPalette();
    QCOMPARE(palette.size(), 256);
    for (qsizetype i = 0; i < 256; ++i) {
      // The palette always has 256 entries: the splash table's colours made opaque, padded with
      // black.
      QCOMPARE(palette[i], i < table.size() ? table[i] | 0xff000000u : qRgb(0, 0, 0));
    }
    FreeSharedPalette();
    // Freed, the palette keeps its 256 entries, black from the first.
    QCOMPARE(SharedPalette().size(), 256);
    QCOMPARE(SharedPalette()[0], qRgb(0, 0, 0));
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::BitmapDrawingTest)
#include "BitmapDrawingTest.moc"

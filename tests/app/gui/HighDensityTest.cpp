// The main window on a screen that scales by two (offscreen, QT_SCALE_FACTOR=2): it keeps its
// size in the window's units, and the skin and its buttons are drawn from their pictures at
// twice the resolution, not stretched from the plain ones.

#include <QApplication>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/gui/MainFrame.h"
#include "app/gui/SkinButton.h"
#include "app/gui/VantrelView.h"
#include "shell/Language.h"

namespace vantrel::gui {

namespace {

// How many pixels of `grabbed` equal `sharp`, and how many differ from `plain` doubled, over
// the rectangle `logical` (window units) of both.
struct Match {
  int sameAsSharp = 0;
  int differFromStretched = 0;
  int total = 0;
};

Match Compare(const QImage& grabbed, const QImage& sharp, const QImage& plain, QRect logical) {
  const QImage g = grabbed.convertToFormat(QImage::Format_RGB32);
  const QImage s = sharp.convertToFormat(QImage::Format_RGB32);
  const QImage p = plain.convertToFormat(QImage::Format_RGB32);
  Match match;
  for (int y = logical.top() * 2; y <= logical.bottom() * 2 + 1; ++y) {
    for (int x = logical.left() * 2; x <= logical.right() * 2 + 1; ++x) {
      ++match.total;
      if (g.pixel(x, y) == s.pixel(x, y)) ++match.sameAsSharp;
      if (g.pixel(x, y) != p.pixel(x / 2, y / 2)) ++match.differFromStretched;
    }
  }
  return match;
}

}  // namespace

class HighDensityTest : public QObject {
  Q_OBJECT

 private slots:
  void mainWindowKeepsItsSizeAndDrawsTheSharpPictures_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("English") << kLanguageEnglish;
    QTest::newRow("Japanese") << kLanguageJapanese;
  }
  void mainWindowKeepsItsSizeAndDrawsTheSharpPictures() {
    QFETCH(int, language);
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    SetLanguage(language);
    CMainFrame frame(language);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.View()->size(), QSize(292, 254));

    const QPixmap grabbed = frame.View()->grab();
    QCOMPARE(grabbed.devicePixelRatio(), 2.0);
    QCOMPARE(grabbed.size(), QSize(584, 508));
    // The skin's "Card" label, away from the buttons: every pixel is the sharp picture's, and
    // its letters' edges are not the plain picture's pixels doubled.
    const QImage image = grabbed.toImage();
    const Match label = Compare(image, QImage(QStringLiteral(":/bitmaps/131@2x.png")),
                                QImage(QStringLiteral(":/bitmaps/131.png")), QRect(8, 100, 80, 16));
    QCOMPARE(label.sameAsSharp, label.total);
    QVERIFY2(label.differFromStretched > 50, qPrintable(QString::number(label.differFromStretched)));

    // The Receive button's picture (136), at its place on the skin.
    CSkinButton* receive = frame.View()->Button(kSkinButtons[0].command);
    QVERIFY(receive != nullptr);
    const QPixmap button = receive->grab();
    QCOMPARE(button.devicePixelRatio(), 2.0);
    QCOMPARE(button.deviceIndependentSize().toSize(), receive->size());
    const QImage buttonImage = button.toImage();
    const Match face = Compare(buttonImage, QImage(QStringLiteral(":/bitmaps/136@2x.png")),
                               QImage(QStringLiteral(":/bitmaps/136.png")), QRect(10, 4, 78, 18));
    QCOMPARE(face.sameAsSharp, face.total);
    QVERIFY2(face.differFromStretched > 50, qPrintable(QString::number(face.differFromStretched)));
  }
};

}  // namespace vantrel::gui

int main(int argc, char** argv) {
  // Before the application exists: the screens' scale is read once, at its start.
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  vantrel::gui::HighDensityTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "HighDensityTest.moc"

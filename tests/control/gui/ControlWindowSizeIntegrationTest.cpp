// The Control window opened on stored sizes from a broken settings file: it opens visible, on
// the screen, with room for both panes, and hands back sizes that open it so again.

#include <QtTest>

#include <QGuiApplication>
#include <QScreen>

#include <memory>

#include "control/gui/ControlDialog.h"
#include "shell/Settings.h"
#include "tests/control/gui/ControlCardFixture.h"

namespace vantrel::gui {

using testing::ControlCardFixture;

class ControlWindowSizeIntegrationTest : public testing::ControlCardTest {
  Q_OBJECT

 private slots:
  void opensUsableWhateverTheStoredSizes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("treeWidth");
    QTest::newRow("nothing visible") << (-2147483647 - 1) << 0 << 176;
    QTest::newRow("larger than any screen") << 2147483647 << 2147483647 << 2147483647;
    QTest::newRow("no tree") << 560 << 320 << 0;
    QTest::newRow("negative tree") << 560 << 320 << -2147483647;
    QTest::newRow("no list") << 560 << 320 << 551;
    QTest::newRow("one pixel") << 1 << 1 << 1;
  }
  void opensUsableWhateverTheStoredSizes() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, treeWidth);
    ControlCardFixture card(*instrument);
    card.MakeFolder("SONGS");
    auto window = card.Window(width, height, treeWidth);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const QSize shown = window->frameGeometry().size();
    QVERIFY2(shown.width() >= kMinCtrlDlgWidth && shown.height() >= kMinCtrlDlgHeight,
             qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));
    QVERIFY2(shown.width() <= screen.width() && shown.height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));
    QVERIFY(window->Tree()->width() >= kMinCtrlDlgTreeWidth);
    QVERIFY(window->List()->width() >= kMinCtrlDlgListWidth);
    QVERIFY(window->Tree()->height() > 0);

    // What goes back into the settings opens the same usable window again.
    window->close();
    QVERIFY(window->Width() >= kMinCtrlDlgWidth && window->Width() <= screen.width());
    QVERIFY(window->Height() >= kMinCtrlDlgHeight && window->Height() <= screen.height());
    QVERIFY(window->TreeWidth() >= kMinCtrlDlgTreeWidth);
    QVERIFY(window->TreeWidth() <= window->Width() - 9 - kMinCtrlDlgListWidth);
  }

  // Sizes that fit are kept as they are, there and back.
  void keepsSizesThatFit() {
    ControlCardFixture card(*instrument);
    auto window = card.Window(600, 400, 150);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->frameGeometry().size(), QSize(600, 400));
    QCOMPARE(window->SplitX(), 150);
    window->close();
    QCOMPARE(window->Width(), 600);
    QCOMPARE(window->Height(), 400);
    QCOMPARE(window->TreeWidth(), 150);
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::ControlWindowSizeIntegrationTest)
#include "ControlWindowSizeIntegrationTest.moc"
#include "moc_ControlCardFixture.cpp"

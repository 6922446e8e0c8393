// The wait and progress windows, offscreen: their sizes and controls, the bar drawn for a
// percentage, Cancel and Esc that only note the request, and the main window disabled while
// they exist.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "protocol/gui/ProgressDialog.h"
#include "protocol/gui/WaitDialog.h"
#include "shell/Language.h"
#include "shell/PictureNumbers.h"
#include "tests/support/Screenshot.h"
#include "widgets/Pictures.h"

namespace vantrel::gui {

class ProgressDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls init before every test function, so English is restored here after
  // progressWindowKeepsItsLayout switches to Japanese, and no test sees another's language.
  void init() { SetLanguage(kLanguageEnglish); }

  // The bar always starts at (25, 51) and is 3 pixels high, and only its width follows the
  // percentage. 50 % gives 121 pixels, half of 242. 1 % gives 2 pixels, since 2.42 loses its
  // fraction. Above 100 % it stops at the full 242, and 0 % or less gives an empty rectangle.
  void barGrowsFromItsStartUpTo242Pixels_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<QRect>("bar");
    QTest::newRow("0 %") << 0 << QRect();
    QTest::newRow("1 %") << 1 << QRect(25, 51, 2, 3);
    QTest::newRow("50 %") << 50 << QRect(25, 51, 121, 3);
    QTest::newRow("100 %") << 100 << QRect(25, 51, 242, 3);
    QTest::newRow("over 100 % stays in the picture") << 250 << QRect(25, 51, 242, 3);
    QTest::newRow("below 0 % draws nothing") << -5 << QRect();
  }
  void barGrowsFromItsStartUpTo242Pixels() {
    QFETCH(int, percent);
    QFETCH(QRect, bar);
    // BarRect is static, so the geometry is checked without creating any window.
    QCOMPARE(CProgressDlg::BarRect(percent), bar);
  }

  // The owner is shown first, so the dialog opens over a visible window. Its controls are found by
  // object name: the text area and the progress bar exist but stay hidden in the progress window.
  void progressWindowKeepsItsLayout() {
    QMainWindow owner;
    owner.show();
    CProgressDlg dialog(&owner);
    QVERIFY(dialog.Create(kProgressReceive));
    QCOMPARE(dialog.size(), QSize(292, 113));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Vantrel"));
    auto* cancel = dialog.findChild<QPushButton*>("2");
    QVERIFY(cancel != nullptr);
    QCOMPARE(cancel->geometry(), QRect(103, 81, 88, 21));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(cancel->accessibleName(), QStringLiteral("Cancel"));
    auto* area = dialog.findChild<QLabel*>("1033");
    QVERIFY(area != nullptr);
    QCOMPARE(area->geometry(), QRect(12, 11, 270, 60));
    QVERIFY(!area->isVisible());
    QVERIFY(dialog.findChild<QProgressBar*>("1003") != nullptr);
    QVERIFY(!dialog.findChild<QProgressBar*>("1003")->isVisible());
    dialog.Destroy();

    // The Cancel pointer taken before Destroy is used after the second Create. The test therefore
    // needs the button to outlive Destroy and needs Create to set its text again in the language
    // chosen now.
    SetLanguage(kLanguageJapanese);
    QVERIFY(dialog.Create(kProgressTransmit));
    QCOMPARE(cancel->text(), QStringLiteral("ｷｬﾝｾﾙ"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("ﾊﾞﾝﾄﾚﾙ"));
    dialog.Destroy();
  }

  void theBarIsPaintedForThePercentage_data() {
    QTest::addColumn<int>("percent");
    QTest::newRow("1 %") << 1;
    QTest::newRow("50 %") << 50;
    QTest::newRow("100 %") << 100;
  }
  // Two grabs of the same window, at 0 % and at the tested percentage, are compared pixel by
  // pixel. The test is skipped when the bar picture cannot be loaded, because nothing would be
  // drawn.
  void theBarIsPaintedForThePercentage() {
    QFETCH(int, percent);
    if (LoadBitmap(kBitmapActivityBar).isNull()) QSKIP("the program has no bar picture");
    CProgressDlg dialog;
    QVERIFY(dialog.Create(kProgressConvert));
    dialog.SetPosition(0);
    const QImage empty = dialog.grab().toImage();
    dialog.SetPosition(percent);
    QCOMPARE(dialog.Percent(), percent);
    QCOMPARE(dialog.findChild<QProgressBar*>("1003")->value(), percent);
    const QImage drawn = dialog.grab().toImage();
    // Only the 50 % row saves a screenshot, so a single picture is written per run.
    if (percent == 50) ::vantrel::testing::SaveScreenshot(dialog, QStringLiteral("progress-en"));
    dialog.Destroy();

    // The bar covers its rectangle and nothing beside it.
    const QRect bar = CProgressDlg::BarRect(percent);
    // A pixel counts as changed when the two grabs differ there.
    const auto changed = [&](QPoint point) { return empty.pixel(point) != drawn.pixel(point); };
    int changedInBar = 0;
    // Only the row one below the bar's top is sampled, the middle row of the 3-pixel bar. At least
    // one pixel there must change.
    for (int x = bar.left(); x <= bar.right(); ++x) changedInBar += changed(QPoint(x, bar.top() + 1)) ? 1 : 0;
    QVERIFY(changedInBar > 0);
    for (int x = 0; x < drawn.width(); ++x) {
      for (int y = 0; y < drawn.height(); ++y) {
        if (!bar.contains(x, y)) QVERIFY2(!changed(QPoint(x, y)), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
      }
    }
  }

  // The request is a flag that the query reads and clears. Two clicks before a query give one
  // true, then false.
  void cancelAndEscOnlyNoteTheRequestAndTheQueryClearsIt() {
    CProgressDlg dialog;
    QVERIFY(dialog.Create(kProgressReceive));
    QVERIFY(!dialog.CancelRequested());
    auto* cancel = dialog.findChild<QPushButton*>("2");
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.CancelRequested());
    // Two presses before a query count once.
    QVERIFY(!dialog.CancelRequested());

    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.CancelRequested());
    QVERIFY(!dialog.CancelRequested());

    // Closing the window, like Cancel and Esc, only notes the request: the window stays visible,
    // and only Destroy hides it.
    dialog.close();
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.CancelRequested());
    dialog.Destroy();
    QVERIFY(!dialog.isVisible());
  }

  // Press and release are posted but not yet handled when CancelRequested runs. Its true answer
  // shows that the query handles pending events before reading the flag.
  void aPressNotedBeforeTheQueryIsSeenByIt() {
    // The click arrives as events the window has not handled yet; the query handles them first.
    CProgressDlg dialog;
    QVERIFY(dialog.Create(kProgressTransmit));
    auto* cancel = dialog.findChild<QPushButton*>("2");
    QCoreApplication::postEvent(cancel, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5),
                                                        cancel->mapToGlobal(QPointF(5, 5)),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(cancel, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5),
                                                        cancel->mapToGlobal(QPointF(5, 5)),
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QVERIFY(dialog.CancelRequested());
    dialog.Destroy();
  }

  void cancelCanBePressedWhileAModalWindowIsOpen() {
    // A batch started from a modal dialog: the progress window must not be blocked by it.
    QMainWindow main;
    main.show();
    QDialog modal(&main);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&modal));
    CProgressDlg dialog;
    QVERIFY(dialog.Create(kProgressTransmit));
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Through the window system, where a blocked window drops the click.
    const QPoint centre = CProgressDlg::kCancelPlace.center();
    // The click goes through the window handle rather than straight to the button. An
    // application-modal dialog is open, and a window blocked by it would drop the click, leaving
    // the flag unset.
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    QVERIFY(dialog.CancelRequested());
    dialog.Destroy();
  }

  // Destroy followed by Create clears both an unread Cancel and the percentage.
  void aNewWindowForgetsAnEarlierCancel() {
    CProgressDlg dialog;
    QVERIFY(dialog.Create(kProgressReceive));
    QTest::mouseClick(dialog.findChild<QPushButton*>("2"), Qt::LeftButton);
    dialog.Destroy();
    QVERIFY(dialog.Create(kProgressReceive));
    QVERIFY(!dialog.CancelRequested());
    QCOMPARE(dialog.Percent(), 0);
    dialog.Destroy();
  }

  // Created without an owner argument, the wait window takes the shown main window as its owner.
  // It disables that window while it exists and enables it again on Destroy.
  void withoutAnOwnerTheMainWindowIsDisabled() {
    QMainWindow main;
    main.show();
    CWaitDlg dialog;
    QVERIFY(dialog.Create());
    QCOMPARE(dialog.Owner(), &main);
    QVERIFY(!main.isEnabled());
    dialog.Destroy();
    QVERIFY(main.isEnabled());
  }

  // The wait window's Cancel and Esc only note the request, once per query; a new window
  // forgets an earlier one.
  void waitWindowCancelAndEscOnlyNoteTheRequest() {
    CWaitDlg dialog;
    QVERIFY(dialog.Create());
    QVERIFY(!dialog.CancelRequested());
    auto* cancel = dialog.findChild<QPushButton*>("2");
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.CancelRequested());
    QVERIFY(!dialog.CancelRequested());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.CancelRequested());
    // A press just before Destroy must not carry over: the next Create starts with the flag clear.
    QTest::mouseClick(cancel, Qt::LeftButton);
    dialog.Destroy();
    QVERIFY(dialog.Create());
    QVERIFY(!dialog.CancelRequested());
    dialog.Destroy();
  }

  // A card step started from a modal window (Control, Receive, Transmit): the wait window takes
  // the input from it while shown, so its Cancel can be pressed and nothing reaches the window
  // below; shown from the main window it stays modeless, its owner disabled.
  void waitWindowOverAModalWindowTakesTheInput() {
    QMainWindow main;
    main.show();
    QDialog modal(&main);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&modal));
    CWaitDlg dialog;
    QVERIFY(dialog.Create());
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // While it is shown, the wait window, not the earlier modal dialog, is the active modal
    // widget. After Destroy the modal dialog is active again.
    QCOMPARE(QApplication::activeModalWidget(), &dialog);
    auto* cancel = dialog.findChild<QPushButton*>("2");
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier, cancel->geometry().center());
    dialog.ProcessNonInputEvents();
    QVERIFY(dialog.CancelRequested());
    dialog.Destroy();
    QCOMPARE(QApplication::activeModalWidget(), &modal);
    // With the modal dialog hidden only the main window is left, so the second Create must give a
    // modeless window that disables its owner instead.
    modal.hide();

    QVERIFY(dialog.Create());
    QCOMPARE(dialog.windowModality(), Qt::NonModal);
    QVERIFY(!main.isEnabled());
    dialog.Destroy();
  }

  void waitWindowKeepsItsLayoutAndText() {
    CWaitDlg dialog;
    QVERIFY(dialog.Create());
    dialog.SetText(MessageText(2));
    // The text label is looked up by object name after SetText, and its accessible name must equal
    // what it shows.
    auto* text = dialog.findChild<QLabel*>("1005");
    QVERIFY(text != nullptr);
    QCOMPARE(text->text(), QStringLiteral("Confirming connections..."));
    QCOMPARE(text->accessibleName(), text->text());
    QVERIFY(text->alignment() & Qt::AlignHCenter);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Vantrel"));
    auto* bar = dialog.findChild<QProgressBar*>("1003");
    QVERIFY(bar != nullptr);
    QVERIFY(!bar->isVisible());
    QVERIFY(!bar->isEnabled());
    // Template 104 in dialog units: wider than high, the text within it.
    QVERIFY(dialog.width() > 3 * dialog.height());
    QVERIFY(dialog.rect().contains(text->geometry()));
    // Esc does not take the window away while the instrument is looked for.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // The Esc key event is handled before visibility is checked, so a window that reacted to Esc
    // by closing would already be hidden.
    dialog.ProcessPendingEvents();
    QVERIFY(dialog.isVisible());
    auto* cancel = dialog.findChild<QPushButton*>("2");
    QVERIFY(cancel != nullptr);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(cancel->accessibleName(), QStringLiteral("Cancel"));
    QVERIFY(dialog.rect().contains(cancel->geometry()));
    // Cancel and the text must both fit inside the window without overlapping each other.
    QVERIFY(!cancel->geometry().intersects(text->geometry()));
    ::vantrel::testing::SaveScreenshot(dialog, QStringLiteral("wait-en"));
    dialog.Destroy();
    QVERIFY(!dialog.isVisible());
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::ProgressDialogTest)
#include "ProgressDialogTest.moc"

// The main window offscreen: its fixed client area, menus and tool tips in both languages, the
// picture buttons following the mouse, and one command at a time with its button pressed.

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTimer>
#include <QtTest>

#include <vector>

#include "app/MainWindow.h"
#include "app/Menus.h"
#include "app/gui/MainFrame.h"
#include "app/gui/SkinButton.h"
#include "app/gui/VantrelView.h"
#include "shell/Language.h"
#include "tests/support/Screenshot.h"

namespace vantrel::gui {

using Look = SkinButtonState::Look;

// Each slot builds its own frame or view offscreen. The data functions choose the rows, and the
// language rows call SetLanguage before building so that texts and tips come from that language.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Reuses Languages, so this test runs once per language with a "language" column.
  void clientAreaIsTheSkinAndCannotBeResized_data() { Languages(); }
  void clientAreaIsTheSkinAndCannotBeResized() {
    QFETCH(int, language);
    SetLanguage(language);
    CMainFrame frame(language);
    frame.CentreOnScreen();
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    // The view, which is the skin, keeps this client size in both languages.
    QCOMPARE(frame.View()->size(), QSize(292, 254));
    QCOMPARE(frame.centralWidget(), frame.View());
    // Equal minimum and maximum sizes are what keep the frame from being resized.
    QCOMPARE(frame.minimumSize(), frame.maximumSize());
    // The title bar offers no maximize, but minimize is kept.
    QVERIFY(!(frame.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(frame.windowFlags() & Qt::WindowMinimizeButtonHint);
    // The Japanese title is in half-width katakana, like the Japanese menu texts.
    QCOMPARE(frame.windowTitle(), language == kLanguageEnglish ? QStringLiteral("Vantrel") : QStringLiteral("ﾊﾞﾝﾄﾚﾙ"));
    // Centred on the screen.
    const QPoint offset = frame.geometry().center() - frame.screen()->availableGeometry().center();
    // One pixel of slack allows for rounding when an odd difference between the sizes is halved to
    // centre the frame.
    QVERIFY2(std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1,
             qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
    testing::SaveScreenshot(frame, language == kLanguageEnglish ? "main-window-en" : "main-window-ja");
  }

  void menusCarryTheTextsAndCommandIdsOfTheLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("Japanese") << kLanguageJapanese
                              << QStringList{"ﾌｧｲﾙ(&F)", "通信(&T)", "設定(&S)", "ﾍﾙﾌﾟ(&H)"}
                              << QStringList{"57665 終了(&X)", "32771 ﾌｧｲﾙ受信(&R)...", "32772 ﾌｧｲﾙ送信(&T)...",
                                             "32773 ｺﾝﾄﾛｰﾙ(&C)...", "32774 SMF変換(&S)...", "32780 カードをバックアップ(&B)...",
                                             "32775 MIDIﾎﾟｰﾄの設定(&S)...", "32790 送信後に照合(&V)", "32778 ﾏﾆｭｱﾙ(&M)", "-",
                                             "57664 ﾊﾞｰｼﾞｮﾝ情報(&A)..."};
    // Items are flattened across all four menus in order, as "<commandId> <text>" with "-" for a
    // separator, so the list checks ids, texts and order but not which menu holds each item.
    QTest::newRow("English") << kLanguageEnglish << QStringList{"&File", "&Transfer", "&Setup", "&Help"}
                             << QStringList{"57665 E&xit", "32771 &Receive...", "32772 &Transmit...",
                                            "32773 &Control...", "32774 &SMF Convert...", "32780 &Back Up Card...",
                                            "32775 MIDI Port &Setup...", "32790 &Verify after Transmit", "32778 &Manual", "-",
                                            "57664 &About Vantrel..."};
  }
  void menusCarryTheTextsAndCommandIdsOfTheLanguage() {
    QFETCH(int, language);
    QFETCH(QStringList, menus);
    QFETCH(QStringList, items);
    SetLanguage(language);
    CMainFrame frame(language);

    QStringList shownMenus;
    QStringList shownItems;
    for (QAction* menu : frame.menuBar()->actions()) {
      shownMenus << menu->text();
      for (QAction* item : menu->menu()->actions()) {
        // Separators carry no command, so they are compared only as "-". Any other item shows its
        // commandId property, which makes a wrong id show up as a text mismatch.
        shownItems << (item->isSeparator() ? QStringLiteral("-")
                                           : QStringLiteral("%1 %2").arg(item->property("commandId").toInt()).arg(item->text()));
        // Each command item's objectName is its id as text, so it can be found by id.
        if (!item->isSeparator()) QCOMPARE(item->objectName(), QString::number(item->property("commandId").toInt()));
      }
    }
    QCOMPARE(shownMenus, menus);
    QCOMPARE(shownItems, items);
  }

  void buttonsSitAtTheirPlacesWithToolTipsOfTheLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("tips");
    QTest::newRow("Japanese") << kLanguageJapanese << QStringList{"ﾌｧｲﾙ受信", "ﾌｧｲﾙ送信", "ｺﾝﾄﾛｰﾙ", "SMF変換"};
    QTest::newRow("English") << kLanguageEnglish << QStringList{"Receive", "Transmit", "Control", "SMF Convert"};
  }
  void buttonsSitAtTheirPlacesWithToolTipsOfTheLanguage() {
    QFETCH(int, language);
    QFETCH(QStringList, tips);
    SetLanguage(language);
    CVantrelView view;
    // QRect(x, y, width, height) in the view's coordinates, in the same order as the commands
    // below. For example, Receive sits at 104,32 and is 93 by 27, while Control is only 23 high.
    const QList<QRect> places{{104, 32, 93, 27}, {101, 61, 93, 27}, {101, 93, 93, 23}, {102, 164, 93, 27}};
    // Receive, Transmit, Control and SMF Convert, the same ids the menu data shows; buttons are
    // found by their id as objectName.
    const QList<int> commands{32771, 32772, 32773, 32774};
    for (int i = 0; i < 4; ++i) {
      CSkinButton* button = view.findChild<CSkinButton*>(QString::number(commands[i]));
      QVERIFY(button != nullptr);
      QCOMPARE(button->geometry(), places[i]);
      QCOMPARE(button->toolTip(), tips[i]);
      // The accessible name is the same text as the tool tip.
      QCOMPARE(button->accessibleName(), tips[i]);
    }
  }

  // Press, move off, release: nothing; press, move off, move back, release: the command.
  void aPressOnlyCountsWhenReleasedOverTheButton_data() {
    QTest::addColumn<QList<QPoint>>("movesWhileHeld");
    QTest::addColumn<QList<int>>("looksWhileHeld");
    QTest::addColumn<int>("runs");
    // off has a negative x, so it lies outside the button; on is the press point.
    const QPoint off(-5, 40);
    const QPoint on(10, 10);
    QTest::newRow("released over it") << QList<QPoint>{} << QList<int>{} << 1;
    // Moving off while held drops the look to normal, and a release there runs nothing.
    QTest::newRow("moved off, released off") << QList<QPoint>{off} << QList<int>{int(Look::kNormal)} << 0;
    // Moving back while still held restores the pressed look, and the release then runs the
    // command once.
    QTest::newRow("moved off and back") << QList<QPoint>{off, on}
                                        << QList<int>{int(Look::kNormal), int(Look::kPressed)} << 1;
  }
  void aPressOnlyCountsWhenReleasedOverTheButton() {
    QFETCH(QList<QPoint>, movesWhileHeld);
    QFETCH(QList<int>, looksWhileHeld);
    QFETCH(int, runs);
    CVantrelView view;
    std::vector<int> started;
    view.SetCommandHandler([&](int command) { started.push_back(command); });
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    CSkinButton* button = view.Button(kCommandTransmit);

    QTest::mouseMove(button, QPoint(10, 10));
    QCOMPARE(button->State().CurrentLook(), Look::kHover);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(button->State().CurrentLook(), Look::kPressed);
    for (int i = 0; i < movesWhileHeld.size(); ++i) {
      QTest::mouseMove(button, movesWhileHeld[i]);
      QCOMPARE(int(button->State().CurrentLook()), looksWhileHeld[i]);
    }
    // The release happens where the last move ended, or at the press point if there were no moves.
    const QPoint last = movesWhileHeld.isEmpty() ? QPoint(10, 10) : movesWhileHeld.last();
    QTest::mouseRelease(button, Qt::LeftButton, {}, last);
    // The command is posted, not run inside the mouse handling.
    QVERIFY(started.empty());
    // Only now is the posted command delivered, so the count is checked after the event queue has
    // run.
    QCoreApplication::processEvents();
    QCOMPARE(int(started.size()), runs);
    if (runs == 1) QCOMPARE(started.front(), int(kCommandTransmit));
    // Whatever the outcome, the button ends in its normal look and is no longer held.
    QCOMPARE(button->State().CurrentLook(), Look::kNormal);
    QVERIFY(!button->State().Held());
  }

  void aCommandFromTheMenuShowsItsButtonPressedUntilItEnds() {
    SetLanguage(kLanguageEnglish);
    CMainFrame frame(kLanguageEnglish);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CVantrelView* view = frame.View();
    std::vector<QString> seen;
    view->SetCommandHandler([&](int command) {
      QStringList looks;
      // Records the look of each of the four buttons at the moment a command runs, in Receive,
      // Transmit, Control, SMF Convert order.
      for (int id : {32771, 32772, 32773, 32774}) {
        looks << QString::number(int(view->Button(id)->State().CurrentLook()));
      }
      seen.push_back(QStringLiteral("%1: %2").arg(command).arg(looks.join(',')));
    });

    frame.Action(kCommandReceive)->trigger();
    frame.Action(kCommandSmfConvert)->trigger();
    frame.Action(kCommandMidiPortSetup)->trigger();

    const QString pressed = QString::number(int(Look::kPressed));
    const QString normal = QString::number(int(Look::kNormal));
    // A menu command presses its own button for the length of its run: Receive shows pressed in
    // the first place and SMF Convert in the last. MIDI Port Setup has no button, so all four stay
    // normal.
    QCOMPARE(seen, (std::vector<QString>{
                       QStringLiteral("32771: %1,%2,%2,%2").arg(pressed, normal),
                       QStringLiteral("32774: %2,%2,%2,%1").arg(pressed, normal),
                       QStringLiteral("32775: %1,%1,%1,%1").arg(normal),
                   }));
    // After its command ends, the button is back to normal.
    QCOMPARE(view->Button(kCommandReceive)->State().CurrentLook(), Look::kNormal);
  }

  // While a command's window is open, a click that reaches the main window starts nothing.
  void noCommandStartsWhileAnotherRuns() {
    CMainFrame frame(kLanguageEnglish);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CVantrelView* view = frame.View();
    std::vector<int> started;
    // Stays true unless the check inside the nested loop finds the Receive button out of its
    // normal look after the refused click.
    bool inner = true;
    view->SetCommandHandler([&](int command) {
      started.push_back(command);
      // Only Control opens a nested loop; every other command is just recorded.
      if (command != kCommandControl) return;
      // The command's own event loop, as its modal window has; meanwhile the menu and a button
      // are used.
      QEventLoop loop;
      // Runs inside Control's nested loop once exec has started, trying the menu and a button
      // while Control is still running.
      QTimer::singleShot(0, &loop, [&] {
        frame.Action(kCommandAbout)->trigger();
        CSkinButton* receive = view->Button(kCommandReceive);
        QTest::mousePress(receive, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(receive, Qt::LeftButton, {}, QPoint(5, 5));
        // Queued behind the click's own events, so the look is read after the click has been
        // handled.
        QTimer::singleShot(0, &loop, [&] {
          inner = view->Button(kCommandReceive)->State().CurrentLook() == Look::kNormal;
          loop.quit();
        });
      });
      loop.exec();
    });

    // started holds only Control, so the About trigger and the Receive click made during its loop
    // started nothing.
    QVERIFY(view->RunCommand(kCommandControl));
    QCOMPARE(started, std::vector<int>{kCommandControl});
    QVERIFY2(inner, "the refused button went back to its normal look");
    // Once Control's handler returns, no command is marked as running, so About is accepted next.
    QVERIFY(!view->CommandRunning());
    QVERIFY(view->RunCommand(kCommandAbout));
  }

  void exitClosesTheWindow() {
    CMainFrame frame(kLanguageEnglish);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    bool ran = false;
    frame.View()->SetCommandHandler([&](int) { ran = true; });
    // Exit closes the frame without reaching the view's command handler.
    frame.Action(kCommandExit)->trigger();
    QVERIFY(!frame.isVisible());
    QVERIFY(!ran);
  }

 private:
  // Shared data for the per-language tests: one row per language, Japanese first.
  static void Languages() {
    QTest::addColumn<int>("language");
    QTest::newRow("Japanese") << kLanguageJapanese;
    QTest::newRow("English") << kLanguageEnglish;
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::MainWindowTest)
#include "MainWindowTest.moc"

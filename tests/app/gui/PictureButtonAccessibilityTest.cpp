// The main window's picture buttons as assistive tools see them: push buttons named as their
// tool tips in the user's language, whose press action runs the command as a click does.

#include <QAccessible>
#include <QSignalSpy>
#include <QtTest>

#include <vector>

#include "app/Menus.h"
#include "app/gui/SkinButton.h"
#include "app/gui/VantrelView.h"
#include "shell/Language.h"

namespace vantrel::gui {

// Qt test object: QTest runs each private slot in turn, and it feeds each row of a slot ending in
// _data to the slot of the same name without that ending.
class PictureButtonAccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row pairs a language with the four names expected, listed in the same order as the
  // command list the test walks.
  void buttonsArePushButtonsNamedInTheLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("English") << kLanguageEnglish
                             << QStringList{"Receive", "Transmit", "Control", "SMF Convert"};
    QTest::newRow("Japanese") << kLanguageJapanese
                              << QStringList{"ﾌｧｲﾙ受信", "ﾌｧｲﾙ送信", "ｺﾝﾄﾛｰﾙ", "SMF変換"};
  }
  void buttonsArePushButtonsNamedInTheLanguage() {
    QFETCH(int, language);
    QFETCH(QStringList, names);
    SetLanguage(language);
    CVantrelView view;
    std::vector<int> ran;
    // The handler appends every command it receives, so the final comparison fails if any press is
    // lost, doubled or out of order.
    view.SetCommandHandler([&](int command) { ran.push_back(command); });
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const std::vector<int> commands{kCommandReceive, kCommandTransmit, kCommandControl, kCommandSmfConvert};
    QAccessibleInterface* viewFace = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(viewFace != nullptr);
    QStringList reachable;
    // The names of the view's direct accessible children, collected once; a button that is missing
    // from this level fails the reachability check below even if it has its own interface.
    for (int i = 0; i < viewFace->childCount(); ++i) reachable << viewFace->child(i)->text(QAccessible::Name);
    for (std::size_t i = 0; i < commands.size(); ++i) {
      CSkinButton* button = view.Button(commands[i]);
      QVERIFY(button != nullptr);
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
      QVERIFY(face != nullptr);
      QCOMPARE(face->role(), QAccessible::Button);
      QCOMPARE(face->text(QAccessible::Name), names[static_cast<int>(i)]);
      QVERIFY(reachable.contains(names[static_cast<int>(i)]));
      QAccessibleActionInterface* actions = face->actionInterface();
      QVERIFY(actions != nullptr);
      QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

      // Pressing runs the command, after the press has returned, as a click does.
      QSignalSpy clicked(button, &CSkinButton::Clicked);
      actions->doAction(QAccessibleActionInterface::pressAction());
      // wait() runs the event loop for up to five seconds, so a Clicked signal that is only
      // delivered after doAction returns is still caught.
      QVERIFY(clicked.wait(5000));
      // The first emission's first argument must carry this button's own command number.
      QCOMPARE(clicked.front().front().toInt(), commands[i]);
    }
    // By now every press has also reached the view's handler, in the same order as the list.
    QCOMPARE(ran, commands);
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::PictureButtonAccessibilityTest)
#include "PictureButtonAccessibilityTest.moc"

// The Control window as assistive tools see it, over the stand-in's session in process: the
// folder header reads what the screen shows, and the name edit of a rename can be found from
// the window and read as the entry it renames.

#include <QAccessible>
#include <QLabel>
#include <QListWidget>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "control/gui/ControlDialog.h"
#include "emulator/HostCardFolder.h"
#include "protocol/Connection.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/StandInPort.h"
#include "tests/support/TemporaryFolder.h"
#include "widgets/NameEdit.h"

namespace vantrel::gui {

namespace {

namespace fs = std::filesystem;

// The accessible of `object` as found by walking down from `from`; null when it is not there.
QAccessibleInterface* FindFrom(QAccessibleInterface* from, const QObject* object, int depth = 0) {
  // The depth limit stops the walk twelve levels below `from`, so an object nested deeper reads as
  // not found, just like one that is absent; a null start also gives null.
  if (from == nullptr || depth > 12) return nullptr;
  if (from->object() == object) return from;
  for (int i = 0; i < from->childCount(); ++i) {
    // The walk is depth first and returns the first match in child order; a child with no
    // accessible interface comes back null and is skipped.
    if (QAccessibleInterface* found = FindFrom(from->child(i), object, depth + 1)) return found;
  }
  return nullptr;
}

// A card "SONGS/" with "SONG.MID" at its root, connected through the stand-in's session.
struct Card {
  // The card's contents are made on the host before Connect opens the folder: one empty folder,
  // SONGS, and a four-byte SONG.MID.
  Card() {
    fs::create_directories(folder.Path() / "card/SONGS");
    std::ofstream(folder.Path() / "card/SONG.MID") << "MThd";
  }
  bool Connect() {
    std::string error;
    // Open returns null and fills `error` when the folder cannot be served; Connect then reports
    // false without making a port or an engine.
    card = emulator::HostCardFolder::Open({(folder.Path() / "card").string(), 1'000'000, false}, error);
    if (card == nullptr) return false;
    // The port holds the card and the engine holds the port, so they are made in that order.
    port = std::make_unique<testing::StandInPort>(clock, *card);
    engine = std::make_unique<TransactionEngine>(*port, clock);
    return OpenConnection(*engine, ui);
  }

  testing::TemporaryFolder folder;
  FakeClock clock;
  // The fields are declared card, port, engine, so they are destroyed engine first, then port,
  // then card, and none outlives what it refers to.
  std::unique_ptr<emulator::HostCardFolder> card;
  std::unique_ptr<testing::StandInPort> port;
  std::unique_ptr<TransactionEngine> engine;
  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
  DialogMemory memory;
};

}  // namespace

class ControlAccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void theContentsHeaderReadsAsShown_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("songs");
    // The root's header shows the label with nothing after " : ", and an opened folder's header
    // adds its name, as the SONGS row shows.
    QTest::newRow("English") << kLanguageEnglish << "Contents of : " << "Contents of : SONGS";
    QTest::newRow("Japanese") << kLanguageJapanese << "開いているﾌｫﾙﾀﾞ : " << "開いているﾌｫﾙﾀﾞ : SONGS";
  }
  void theContentsHeaderReadsAsShown() {
    QFETCH(int, language);
    QFETCH(QString, root);
    QFETCH(QString, songs);
    SetLanguage(language);
    Card card;
    QVERIFY(card.Connect());
    CControlDlg window(*card.engine, card.ui, card.memory, 560, 320, 176);
    // The header is reached by walking down from the window rather than queried on its own, which
    // also checks that it is in the window's accessibility tree.
    QAccessibleInterface* header = FindFrom(QAccessible::queryAccessibleInterface(&window), window.ContentsHeader());
    QVERIFY(header != nullptr);
    QCOMPARE(header->role(), QAccessible::StaticText);
    QCOMPARE(header->text(QAccessible::Name), root);

    // The interface found before opening is checked again, so its name must follow the label's new
    // text and not stay at the text it first read.
    window.OpenFolder(window.Operations().FindNodeByPath("0:\\SONGS"));
    QCOMPARE(window.ContentsHeader()->text(), songs);
    QCOMPARE(header->text(QAccessible::Name), songs);
  }

  void theNameEditIsFoundFromTheWindow_data() {
    QTest::addColumn<bool>("inTree");
    QTest::newRow("list") << false;
    QTest::newRow("tree") << true;
  }
  void theNameEditIsFoundFromTheWindow() {
    QFETCH(bool, inTree);
    SetLanguage(kLanguageEnglish);
    Card card;
    QVERIFY(card.Connect());
    CControlDlg window(*card.engine, card.ui, card.memory, 560, 320, 176);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString renamed;
    if (inTree) {
      // On this card the tree's only top-level item is the card, and its first child is SONGS, the
      // card's only folder.
      QTreeWidgetItem* songs = window.Tree()->topLevelItem(0)->child(0);
      QVERIFY(songs != nullptr);
      renamed = songs->text(0);
      window.BeginTreeEdit(songs);
    } else {
      const auto found = window.List()->findItems(QStringLiteral("SONG.MID"), Qt::MatchExactly);
      QCOMPARE(found.size(), 1);
      renamed = found.front()->text();
      window.BeginListEdit(found.front());
    }
    CNameEdit* edit = window.Editor().NameEdit();
    QVERIFY(edit != nullptr);

    QAccessibleInterface* face = FindFrom(QAccessible::queryAccessibleInterface(&window), edit);
    QVERIFY2(face != nullptr, "the name edit is not in the window's accessibility tree");
    QCOMPARE(face->role(), QAccessible::EditableText);
    // Nothing has been typed yet, so both the accessible name and the value equal the text the
    // edit starts with.
    QCOMPARE(face->text(QAccessible::Name), renamed);
    QCOMPARE(face->text(QAccessible::Value), renamed);
    QVERIFY(face->actionInterface() != nullptr);
    QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
    // It still lies over the item it renames.
    const QWidget* pane = inTree ? static_cast<QWidget*>(window.Tree()) : window.List();
    QVERIFY(pane->geometry().intersects(edit->geometry()));
    // The edit is ended here so that no rename is left in progress when the window and the card go
    // out of scope.
    window.Editor().Abandon();
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::ControlAccessibilityTest)
#include "ControlAccessibilityTest.moc"

// Renaming, new folders and deleting through the Control window itself, over a card served by
// the stand-in instrument on a virtual MIDI device: F2 in a pane, the tool bar's commands, the
// keys of the name edit, and afterwards the card's folder on disk and both panes.

#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTreeWidgetItemIterator>

#include <filesystem>
#include <memory>

#include "control/gui/ControlDialog.h"
#include "shell/Language.h"
#include "tests/control/gui/ControlCardFixture.h"
#include "widgets/NameEdit.h"

namespace vantrel::gui {
namespace {

namespace fs = std::filesystem;
using testing::ControlCardFixture;
using testing::ListTexts;

// What the card holds: "A.MID", "SONGS/", "SONGS/X.MID", in order.
QStringList CardEntries(ControlCardFixture& card) {
  const fs::path root = card.HostPath("");
  QStringList names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    QString name = QString::fromStdString(fs::relative(entry.path(), root).generic_string());
    if (entry.is_directory()) name += QLatin1Char('/');
    names << name;
  }
  names.sort();
  return names;
}

// The folder items under the card item by path ("SONGS", "SONGS/OLD"); placeholders left out.
QStringList TreeFolders(QTreeWidget* tree) {
  QStringList texts;
  QTreeWidgetItem* card = tree->topLevelItem(0);
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
    if (*it == card || ItemNode(*it) == nullptr) continue;
    QString path = (*it)->text(0);
    for (QTreeWidgetItem* up = (*it)->parent(); up != nullptr && up != card; up = up->parent()) {
      path = up->text(0) + QLatin1Char('/') + path;
    }
    texts << path;
  }
  return texts;
}

QTreeWidgetItem* TreeItem(QTreeWidget* tree, const QString& text) {
  const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

QListWidgetItem* ListItem(QListWidget* list, const QString& text) {
  const auto found = list->findItems(text, Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.front();
}

QList<int> Messages(ControlCardFixture& card) {
  QList<int> numbers;
  for (int number : card.Scripted().MessageNumbers()) numbers << number;
  return numbers;
}

// Waits until the editor has handled every posted end of an edit and restart.
bool Settled(CControlDlg& window) {
  CControlEditor& editor = window.Editor();
  return QTest::qWaitFor([&] {
    // An end of an edit may post a restart: a few rounds hand both on.
    for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents();
    return editor.NameEdit() == nullptr || !editor.NameEdit()->Done();
  });
}

enum Start { kListFile, kNewFolder, kTreeFolder };
enum Command { kDelete = 1106, kNewFolderCommand = 1102 };

}  // namespace

class ControlEditorIntegrationTest : public testing::ControlCardTest {
  Q_OBJECT

 private slots:

  // A tool bar command pressed while a name is typed: the name is applied or dropped, then the
  // command runs, and the card and both panes agree.
  void commandWhileNaming_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");  // the name is entered (and rejected) before the command
    QTest::addColumn<int>("command");
    QTest::addColumn<QList<int>>("messages");
    QTest::addColumn<QStringList>("card");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("openEdit");

    QTest::newRow("file renamed, delete") << int(kListFile) << "C.MID" << false << int(kDelete) << QList<int>{29}
                                          << QStringList{"B.MID", "C.MID", "SONGS/"}
                                          << QStringList{"SONGS", "C.MID", "B.MID"} << QStringList{"SONGS"} << "";
    QTest::newRow("file name rejected, delete")
        << int(kListFile) << "A.B.MID" << false << int(kDelete) << QList<int>{8, 28}
        << QStringList{"B.MID", "SONGS/"} << QStringList{"SONGS", "B.MID"} << QStringList{"SONGS"} << "";
    QTest::newRow("file name entered and rejected, delete")
        << int(kListFile) << "A.B.MID" << true << int(kDelete) << QList<int>{8, 8, 28}
        << QStringList{"B.MID", "SONGS/"} << QStringList{"SONGS", "B.MID"} << QStringList{"SONGS"} << "";
    QTest::newRow("new folder rejected, delete")
        << int(kNewFolder) << "TOO.LONG" << false << int(kDelete) << QList<int>{9}
        << QStringList{"A.MID", "B.MID", "SONGS/"} << QStringList{"SONGS", "A.MID", "B.MID"} << QStringList{"SONGS"}
        << "";
    QTest::newRow("new folder entered and rejected, new folder")
        << int(kNewFolder) << "TOO.LONG" << true << int(kNewFolderCommand) << QList<int>{9, 9}
        << QStringList{"A.MID", "B.MID", "DIR(2)/", "SONGS/"}
        << QStringList{"SONGS", "A.MID", "B.MID", "DIR", "DIR(2)"} << QStringList{"DIR(2)", "SONGS"} << "TOO.LONG";
    QTest::newRow("tree folder rejected, delete")
        << int(kTreeFolder) << "ABCDEFGHI" << false << int(kDelete) << QList<int>{9}
        << QStringList{"A.MID", "B.MID"} << QStringList{"A.MID", "B.MID"} << QStringList{} << "";
    QTest::newRow("tree folder entered and rejected, delete")
        << int(kTreeFolder) << "ABCDEFGHI" << true << int(kDelete) << QList<int>{9, 9}
        << QStringList{"A.MID", "B.MID"} << QStringList{"A.MID", "B.MID"} << QStringList{} << "";
  }

  void commandWhileNaming() {
    QFETCH(int, start);
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(int, command);
    QFETCH(QList<int>, messages);
    QFETCH(QStringList, card);
    QFETCH(QStringList, list);
    QFETCH(QStringList, tree);
    QFETCH(QString, openEdit);

    ControlCardFixture fixture(*instrument);
    fixture.MakeFolder("SONGS");
    fixture.MakeFile("A.MID");
    fixture.MakeFile("B.MID");
    auto window = fixture.Window();
    QVERIFY(testing::ShowActive(*window));
    CControlEditor& editor = window->Editor();
    auto* newFolder = window->findChild<QAction*>("1102");
    auto* refresh = window->findChild<QAction*>("1107");

    switch (start) {
      case kListFile:
        window->List()->setFocus();
        window->List()->setCurrentItem(ListItem(window->List(), "A.MID"), QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(window->List(), Qt::Key_F2);
        break;
      case kNewFolder:
        newFolder->trigger();
        break;
      case kTreeFolder:
        window->Tree()->setFocus();
        window->Tree()->setCurrentItem(TreeItem(window->Tree(), "SONGS"));
        QTest::keyClick(window->Tree(), Qt::Key_F2);
        break;
    }
    QVERIFY(editor.NameEdit() != nullptr);
    QVERIFY(!newFolder->isEnabled());
    QVERIFY(!refresh->isEnabled());
    editor.NameEdit()->selectAll();
    QTest::keyClicks(editor.NameEdit(), typed);
    QCOMPARE(editor.NameEdit()->text(), typed);
    if (enter) {
      QTest::keyClick(editor.NameEdit(), Qt::Key_Return);
      QVERIFY(Settled(*window));
      QCOMPARE(editor.NameEdit()->text(), typed);  // the rejected name is back for retyping
      // A new folder's buttons come back while its name is retyped; a renamed entry's do not.
      QCOMPARE(newFolder->isEnabled(), start == kNewFolder);
    }

    window->findChild<QAction*>(QString::number(command))->trigger();
    QVERIFY(Settled(*window));

    QCOMPARE(Messages(fixture), messages);
    QCOMPARE(CardEntries(fixture), card);
    QCOMPARE(ListTexts(window->List()), list);
    QCOMPARE(TreeFolders(window->Tree()), tree);
    if (openEdit.isEmpty()) {
      QVERIFY(editor.NameEdit() == nullptr);
      QVERIFY(!editor.Editing());
      QVERIFY(newFolder->isEnabled());
      QVERIFY(refresh->isEnabled());
    } else {
      // The edit is back with what was typed; a good name then reaches the card.
      QVERIFY(editor.NameEdit() != nullptr);
      QCOMPARE(editor.NameEdit()->text(), openEdit);
      editor.NameEdit()->selectAll();
      QTest::keyClicks(editor.NameEdit(), "FINAL");
      QTest::keyClick(editor.NameEdit(), Qt::Key_Return);
      QVERIFY(Settled(*window));
      QVERIFY(!editor.Editing());
      QVERIFY(CardEntries(fixture).contains("FINAL/"));
      QVERIFY(ItemNode(ListItem(window->List(), "FINAL")) != nullptr);
      QVERIFY(newFolder->isEnabled());
    }
  }

  // A folder made in a folder whose branch was never expanded appears once, on expansion.
  void newFolderUnderABranchNotYetExpanded() {
    ControlCardFixture fixture(*instrument);
    fixture.MakeFolder("SONGS\\OLD");
    auto window = fixture.Window();
    QVERIFY(testing::ShowActive(*window));

    QTreeWidgetItem* songs = TreeItem(window->Tree(), "SONGS");
    QVERIFY(songs != nullptr);
    QVERIFY(!songs->isExpanded());
    window->OpenFolder(ItemNode(songs));
    window->findChild<QAction*>("1102")->trigger();
    QTest::keyClicks(window->Editor().NameEdit(), "NEW");
    QTest::keyClick(window->Editor().NameEdit(), Qt::Key_Return);
    QVERIFY(Settled(*window));
    QCOMPARE(CardEntries(fixture), (QStringList{"SONGS/", "SONGS/NEW/", "SONGS/OLD/"}));
    QCOMPARE(ListTexts(window->List()), (QStringList{"OLD", "NEW"}));

    songs->setExpanded(true);
    QCOMPARE(TreeFolders(window->Tree()), (QStringList{"SONGS", "SONGS/NEW", "SONGS/OLD"}));
  }

  // Deleting the last subfolder from the tree closes its parent's branch and removes its "+".
  void deletingTheLastSubfolderClosesTheBranch() {
    ControlCardFixture fixture(*instrument);
    fixture.MakeFolder("SONGS\\OLD");
    fixture.MakeFile("SONGS\\X.MID");
    auto window = fixture.Window();
    QVERIFY(testing::ShowActive(*window));

    QTreeWidgetItem* songs = TreeItem(window->Tree(), "SONGS");
    songs->setExpanded(true);
    window->Tree()->setFocus();
    window->Tree()->setCurrentItem(TreeItem(window->Tree(), "OLD"));
    window->findChild<QAction*>("1106")->trigger();
    QCOMPARE(Messages(fixture), QList<int>{});
    QCOMPARE(CardEntries(fixture), (QStringList{"SONGS/", "SONGS/X.MID"}));
    QCOMPARE(songs->childCount(), 0);
    QVERIFY(!songs->isExpanded());
    QCOMPARE(window->ContentsHeader()->text(), QStringLiteral("Contents of : SONGS"));
    QCOMPARE(ListTexts(window->List()), QStringList{"X.MID"});
  }

  // Renaming through the keys: F2, typing, Enter; a rejected name comes back; Esc keeps the old.
  void renameWithTheKeys() {
    ControlCardFixture fixture(*instrument);
    fixture.MakeFolder("SONGS");
    fixture.MakeFile("SONGS\\X.MID", 16, true);
    auto window = fixture.Window();
    QVERIFY(testing::ShowActive(*window));
    CControlEditor& editor = window->Editor();

    window->List()->setFocus();
    window->List()->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(window->List(), Qt::Key_F2);
    QCOMPARE(editor.NameEdit()->objectName(), QStringLiteral("100"));
    QVERIFY(editor.NameEdit()->hasFocus());
    QTest::keyClicks(editor.NameEdit(), "MY SONGS");
    QTest::keyClick(editor.NameEdit(), Qt::Key_Return);
    QVERIFY(Settled(*window));
    QCOMPARE(Messages(fixture), QList<int>{9});
    QCOMPARE(editor.NameEdit()->text(), QStringLiteral("MY SONGS"));
    QTest::keyClick(editor.NameEdit(), Qt::Key_Escape);
    QVERIFY(Settled(*window));
    QVERIFY(!editor.Editing());
    QCOMPARE(CardEntries(fixture), (QStringList{"SONGS/", "SONGS/X.MID"}));

    QTest::keyClick(window->List(), Qt::Key_F2);
    QTest::keyClicks(editor.NameEdit(), "~SONGS!");
    QTest::keyClick(editor.NameEdit(), Qt::Key_Return);
    QVERIFY(Settled(*window));
    QCOMPARE(CardEntries(fixture), (QStringList{"~SONGS!/", "~SONGS!/X.MID"}));
    QCOMPARE(TreeFolders(window->Tree()), QStringList{"~SONGS!"});

    // A read-only file is refused before any question.
    window->OpenFolder(ItemNode(ListItem(window->List(), "~SONGS!")));
    window->List()->setFocus();
    window->List()->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    window->findChild<QAction*>("1106")->trigger();
    QCOMPARE(Messages(fixture), (QList<int>{9, 33}));
    QCOMPARE(CardEntries(fixture), (QStringList{"~SONGS!/", "~SONGS!/X.MID"}));
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::ControlEditorIntegrationTest)
#include "ControlEditorIntegrationTest.moc"
#include "moc_ControlCardFixture.cpp"

// The Control window over a card served by the stand-in instrument: what the two panes show,
// when the card is listed, the memory of a program run, the layout and the splitter, the keys,
// and the Control command with its stored sizes.

#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

#include <filesystem>
#include <memory>
#include <string>

#include "app/Menus.h"
#include "app/gui/MainFrame.h"
#include "app/gui/VantrelApp.h"
#include "control/gui/ControlDialog.h"
#include "shell/Language.h"
#include "tests/app/gui/TestProgram.h"
#include "tests/control/gui/ControlCardFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "widgets/NameEdit.h"

namespace vantrel::gui {
namespace {

using testing::ControlCardFixture;
using testing::ListTexts;

// Collects the column-0 texts of the item's direct children in their tree order, so a comparison
// also checks the order the window sorted them into; grandchildren are not included.
QStringList ChildTexts(const QTreeWidgetItem* item) {
  QStringList texts;
  for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
  return texts;
}

// Returns the first direct child whose column-0 text matches exactly, or nullptr when there is
// none; only one level is searched.
QTreeWidgetItem* ChildNamed(QTreeWidgetItem* item, const QString& text) {
  for (int i = 0; i < item->childCount(); ++i) {
    if (item->child(i)->text(0) == text) return item->child(i);
  }
  return nullptr;
}

// Turns the window's open folder node into its card path through the model, e.g. "0:" for the card
// root or "0:\\SONGS\\NEW" for a subfolder, so tests compare plain strings instead of nodes.
QString OpenPath(CControlDlg& window) {
  return QString::fromStdString(window.Model().GetNodePath(window.OpenFolderNode()));
}

// Moves report the given button as held, presses report it as both the changing and the held
// button, and releases report it as changing with nothing left held. A move is therefore seen as a
// drag while the window is tracking one.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
                    type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

// Each test builds its own ControlCardFixture over the shared `instrument` from the base class, so
// card contents, listing counts and run memory start fresh per test.
class ControlWindowIntegrationTest : public testing::ControlCardTest {
  Q_OBJECT

 private slots:

  void anEmptyCardShowsTheCardAloneAndAnEmptyList() {
    ControlCardFixture card(*instrument);
    auto window = card.Window();
    // An empty card still yields exactly one top-level item, the card itself, with no children and
    // nothing in the list.
    QCOMPARE(window->Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* root = window->Tree()->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("Card"));
    QCOMPARE(root->childCount(), 0);
    QCOMPARE(window->List()->count(), 0);
    // The header shows the open folder's path without the "0:" prefix, so at the root only the
    // label and separator remain.
    QCOMPARE(window->ContentsHeader()->text(), QStringLiteral("Contents of : "));
    QCOMPARE(window->Tree()->currentItem(), root);
  }

  void aRootOfFilesOnlyIsExpandedWithoutChildren() {
    ControlCardFixture card(*instrument);
    card.MakeFile("SONG.MID");
    card.MakeFile("ABC.TXT");
    auto window = card.Window();
    QTreeWidgetItem* root = window->Tree()->topLevelItem(0);
    QVERIFY(root->isExpanded());
    QCOMPARE(root->childCount(), 0);
    // Files with no folders leave the root without children, yet it is expanded; the list is
    // sorted by name and its first entry starts selected.
    QCOMPARE(ListTexts(window->List()), (QStringList{"ABC.TXT", "SONG.MID"}));
    QVERIFY(window->List()->item(0)->isSelected());
    QCOMPARE(window->ContentsHeader()->text(), QStringLiteral("Contents of : "));
  }

  // "+" exactly on folders with subfolders; a first expansion lists each subfolder once, and
  // later collapses and expansions list nothing; Refresh lists anew and keeps what was open.
  void foldersAreListedOnceAndShowAPlusWhereTheyHoldFolders() {
    ControlCardFixture card(*instrument);
    card.MakeFolder("SONGS\\OLD\\DEEP");
    card.MakeFolder("SONGS\\NEW");
    card.MakeFile("SONGS\\A.MID");
    card.MakeFile("STYLES\\POP.STY");
    card.MakeFolder("EMPTY");
    card.MakeFile("README.TXT");
    auto window = card.Window();
    QTreeWidgetItem* root = window->Tree()->topLevelItem(0);
    QCOMPARE(ChildTexts(root), (QStringList{"EMPTY", "SONGS", "STYLES"}));
    QTreeWidgetItem* songs = ChildNamed(root, "SONGS");
    // SONGS holds folders, so it gets one child only to show a "+" before it has been expanded.
    QCOMPARE(songs->childCount(), 1);  // the placeholder
    QCOMPARE(ChildNamed(root, "STYLES")->childCount(), 0);
    QCOMPARE(ChildNamed(root, "EMPTY")->childCount(), 0);
    QCOMPARE(ListTexts(window->List()), (QStringList{"EMPTY", "SONGS", "STYLES", "README.TXT"}));
    // Opening the window lists the root once and each root folder once to decide its "+";
    // SONGS\\OLD is not listed until SONGS is expanded.
    QCOMPARE(card.Listings("0:"), 1);
    QCOMPARE(card.Listings("0:\\SONGS"), 1);
    QCOMPARE(card.Listings("0:\\SONGS\\OLD"), 0);

    songs->setExpanded(true);
    QCOMPARE(ChildTexts(songs), (QStringList{"NEW", "OLD"}));
    QCOMPARE(ChildNamed(songs, "OLD")->childCount(), 1);
    QCOMPARE(ChildNamed(songs, "NEW")->childCount(), 0);
    // Expanding SONGS reuses its earlier listing and lists OLD and NEW once each, only to learn
    // whether they hold folders.
    QCOMPARE(card.Listings("0:\\SONGS"), 1);
    QCOMPARE(card.Listings("0:\\SONGS\\OLD"), 1);
    QCOMPARE(card.Listings("0:\\SONGS\\NEW"), 1);

    songs->setExpanded(false);
    songs->setExpanded(true);
    QCOMPARE(ChildTexts(songs), (QStringList{"NEW", "OLD"}));
    QCOMPARE(card.Listings("0:\\SONGS"), 1);
    QCOMPARE(card.Listings("0:\\SONGS\\OLD"), 1);

    // The file is made after NEW is opened, so LATE.MID can only appear through the refresh that
    // follows.
    window->OpenFolder(window->Operations().FindNodeByPath("0:\\SONGS\\NEW"));
    card.MakeFile("SONGS\\NEW\\LATE.MID");
    // Action 1107 is the tool bar's Refresh, as its tooltip check in everyControlHasItsIdAndAName
    // shows; it lists SONGS a second time, keeps SONGS expanded and keeps NEW open and current.
    window->findChild<QAction*>("1107")->trigger();
    QCOMPARE(card.Listings("0:\\SONGS"), 2);
    QCOMPARE(OpenPath(*window), QStringLiteral("0:\\SONGS\\NEW"));
    QCOMPARE(ListTexts(window->List()), QStringList{"LATE.MID"});
    QCOMPARE(window->ContentsHeader()->text(), QStringLiteral("Contents of : SONGS\\NEW"));
    songs = ChildNamed(window->Tree()->topLevelItem(0), "SONGS");
    QVERIFY(songs->isExpanded());
    QCOMPARE(window->Tree()->currentItem(), ChildNamed(songs, "NEW"));
  }

  // Opening a folder from the list selects its tree item along the path; selecting a tree item
  // (also with the right button) shows its folder with the first entry selected.
  void theTwoPanesFollowEachOther() {
    ControlCardFixture card(*instrument);
    card.MakeFolder("SONGS\\OLD");
    card.MakeFile("SONGS\\OLD\\X.MID");
    card.MakeFile("SONGS\\OLD\\Y.MID");
    card.MakeFolder("STYLES");
    auto window = card.Window();
    window->show();
    QTreeWidgetItem* root = window->Tree()->topLevelItem(0);

    QListWidget* list = window->List();
    // Folders sort before files, so row 0 is SONGS here and OLD after the first open; the signal
    // is emitted directly instead of sending a real double click.
    list->setCurrentRow(0);
    emit list->itemDoubleClicked(list->item(0));
    QCOMPARE(OpenPath(*window), QStringLiteral("0:\\SONGS"));
    emit list->itemDoubleClicked(list->item(0));
    QCOMPARE(OpenPath(*window), QStringLiteral("0:\\SONGS\\OLD"));
    QTreeWidgetItem* songs = ChildNamed(root, "SONGS");
    QVERIFY(songs->isExpanded());
    QCOMPARE(window->Tree()->currentItem(), ChildNamed(songs, "OLD"));
    QCOMPARE(ListTexts(list), (QStringList{"X.MID", "Y.MID"}));
    QVERIFY(list->item(0)->isSelected());

    // A file opens nothing.
    emit list->itemDoubleClicked(list->item(1));
    QCOMPARE(OpenPath(*window), QStringLiteral("0:\\SONGS\\OLD"));
    // In the list the right button opens nothing either, and no menu appears.
    window->Tree()->setCurrentItem(root);
    QCOMPARE(OpenPath(*window), QStringLiteral("0:"));
    const QRect songsRect = list->visualItemRect(list->item(0));
    SendMouse(list->viewport(), QEvent::MouseButtonPress, songsRect.center(), Qt::RightButton);
    SendMouse(list->viewport(), QEvent::MouseButtonRelease, songsRect.center(), Qt::RightButton);
    // The context menu event is sent by hand because a synthetic right click does not produce one;
    // the check after it shows no popup was opened.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, songsRect.center(), list->viewport()->mapToGlobal(songsRect.center()));
    QApplication::sendEvent(list->viewport(), &menu);
    QCOMPARE(OpenPath(*window), QStringLiteral("0:"));
    QCOMPARE(QApplication::activePopupWidget(), nullptr);

    QTreeWidgetItem* styles = ChildNamed(root, "STYLES");
    const QRect label = window->Tree()->visualItemRect(styles);
    // The press lands 4 pixels inside the item's rectangle, so it hits the STYLES label rather
    // than the indentation or the expand arrow.
    SendMouse(window->Tree()->viewport(), QEvent::MouseButtonPress, label.topLeft() + QPoint(4, 4), Qt::RightButton);
    QCOMPARE(window->Tree()->currentItem(), styles);
    QCOMPARE(OpenPath(*window), QStringLiteral("0:\\STYLES"));
    // Action 1106 is Delete; it is enabled with a folder current and disabled again once the card
    // root is current.
    QVERIFY(window->findChild<QAction*>("1106")->isEnabled());

    window->Tree()->setCurrentItem(root);
    QCOMPARE(OpenPath(*window), QStringLiteral("0:"));
    QVERIFY(!window->findChild<QAction*>("1106")->isEnabled());
  }

  void cardNamesWithEveryPunctuationMarkAreShownAsTheyAre() {
    ControlCardFixture card(*instrument);
    // Folder paths use a backslash between levels, so this makes an outer folder "$&#%'()-"
    // holding "@_^{}~!", and the file below goes inside the inner one.
    card.MakeFolder("$&#%'()-\\@_^{}~!");
    card.MakeFile("$&#%'()-\\@_^{}~!\\!~{}^_@.-)(");
    card.MakeFile("A'B&C.$#%");
    auto window = card.Window();
    QTreeWidgetItem* root = window->Tree()->topLevelItem(0);
    QCOMPARE(ChildTexts(root), QStringList{"$&#%'()-"});
    QCOMPARE(ListTexts(window->List()), (QStringList{"$&#%'()-", "A'B&C.$#%"}));
    QTreeWidgetItem* outer = root->child(0);
    outer->setExpanded(true);
    QCOMPARE(ChildTexts(outer), QStringList{"@_^{}~!"});
    window->Tree()->setCurrentItem(outer->child(0));
    // The header joins the path's levels with a backslash and leaves the ampersands and other
    // marks untouched.
    QCOMPARE(window->ContentsHeader()->text(), QStringLiteral("Contents of : $&#%'()-\\@_^{}~!"));
    QCOMPARE(ListTexts(window->List()), QStringList{"!~{}^_@.-)("});
  }

  // Within one program run the window reopens with the same folders expanded and the same
  // folder open; a new run starts at the card root with only the root expanded.
  void aReopenedWindowRemembersTheRun() {
    ControlCardFixture card(*instrument);
    card.MakeFolder("SONGS\\OLD\\DEEP");
    card.MakeFolder("STYLES\\POP");
    {
      auto window = card.Window();
      QTreeWidgetItem* root = window->Tree()->topLevelItem(0);
      ChildNamed(root, "SONGS")->setExpanded(true);
      ChildNamed(ChildNamed(root, "SONGS"), "OLD")->setExpanded(true);
      window->OpenFolder(window->Operations().FindNodeByPath("0:\\STYLES"));
      // Closing with reject still stores the run's state; the check below reads the open folder
      // back from the fixture's memory.
      window->reject();
    }
    QCOMPARE(QString::fromStdString(card.Memory().cardFolder), QStringLiteral("0:\\STYLES"));
    {
      auto window = card.Window();
      QCOMPARE(OpenPath(*window), QStringLiteral("0:\\STYLES"));
      QTreeWidgetItem* root = window->Tree()->topLevelItem(0);
      QTreeWidgetItem* songs = ChildNamed(root, "SONGS");
      QVERIFY(songs->isExpanded());
      QVERIFY(ChildNamed(songs, "OLD")->isExpanded());
      QCOMPARE(ChildTexts(ChildNamed(songs, "OLD")), QStringList{"DEEP"});
      // Opening a folder expands the path to it, though STYLES was not expanded when closed.
      QCOMPARE(window->Tree()->currentItem(), ChildNamed(root, "STYLES"));
      window->reject();
    }
    // ForgetRun makes the next window behave as if opened in a new program run, so nothing
    // expanded or opened earlier carries over.
    card.ForgetRun();
    auto window = card.Window();
    QCOMPARE(OpenPath(*window), QStringLiteral("0:"));
    QTreeWidgetItem* root = window->Tree()->topLevelItem(0);
    QVERIFY(root->isExpanded());
    QVERIFY(!ChildNamed(root, "SONGS")->isExpanded());
  }

  void aFolderGoneSinceLastTimeOpensTheRoot() {
    ControlCardFixture card(*instrument);
    card.MakeFolder("SONGS");
    // The stored folder names a path the card does not have; the window falls back to the root
    // with an empty header instead of failing.
    card.Memory().cardFolder = "0:\\GONE";
    auto window = card.Window();
    QCOMPARE(OpenPath(*window), QStringLiteral("0:"));
    QCOMPARE(window->ContentsHeader()->text(), QStringLiteral("Contents of : "));
  }

  // Panes by the layout table, the window narrower than the tree pulls the splitter left, and
  // the drag line's bounds.
  void theSplitterKeepsItsBounds() {
    ControlCardFixture card(*instrument);
    card.MakeFolder("SONGS");
    // The window is asked for a 560 by 320 frame with a 176-pixel tree pane; the check below
    // confirms the frame, not the client area, gets that size.
    auto window = card.Window(560, 320, 176);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->frameGeometry().size(), QSize(560, 320));
    const int w = window->width();
    const int h = window->height();
    // The tree starts at x = 1, so its right edge plus one is 1 + 176 = 177; the list starts 3
    // pixels further on at 180, and both panes end one pixel short of the client's right or bottom
    // edge.
    QCOMPARE(window->Tree()->geometry().right() + 1, 177);
    QCOMPARE(window->Tree()->geometry().bottom() + 1, h - 1);
    QCOMPARE(window->List()->geometry().left(), 180);
    QCOMPARE(window->List()->geometry().right() + 1, w - 1);

    // Pressing and releasing without moving changes nothing.
    const QRect treeBefore = window->Tree()->geometry();
    // Hovering at x = 178, which is the press point SplitX + 2 used by the drags below, must
    // already show the horizontal resize cursor.
    SendMouse(window.get(), QEvent::MouseMove, {178, 100});
    QCOMPARE(window->cursor().shape(), Qt::SizeHorCursor);
    SendMouse(window.get(), QEvent::MouseButtonPress, {178, 100});
    SendMouse(window.get(), QEvent::MouseButtonRelease, {178, 100});
    QCOMPARE(window->SplitX(), 176);
    QCOMPARE(window->Tree()->geometry(), treeBefore);

    struct Drag {
      int to;
      int split;
    };
    // The line's centre stays between x = 5 and the client width - 7.
    for (const Drag drag : {Drag{0, 4}, Drag{300, 299}, Drag{w - 1, w - 8}}) {
      const int from = window->SplitX() + 2;
      SendMouse(window.get(), QEvent::MouseMove, {from, 100});
      SendMouse(window.get(), QEvent::MouseButtonPress, {from, 100});
      SendMouse(window.get(), QEvent::MouseMove, {drag.to, 100});
      // TrackX follows the drag while the button is down and returns to -1 on release, when SplitX
      // takes the new value.
      QCOMPARE(window->TrackX(), drag.split);
      SendMouse(window.get(), QEvent::MouseButtonRelease, {drag.to, 100});
      QCOMPARE(window->SplitX(), drag.split);
      QCOMPARE(window->TrackX(), -1);
      // The tree keeps its top at y = 47 and its height h - 48, so only its width follows the
      // split; the list stays 4 pixels right of the split.
      QCOMPARE(window->Tree()->geometry(), QRect(1, 47, drag.split, h - 48));
      QCOMPARE(window->List()->geometry().left(), drag.split + 4);
    }
    // Away from the splitter nothing is dragged.
    SendMouse(window.get(), QEvent::MouseMove, {100, 10});
    SendMouse(window.get(), QEvent::MouseButtonPress, {100, 10});
    SendMouse(window.get(), QEvent::MouseMove, {200, 10});
    QCOMPARE(window->TrackX(), -1);
    SendMouse(window.get(), QEvent::MouseButtonRelease, {200, 10});
    // The split is still w - 8 from the last drag, so the press at x = 100 did not grab the line.
    QCOMPARE(window->SplitX(), w - 8);

    // Shrinking the client to 300 pixels pulls the split from w - 8 down to 291, so the tree's
    // right edge plus one is 1 + 291 = 292.
    window->resize(300, h);
    QCOMPARE(window->SplitX(), 291);
    QCOMPARE(window->Tree()->geometry().right() + 1, 292);
  }

  // Enter expands in the tree and opens a folder in the list; it never closes the window.
  void enterNeverClosesTheWindow() {
    ControlCardFixture card(*instrument);
    card.MakeFolder("SONGS\\OLD");
    card.MakeFile("SONG.MID");
    auto window = card.Window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QListWidget* list = window->List();

    list->setFocus();
    // Row 1 is the file SONG.MID, since the folder SONGS sorts first; Return on a file leaves the
    // root open and the window visible.
    list->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(window->isVisible());
    QCOMPARE(OpenPath(*window), QStringLiteral("0:"));

    list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    // The keypad Enter on the SONGS row opens it like a double click.
    QTest::keyClick(list, Qt::Key_Enter);
    QVERIFY(window->isVisible());
    QCOMPARE(OpenPath(*window), QStringLiteral("0:\\SONGS"));

    window->Tree()->setFocus();
    // Opening SONGS from the list made its tree item current, so the Return below targets SONGS
    // after it is collapsed.
    QTreeWidgetItem* songs = window->Tree()->currentItem();
    songs->setExpanded(false);
    QTest::keyClick(window->Tree(), Qt::Key_Return);
    QVERIFY(window->isVisible());
    QVERIFY(songs->isExpanded());

    // Alt+A selects every entry and gives the list the focus.
    list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    window->Tree()->setFocus();
    // Alt+A is sent to the window while the tree has focus; the window still selects every list
    // entry.
    QTest::keyClick(window.get(), Qt::Key_A, Qt::AltModifier);
    QCOMPARE(list->selectedItems().size(), list->count());

    // Escape is the key that closes the window, in contrast to Return and Enter above.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QVERIFY(!window->isVisible());
  }

  // F2 in either pane opens the program's own name edit, never the view's editor, and an edit
  // disables New Folder and Refresh; closing the window drops the edit.
  void labelEditsGoToTheProgramsNameEdit() {
    ControlCardFixture card(*instrument);
    card.MakeFolder("SONGS");
    card.MakeFile("SONG.MID");
    auto window = card.Window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();

    // With the card root current, F2 starts no edit in the tree.
    QTest::keyClick(window->Tree(), Qt::Key_F2);
    QVERIFY(!window->Editor().Editing());  // the card item has no editable name

    QListWidget* list = window->List();
    list->setFocus();
    // Row 1 is SONG.MID; F2 on it starts an edit in the list pane.
    list->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(list, Qt::Key_F2);
    QVERIFY(window->Editor().ListEditing());
    // The view's own editor never opens: the only line edit in the window is the program's,
    // which lies over the item.
    QVERIFY(list->findChildren<QLineEdit*>().isEmpty());
    const QList<QLineEdit*> edits = window->findChildren<QLineEdit*>();
    QCOMPARE(edits.size(), 1);
    QCOMPARE(static_cast<QLineEdit*>(window->Editor().NameEdit()), edits.front());
    // While a name is edited, New Folder (1102) and Refresh (1107) are disabled and Delete (1106)
    // stays enabled.
    QVERIFY(!window->findChild<QAction*>("1102")->isEnabled());
    QVERIFY(!window->findChild<QAction*>("1107")->isEnabled());
    QVERIFY(window->findChild<QAction*>("1106")->isEnabled());

    window->reject();
    // reject ends any edit in progress, so none is left once the window is gone.
    QVERIFY(!window->Editor().Editing());
  }

  // The Delete key in a pane is the tool bar's Delete; while a name is typed it is the edit's.
  void theDeleteKeyDeletesLikeTheButton_data() {
    QTest::addColumn<bool>("inTree");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("naming");  // F2 first: the key goes to the name edit
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QList<int>>("messages");
    QTest::addColumn<QString>("editText");

    // The card's untouched contents as the check below reads them: paths relative to the card
    // folder, "/" between levels, a trailing "/" on folders, sorted.
    const QStringList all{"A.MID", "B.MID", "OLD/", "SONGS/", "SONGS/X.MID"};
    // The empty folder OLD goes without any message, while deleting SONGS, which holds X.MID,
    // leaves everything and shows message 27.
    QTest::newRow("tree folder") << true << QStringList{"OLD"} << false
                                 << QStringList{"A.MID", "B.MID", "SONGS/", "SONGS/X.MID"} << QList<int>{} << "";
    QTest::newRow("tree folder not empty")
        << true << QStringList{"SONGS"} << false << all << QList<int>{27} << "";
    QTest::newRow("tree card item") << true << QStringList{"Card"} << false << all << QList<int>{} << "";
    // In the list each case deletes the selected files: one file shows message 28 and two files
    // show message 31, as recorded by the fixture's scripted interface.
    QTest::newRow("list file") << false << QStringList{"A.MID"} << false
                               << QStringList{"B.MID", "OLD/", "SONGS/", "SONGS/X.MID"} << QList<int>{28} << "";
    QTest::newRow("list two files") << false << QStringList{"A.MID", "B.MID"} << false
                                    << QStringList{"OLD/", "SONGS/", "SONGS/X.MID"} << QList<int>{31} << "";
    // Home then Delete in the name edit removes the first character, so "A.MID" becomes ".MID" and
    // "SONGS" becomes "ONGS"; no file or folder is deleted.
    QTest::newRow("list name edit") << false << QStringList{"A.MID"} << true << all << QList<int>{} << ".MID";
    QTest::newRow("tree name edit") << true << QStringList{"SONGS"} << true << all << QList<int>{} << "ONGS";
  }

  void theDeleteKeyDeletesLikeTheButton() {
    QFETCH(bool, inTree);
    QFETCH(QStringList, selected);
    QFETCH(bool, naming);
    QFETCH(QStringList, left);
    QFETCH(QList<int>, messages);
    QFETCH(QString, editText);

    ControlCardFixture card(*instrument);
    card.MakeFile("A.MID");
    card.MakeFile("B.MID");
    card.MakeFolder("OLD");
    card.MakeFile("SONGS\\X.MID");
    auto window = card.Window();
    // The window must be shown and active before focus and key clicks reach the panes.
    QVERIFY(testing::ShowActive(*window));

    QWidget* pane = nullptr;
    if (inTree) {
      pane = window->Tree();
      pane->setFocus();
      // The search is recursive so that "Card", the root, or any nested folder can be found; only
      // the first match becomes current.
      const auto found = window->Tree()->findItems(selected.front(), Qt::MatchExactly | Qt::MatchRecursive);
      QVERIFY(!found.isEmpty());
      window->Tree()->setCurrentItem(found.front());
    } else {
      pane = window->List();
      pane->setFocus();
      window->List()->clearSelection();
      for (const QString& name : selected) {
        const auto found = window->List()->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        // The Select flag adds each name to the selection instead of replacing it, which is how
        // the two-file row gets both files selected.
        window->List()->setCurrentItem(found.front(), QItemSelectionModel::Select);
      }
    }
    QVERIFY(pane->hasFocus());
    if (naming) {
      QTest::keyClick(pane, Qt::Key_F2);
      QVERIFY(window->Editor().Editing());
      // The name edit must hold keyboard focus, so the Home and Delete below edit the name rather
      // than reach the pane.
      QWidget* edit = QApplication::focusWidget();
      QCOMPARE(edit, static_cast<QWidget*>(window->Editor().NameEdit()));
      QTest::keyClick(edit, Qt::Key_Home);
      QTest::keyClick(edit, Qt::Key_Delete);
      // Even a Delete the pane itself sees leaves the name being typed alone.
      QTest::keyClick(pane, Qt::Key_Delete);
      // An edit ends through posted events: hand them on before looking.
      for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents();
      QVERIFY(window->Editor().Editing());
      QCOMPARE(window->Editor().NameEdit()->text(), editText);
    } else {
      QTest::keyClick(pane, Qt::Key_Delete);
      QVERIFY(!window->Editor().Editing());
    }

    QStringList entries;
    // The card's host folder is walked directly, so the check sees what was really deleted rather
    // than what the window shows.
    const std::filesystem::path root = card.HostPath("");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      QString name = QString::fromStdString(std::filesystem::relative(entry.path(), root).generic_string());
      if (entry.is_directory()) name += QLatin1Char('/');
      entries << name;
    }
    entries.sort();
    QCOMPARE(entries, left);
    QList<int> shown;
    // The message numbers the fixture's scripted interface recorded, in order, are copied into a
    // QList to compare with the row's expected list.
    for (int number : card.Scripted().MessageNumbers()) shown << number;
    QCOMPARE(shown, messages);
    window->reject();
  }

  void everyControlHasItsIdAndAName() {
    ControlCardFixture card(*instrument);
    auto window = card.Window();
    // Each control is found by its number as the object name, and each must carry an accessible
    // name.
    for (const char* id : {"1013", "1014", "1015", "1016", "1048", "1100", "1102", "1106", "1107"}) {
      auto* widget = window->findChild<QWidget*>(id);
      QVERIFY2(widget != nullptr, id);
      QVERIFY2(!widget->accessibleName().isEmpty(), id);
    }
    QCOMPARE(window->windowTitle(), QStringLiteral("Control"));
    QCOMPARE(window->findChild<QLabel*>("1015")->text(), QStringLiteral("All Folders"));
    QCOMPARE(window->findChild<QAction*>("1102")->toolTip(), QStringLiteral("Create New Folder"));
    QCOMPARE(window->findChild<QAction*>("1106")->toolTip(), QStringLiteral("Delete"));
    QCOMPARE(window->findChild<QAction*>("1107")->toolTip(), QStringLiteral("Refresh"));
  }

  // The Control command: the connection around the window, the window at the stored size, and
  // the size and splitter at close back in the settings.
  void theControlCommandKeepsTheSizesInTheSettings() {
    // The program binds the library and connects by itself: the shared connection makes way.
    instrument->Disconnect();
    testing::TemporaryFolder config;
    testing::ListeningStandIn instrument;
    std::filesystem::create_directories(config / "card/SONGS");
    std::filesystem::create_directories(config / "devices");
    // Start returns an empty string on success and the failure text otherwise, which becomes the
    // message when the check fails.
    const std::string failed =
        instrument.Start(config / "devices", config / "card", "Vantrel Command Test", config / "instrument.out");
    QVERIFY2(failed.empty(), failed.c_str());
    testing::ScriptedProgram program(config / "Vantrel.ini", config / "Vantrel.conf",
                                     QStringLiteral("VantrelControlTest"));
    CVantrelApp app(program.env);
    // The application starts fully and binds the library by itself; the last device is then
    // selected so the Control command has an instrument to use.
    QCOMPARE(app.InitInstance(), CVantrelApp::StartResult::kRunning);
    testing::SelectLastDevice(*app.Library());
    // The stored sizes are set after start-up so the window opens at 600 by 400 with a 150-pixel
    // tree pane.
    app.Settings().ctrlDlgWidth = 600;
    app.Settings().ctrlDlgHeight = 400;
    app.Settings().ctrlDlgTreeWidth = 150;

    QSize shown;
    int split = 0;
    QStringList entries;
    // The answerer receives each modal window: anything other than the Control window is closed
    // unchanged, while the Control window records its frame size, split and entries, then widens
    // by 40 and shortens by 20 before closing.
    testing::ModalAnswerer answerer([&](QWidget& modal) {
      auto* window = qobject_cast<CControlDlg*>(&modal);
      if (window == nullptr) {
        modal.close();
        return;
      }
      shown = window->frameGeometry().size();
      split = window->SplitX();
      entries = ListTexts(window->List());
      window->resize(window->size() + QSize(40, -20));
      window->close();
    });
    // Triggering the command runs the window modally, so the answerer has already run by the time
    // the checks below execute.
    app.MainFrame()->Action(kCommandControl)->trigger();

    QCOMPARE(answerer.Answered(), 1);
    // The command finished without texts or numbered messages, so the connection around the window
    // succeeded.
    QVERIFY(program.texts.isEmpty());
    QCOMPARE(program.ui.MessageNumbers(), std::vector<int>{});
    QCOMPARE(shown, QSize(600, 400));
    QCOMPARE(split, 150);
    QCOMPARE(entries, QStringList{"SONGS"});
    // The resized frame, 600 + 40 by 400 - 20, is written back on close, and the untouched tree
    // width stays at 150.
    QCOMPARE(app.Settings().ctrlDlgWidth, 640);
    QCOMPARE(app.Settings().ctrlDlgHeight, 380);
    QCOMPARE(app.Settings().ctrlDlgTreeWidth, 150);
    app.ExitInstance();
    instrument.Stop();
  }
};

}  // namespace vantrel::gui

// Generates main, which builds the application object these widget tests need and runs every
// private slot of the test class in order.
QTEST_MAIN(vantrel::gui::ControlWindowIntegrationTest)
#include "ControlWindowIntegrationTest.moc"
#include "moc_ControlCardFixture.cpp"

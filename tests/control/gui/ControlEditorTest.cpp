// Renaming, new folders and deleting in the Control window's panes, offscreen, against the
// stand-in instrument's session and a card kept in a temporary folder: after every step the
// card itself (the folder on disk), both panes and the messages shown are checked.

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "card/CardOperations.h"
#include "control/gui/ControlEditor.h"
#include "emulator/Faults.h"
#include "emulator/HostCardFolder.h"
#include "protocol/Connection.h"
#include "shell/Language.h"
#include "shell/MessageNumbers.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/StandInPort.h"
#include "tests/support/TemporaryFolder.h"
#include "widgets/NameEdit.h"
#include "widgets/Texts.h"

namespace vantrel::gui {

namespace {

namespace fs = std::filesystem;

// Reads back the node pointer that OpenFolder stores as a quintptr under Qt::UserRole. An item
// with no such data gives a null QVariant, whose value<quintptr>() is 0, so the result is null;
// queuedCommandAfterEdit counts on this to find the item of a folder still being named.
NameTreeNode* NodeOf(const QListWidgetItem* item) {
  return reinterpret_cast<NameTreeNode*>(item->data(Qt::UserRole).value<quintptr>());
}
// The tree form reads column 0. The card item carries CardRoot(), so FindTreeItem(CardRoot())
// finds it.
NameTreeNode* NodeOf(const QTreeWidgetItem* item) {
  return reinterpret_cast<NameTreeNode*>(item->data(0, Qt::UserRole).value<quintptr>());
}

// The two panes as the Control window keeps them: the whole card's folders in the tree under
// the card item, the open folder's entries in the list.
class TestPanes final : public QWidget, public ControlPanes {
 public:
  // The model, operations and ui are references borrowed from Rig, which declares all three before
  // panes and so destroys them after it.
  TestPanes(CCardFolderTree& model, CardOperations& operations, UserInterface& ui)
      : model_(model), operations_(operations), ui_(ui) {
    // The layout and both panes are parented to this widget, so QWidget's destruction deletes
    // them; tree_ and list_ are never deleted by hand.
    auto* layout = new QHBoxLayout(this);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("1013"));
    tree_->setHeaderHidden(true);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("1014"));
    // Extended selection lets deleteFromList select several items with setSelected, so
    // DeleteCommand sees a selection of two or three entries.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(tree_);
    layout->addWidget(list_);
    resize(500, 300);
  }

  QTreeWidget* Tree() override { return tree_; }
  QListWidget* List() override { return list_; }
  CCardFolderTree& Model() override { return model_; }
  CardOperations& Operations() override { return operations_; }
  UserInterface& Ui() override { return ui_; }
  // Null until Start calls OpenFolder(CardRoot()).
  NameTreeNode* OpenFolderNode() override { return open_; }

  // Refreshes the model from the card, then rebuilds the list from the model's children of node in
  // model order, and finally makes the tree follow. The listing's result is ignored, so a failed
  // listing leaves whatever children the model already holds.
  void OpenFolder(NameTreeNode* node) override {
    // Set first: UpdateContentsHeader reads open_ to build the header text.
    open_ = node;
    (void)operations_.ListFolder(node);  // the tests look at the panes and the card
    UpdateContentsHeader();
    // clear() deletes the old items, so any QListWidgetItem pointer taken before an OpenFolder is
    // stale afterwards; tests fetch items again through Rig::ListItem.
    list_->clear();
    for (NameTreeNode* entry = model_.FirstChild(node); entry != nullptr; entry = model_.NextSibling(entry)) {
      auto* item = new QListWidgetItem(ItemText(model_.Name(entry)), list_);
      // Each item keeps its node as an integer; NodeOf turns it back into a pointer.
      item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(entry)));
    }
    // An empty folder leaves the list with no current row.
    if (list_->count() > 0) list_->setCurrentRow(0);
    // A node with a tree item becomes the tree's current item; deleteFolderFromTree relies on this
    // to make OLD current before Delete. A node without one leaves the tree's current item as it
    // was.
    if (QTreeWidgetItem* item = FindTreeItem(node)) tree_->setCurrentItem(item);
  }

  // Linear search over every tree item, matched by pointer identity with the node stored in the
  // item; a null node returns null before the walk.
  QTreeWidgetItem* FindTreeItem(NameTreeNode* node) override {
    if (node == nullptr) return nullptr;
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
      if (NodeOf(*it) == node) return *it;
    }
    return nullptr;
  }

  // Only records the flag; the tests read buttonsEnabled instead of checking any widget.
  void SetEditButtonsEnabled(bool enabled) override { buttonsEnabled = enabled; }
  void UpdateContentsHeader() override {
    // mid(3) drops the first three characters of the node path: the path "0:\SONGS" gives the
    // header "Contents of : SONGS", as deleteFolderFromTree expects.
    header = QStringLiteral("Contents of : ") + ToQString(model_.GetNodePath(open_)).mid(3);
  }

  // Rebuilds the whole tree. The single top-level item stands for CardRoot(), AddBranch lists
  // every folder on the card beneath it, and expandAll opens each branch, so a collapsed branch
  // later on comes from the editor.
  void FillTree() {
    tree_->clear();
    auto* card = new QTreeWidgetItem(tree_, QStringList{QStringLiteral("Card")});
    card->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(model_.CardRoot())));
    AddBranch(card, model_.CardRoot());
    tree_->expandAll();
  }

  // Starts true, the state expected while no edit is open.
  bool buttonsEnabled = true;
  // Written only by UpdateContentsHeader.
  QString header;

 private:
  // Depth-first. Each folder is listed on the card before its children are read from the model,
  // files are skipped, and each subfolder is added and then filled in turn, so the tree follows
  // the model's order at every level.
  void AddBranch(QTreeWidgetItem* parent, NameTreeNode* folder) {
    (void)operations_.ListFolder(folder);  // the tests look at the panes and the card
    for (NameTreeNode* entry = model_.FirstChild(folder); entry != nullptr; entry = model_.NextSibling(entry)) {
      if (model_.GetNodeKind(entry) == kCardFile) continue;
      QTreeWidgetItem* item = MakeTreeFolder(ItemText(model_.Name(entry)), entry);
      parent->addChild(item);
      AddBranch(item, entry);
    }
  }

  CCardFolderTree& model_;
  CardOperations& operations_;
  UserInterface& ui_;
  QTreeWidget* tree_;
  QListWidget* list_;
  NameTreeNode* open_ = nullptr;
};

// A card on disk served by the stand-in, the panes over it and the editor.
struct Rig {
  // Builds the card on disk before Start. An entry ending in '/' becomes a folder; any other entry
  // becomes a file holding "MThd". A file's folder must come earlier in the list, since the
  // ofstream does not create parents. Each entry must be non-empty because back() is read.
  explicit Rig(const std::vector<std::string>& entries, const std::vector<std::string>& readOnly = {}) {
    fs::create_directories(cardFolder);
    for (const std::string& entry : entries) {
      if (entry.back() == '/') {
        fs::create_directories(cardFolder / entry);
      } else {
        std::ofstream(cardFolder / entry) << "MThd";
      }
    }
    // Removes every write bit from each named entry, so the card holds it read-only (RO.MID in
    // deleteFromList).
    for (const std::string& entry : readOnly) {
      fs::permissions(cardFolder / entry, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
  }

  bool Start() {
    std::string error;
    // error receives the reason for a failure, but Start only returns false; the text is never
    // shown.
    card = emulator::HostCardFolder::Open({cardFolder.string(), 1'000'000, false}, error);
    if (card == nullptr) return false;
    std::vector<emulator::FaultRule> rules;
    for (const std::string& text : faults) {
      // Any rule that does not parse makes Start fail before the port exists, so no later rule
      // takes effect.
      const std::optional<emulator::FaultRule> rule = emulator::ParseFaultRule(text, error);
      if (!rule) return false;
      rules.push_back(*rule);
    }
    port = std::make_unique<testing::StandInPort>(clock, *card, std::move(rules));
    engine = std::make_unique<TransactionEngine>(*port, clock);
    if (!OpenConnection(*engine, ui)) return false;
    // Operations are given the scripted interface itself, while the panes get ui, the
    // UserInterface made from it.
    operations = std::make_unique<CardOperations>(model, *engine, scripted);
    panes = std::make_unique<TestPanes>(model, *operations, ui);
    // The editor reaches the tree, list, model, operations and ui only through the ControlPanes
    // overrides of TestPanes.
    editor = std::make_unique<CControlEditor>(*panes);
    // The tree is filled before the root is opened, so OpenFolder can find the card item and make
    // it current.
    panes->FillTree();
    panes->OpenFolder(model.CardRoot());
    panes->show();
    panes->activateWindow();
    // Start succeeds only once the panes window is active.
    return QTest::qWaitForWindowActive(panes.get());
  }

  // What the card holds: "A.MID", "SONGS/", "SONGS/X.MID", in order.
  QStringList Card() const {
    QStringList names;
    for (const auto& entry : fs::recursive_directory_iterator(cardFolder)) {
      QString name = QString::fromStdString(fs::relative(entry.path(), cardFolder).generic_string());
      if (entry.is_directory()) name += QLatin1Char('/');
      names << name;
    }
    names.sort();
    return names;
  }

  // Display order, not sorted, so rows can check that a renamed entry keeps its row (SONGS, C.MID,
  // B.MID).
  QStringList ListTexts() const {
    QStringList texts;
    for (int row = 0; row < panes->List()->count(); ++row) texts << panes->List()->item(row)->text();
    return texts;
  }
  // Every folder item under the card item, by path ("SONGS", "SONGS/OLD"), in tree order.
  QStringList TreeTexts() const {
    QStringList texts;
    QTreeWidgetItem* card = panes->Tree()->topLevelItem(0);
    for (QTreeWidgetItemIterator it(panes->Tree()); *it != nullptr; ++it) {
      if (*it == card) continue;
      QString path = (*it)->text(0);
      // Walks up to the card item, prefixing each parent: OLD under SONGS gives "SONGS/OLD".
      for (QTreeWidgetItem* up = (*it)->parent(); up != nullptr && up != card; up = up->parent()) {
        path = up->text(0) + QLatin1Char('/') + path;
      }
      texts << path;
    }
    return texts;
  }
  // One number per message shown, in order and with repeats, so a name rejected twice gives {9,
  // 9}.
  QList<int> Messages() const {
    QList<int> numbers;
    for (int number : scripted.MessageNumbers()) numbers << number;
    return numbers;
  }
  // Empty both when nothing was shown and when the last message had no argument; rows that expect
  // "" accept either.
  QString LastArgument() const {
    const auto shown = scripted.Messages();
    return shown.empty() || !shown.back().argument ? QString() : QString::fromStdString(*shown.back().argument);
  }

  // First exact match, or null. Callers that dereference the result count on the name being
  // present.
  QListWidgetItem* ListItem(const QString& text) const {
    const auto found = panes->List()->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
  }
  // Searches every level, so "SONGS" or "OLD" is found wherever it sits.
  QTreeWidgetItem* TreeItem(const QString& text) const {
    const auto found = panes->Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }

  // Hands the posted ends of edits and restarts to the editor until none is left.
  void Settle() const {
    // Each round delivers what earlier rounds posted, so an edit's end followed by the restart it
    // posts both arrive. Five rounds bound the chain; anything posted later is left undelivered.
    for (int round = 0; round < 5; ++round) QCoreApplication::sendPostedEvents();
  }

  // Replaces the open edit's text and ends the edit with `key` (0: leave it open).
  void Type(const QString& text, int key = Qt::Key_Return) {
    // Inside this helper, a failed QVERIFY records the failure and returns from Type only; the
    // calling test goes on.
    CNameEdit* edit = editor->NameEdit();
    QVERIFY(edit != nullptr);
    // Replaces the whole text at once instead of typing key by key.
    edit->setText(text);
    // Key 0 leaves the edit open, so a later command or folder change ends it
    // (listEditEndedByOpeningAnotherFolder, abandonedEditChangesNothing).
    if (key != 0) QTest::keyClick(edit, static_cast<Qt::Key>(key));
  }

  // The stand-in's fault rules, set before Start.
  std::vector<std::string> faults;
  testing::TemporaryFolder folder;
  // Declared after folder because its initializer calls folder.Path().
  const fs::path cardFolder = folder.Path() / "card";
  FakeClock clock;
  std::unique_ptr<emulator::HostCardFolder> card;
  std::unique_ptr<testing::StandInPort> port;
  std::unique_ptr<TransactionEngine> engine;
  ScriptedUserInterface scripted;
  // Declared after scripted, whose Interface() it copies, so scripted must already be constructed.
  UserInterface ui = scripted.Interface();
  // Shared by operations, the panes and the tests; folderTheCardDoesNotListIsNotDeleted edits it
  // directly.
  CCardFolderTree model;
  std::unique_ptr<CardOperations> operations;
  std::unique_ptr<TestPanes> panes;
  // Declared last, so the editor is destroyed first, before the panes it works through and the
  // operations, engine and port beneath them.
  std::unique_ptr<CControlEditor> editor;
};

// Stored as int in the data columns and cast back in the test.
enum class Start { ListFile, NewFolder, TreeFolder };
// With only two values, anything that is not Delete runs NewFolderCommand.
enum class Command { Delete, NewFolder };

}  // namespace

// Each private slot builds its own Rig, so no card, model or message list carries over between
// tests or data rows.
class ControlEditorTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before every test, so each message is shown in English.
  void initTestCase() { SetLanguage(kLanguageEnglish); }

  // A Delete or Create New Folder pressed while a name is typed: the edit ends first, its name
  // is applied or dropped, then the queued command runs.
  void queuedCommandAfterEdit_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("typed");  // empty: left as it is
    QTest::addColumn<int>("endKey");     // pressed before the command; 0: the command ends it
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("answer");  // to a delete question
    QTest::addColumn<QList<int>>("messages");
    QTest::addColumn<QStringList>("card");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("openEdit");  // the text of the edit open afterwards; empty: none

    // The starting state: the list in display order with SONGS first, the card sorted.
    const QStringList rootList{"SONGS", "A.MID", "B.MID"};
    const QStringList card{"A.MID", "B.MID", "SONGS/"};
    const QStringList tree{"SONGS"};
    // An edit over the file A.MID in the list.
    QTest::newRow("file renamed, then delete finds its old name gone")
        << int(Start::ListFile) << "C.MID" << 0 << int(Command::Delete) << int(kBoxOk) << QList<int>{29}
        << QStringList{"B.MID", "C.MID", "SONGS/"} << QStringList{"SONGS", "C.MID", "B.MID"} << tree << "";
    // A rejected name shows its message first; the Delete that follows still finds A.MID under its
    // old name, asks, and deletes it.
    QTest::newRow("file name rejected, then delete asks and deletes")
        << int(Start::ListFile) << "TOOLONGNAME.MID" << 0 << int(Command::Delete) << int(kBoxOk) << QList<int>{8, 28}
        << QStringList{"B.MID", "SONGS/"} << QStringList{"SONGS", "B.MID"} << tree << "";
    // Cancel to the delete question leaves the card, list and tree as they started.
    QTest::newRow("file name rejected, then delete cancelled")
        << int(Start::ListFile) << "A..MID" << 0 << int(Command::Delete) << int(kBoxCancel) << QList<int>{8, 28} << card
        << rootList << tree << "";
    // Esc drops the typed name without a message, so the delete question is the only message.
    QTest::newRow("file edit left with Esc, then delete")
        << int(Start::ListFile) << "C.MID" << int(Qt::Key_Escape) << int(Command::Delete) << int(kBoxOk) << QList<int>{28}
        << QStringList{"B.MID", "SONGS/"} << QStringList{"SONGS", "B.MID"} << tree << "";
    // The rename goes through without a message. The queued folder's edit then opens with the
    // proposed DIR: the list shows a DIR item that the card does not hold yet.
    QTest::newRow("file renamed, then the queued folder is named")
        << int(Start::ListFile) << "C.MID" << 0 << int(Command::NewFolder) << int(kBoxOk) << QList<int>{}
        << QStringList{"B.MID", "C.MID", "SONGS/"} << QStringList{"SONGS", "C.MID", "B.MID", "DIR"} << tree
        << "DIR";
    // After the rejection, the queued folder is made on the card at once, and the rejected edit
    // comes back holding A.MIDI.
    QTest::newRow("file name rejected, then the queued folder is made at once")
        << int(Start::ListFile) << "A.MIDI" << 0 << int(Command::NewFolder) << int(kBoxOk) << QList<int>{8}
        << QStringList{"A.MID", "B.MID", "DIR/", "SONGS/"} << QStringList{"SONGS", "A.MID", "B.MID", "DIR"}
        << QStringList{"DIR", "SONGS"} << "A.MIDI";
    // An edit over a new folder, proposed as DIR.
    QTest::newRow("new folder named, then delete finds the proposed name unused")
        << int(Start::NewFolder) << "NEWDIR" << 0 << int(Command::Delete) << int(kBoxOk) << QList<int>{29}
        << QStringList{"A.MID", "B.MID", "NEWDIR/", "SONGS/"} << QStringList{"SONGS", "A.MID", "B.MID", "NEWDIR"}
        << QStringList{"NEWDIR", "SONGS"} << "";
    // The rejected new folder leaves nothing on the card, and the list returns to its starting
    // entries.
    QTest::newRow("new folder name rejected, then delete leaves no folder")
        << int(Start::NewFolder) << "BAD.DIR" << 0 << int(Command::Delete) << int(kBoxOk) << QList<int>{9} << card
        << rootList << tree << "";
    // An empty typed value leaves the proposed text as it is before Esc.
    QTest::newRow("new folder left with Esc, then delete leaves no folder")
        << int(Start::NewFolder) << "" << int(Qt::Key_Escape) << int(Command::Delete) << int(kBoxOk) << QList<int>{}
        << card << rootList << tree << "";
    // The first folder reaches the card as NEWDIR; the second is only proposed, as DIR(2), so the
    // card holds NEWDIR alone.
    QTest::newRow("new folder named, then the second is named")
        << int(Start::NewFolder) << "NEWDIR" << 0 << int(Command::NewFolder) << int(kBoxOk) << QList<int>{}
        << QStringList{"A.MID", "B.MID", "NEWDIR/", "SONGS/"}
        << QStringList{"SONGS", "A.MID", "B.MID", "NEWDIR", "DIR(2)"} << QStringList{"NEWDIR", "SONGS"}
        << "DIR(2)";
    // The second folder, DIR(2), is made at once while the first edit comes back holding
    // NINECHARS; the list still shows the first folder's DIR item.
    QTest::newRow("new folder name rejected, then the second is made at once")
        << int(Start::NewFolder) << "NINECHARS" << 0 << int(Command::NewFolder) << int(kBoxOk) << QList<int>{9}
        << QStringList{"A.MID", "B.MID", "DIR(2)/", "SONGS/"}
        << QStringList{"SONGS", "A.MID", "B.MID", "DIR", "DIR(2)"} << QStringList{"DIR(2)", "SONGS"}
        << "NINECHARS";
    // An edit over the folder SONGS in the tree, SONGS being open.
    QTest::newRow("folder renamed in the tree, then delete finds its old name gone")
        << int(Start::TreeFolder) << "MUSIC" << 0 << int(Command::Delete) << int(kBoxOk) << QList<int>{29}
        << QStringList{"A.MID", "B.MID", "MUSIC/"} << QStringList{} << QStringList{"MUSIC"} << "";
    // SONGS was open: it keeps its old name after the rejection, then Delete removes it, and the
    // list shows the root's files.
    QTest::newRow("folder name rejected in the tree, then delete removes it")
        << int(Start::TreeFolder) << "TOO.LONG" << 0 << int(Command::Delete) << int(kBoxOk) << QList<int>{9}
        << QStringList{"A.MID", "B.MID"} << QStringList{"A.MID", "B.MID"} << QStringList{} << "";
    // Same end state as the rejected row, but with no message, since Esc gives none.
    QTest::newRow("folder edit in the tree left with Esc, then delete removes it")
        << int(Start::TreeFolder) << "MUSIC" << int(Qt::Key_Escape) << int(Command::Delete) << int(kBoxOk) << QList<int>{}
        << QStringList{"A.MID", "B.MID"} << QStringList{"A.MID", "B.MID"} << QStringList{} << "";
    // MUSIC stays open after the rename, so the new folder's DIR item appears in MUSIC's list.
    QTest::newRow("folder renamed in the tree, then the queued folder is named")
        << int(Start::TreeFolder) << "MUSIC" << 0 << int(Command::NewFolder) << int(kBoxOk) << QList<int>{}
        << QStringList{"A.MID", "B.MID", "MUSIC/"} << QStringList{"DIR"} << QStringList{"MUSIC"} << "DIR";
    // The folder is made inside SONGS, the open folder, whose rename was rejected.
    QTest::newRow("folder name rejected in the tree, then the queued folder is made at once")
        << int(Start::TreeFolder) << "B@D.NAME" << 0 << int(Command::NewFolder) << int(kBoxOk) << QList<int>{9}
        << QStringList{"A.MID", "B.MID", "SONGS/", "SONGS/DIR/"} << QStringList{"DIR"}
        << QStringList{"SONGS", "SONGS/DIR"} << "B@D.NAME";
  }

  void queuedCommandAfterEdit() {
    QFETCH(int, start);
    QFETCH(QString, typed);
    QFETCH(int, endKey);
    QFETCH(int, command);
    QFETCH(int, answer);
    QFETCH(QList<int>, messages);
    QFETCH(QStringList, card);
    QFETCH(QStringList, list);
    QFETCH(QStringList, tree);
    QFETCH(QString, openEdit);

    Rig rig({"SONGS/", "A.MID", "B.MID"});
    QVERIFY(rig.Start());
    // One answer is queued for each expected message: the row's answer goes to message number 28,
    // and every other message gets OK.
    for (int number : messages) rig.scripted.QueueAnswer(number == 28 ? answer : int(kBoxOk));
    switch (static_cast<Start>(start)) {
      case Start::ListFile:
        rig.panes->List()->setFocus();
        // The edit opening is confirmed through NameEdit below; the call itself is expected to
        // return false.
        QVERIFY(!rig.editor->BeginListEdit(rig.ListItem("A.MID")));
        break;
      case Start::NewFolder:
        rig.editor->NewFolderCommand();
        break;
      case Start::TreeFolder:
        // SONGS is the root's first child, and the tree rows expect it to be open before its edit
        // begins.
        rig.panes->OpenFolder(rig.model.FirstChild(rig.model.CardRoot()));
        QVERIFY(!rig.editor->BeginTreeEdit(rig.TreeItem("SONGS")));
        break;
    }
    QVERIFY(rig.editor->NameEdit() != nullptr);
    // Buttons go off as soon as any edit opens.
    QVERIFY(!rig.panes->buttonsEnabled);
    // Empty typed with a nonzero endKey (the Esc row for a new folder) presses the key over the
    // proposed text.
    if (!typed.isEmpty()) rig.Type(typed, endKey);
    else if (endKey != 0) QTest::keyClick(rig.editor->NameEdit(), static_cast<Qt::Key>(endKey));

    // The command is issued while the edit may still be open; Settle then delivers the edit's end
    // and whatever it posts.
    if (command == int(Command::Delete)) rig.editor->DeleteCommand();
    else rig.editor->NewFolderCommand();
    rig.Settle();

    QCOMPARE(rig.Messages(), messages);
    QCOMPARE(rig.Card(), card);
    QCOMPARE(rig.ListTexts(), list);
    QCOMPARE(rig.TreeTexts(), tree);
    // Nothing may stay queued once all posted events are handled.
    QVERIFY(!rig.editor->DeleteQueued());
    QVERIFY(!rig.editor->NewFolderQueued());
    CNameEdit* edit = rig.editor->NameEdit();
    if (openEdit.isEmpty()) {
      QVERIFY(edit == nullptr);
      QVERIFY(!rig.editor->Editing());
      QVERIFY(rig.panes->buttonsEnabled);
    } else {
      QVERIFY(edit != nullptr);
      QCOMPARE(edit->text(), openEdit);
      QVERIFY(rig.editor->Editing());
    }
    // Every list item of a card entry carries its node; only a folder still being named has none.
    int withoutNode = 0;
    // Row 848, for example, leaves DIR being named, so one item without a node is expected there.
    for (int row = 0; row < rig.panes->List()->count(); ++row) {
      if (NodeOf(rig.panes->List()->item(row)) == nullptr) ++withoutNode;
    }
    QCOMPARE(withoutNode, rig.editor->NewFolderPending() ? 1 : 0);
    // Checked after every row, whatever path the edit took.
    QVERIFY(rig.model.CheckInvariants());
  }

  // Renaming in place: the name rules, a name in use, a change of letter case only.
  void rename_data() {
    QTest::addColumn<bool>("inTree");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("message");  // 0: none
    QTest::addColumn<QStringList>("card");
    QTest::addColumn<QString>("shown");  // the item's text afterwards

    // The unchanged card, expected whenever a name is refused.
    const QStringList card{"A.MID", "B.MID", "SONGS/", "SONGS/X.MID"};
    QTest::newRow("file") << false << "A.MID" << "NEW.SMF" << 0
                          << QStringList{"B.MID", "NEW.SMF", "SONGS/", "SONGS/X.MID"} << "NEW.SMF";
    QTest::newRow("file without extension") << false << "A.MID" << "README" << 0
                                            << QStringList{"B.MID", "README", "SONGS/", "SONGS/X.MID"}
                                            << "README";
    // Only the letter case changes: the expected card listing is the starting one, while the item
    // shows a.mid.
    QTest::newRow("file in other case only") << false << "A.MID" << "a.mid" << 0 << card << "a.mid";
    // b.mid differs from B.MID only in case and gets the same refusal as a file named like the
    // folder SONGS.
    QTest::newRow("file named as another") << false << "A.MID" << "b.mid" << 7 << card << "A.MID";
    QTest::newRow("file named as a folder") << false << "A.MID" << "SONGS" << 7 << card << "A.MID";
    QTest::newRow("file with two dots") << false << "A.MID" << "A.B.MID" << 8 << card << "A.MID";
    // Nine characters before the dot are refused, as is a four-character extension in the next
    // row.
    QTest::newRow("file base of nine") << false << "A.MID" << "ABCDEFGHI.MID" << 8 << card << "A.MID";
    QTest::newRow("file extension of four") << false << "A.MID" << "A.MIDI" << 8 << card << "A.MID";
    QTest::newRow("file name empty") << false << "A.MID" << "" << 8 << card << "A.MID";
    QTest::newRow("file name with a space") << false << "A.MID" << "A B.MID" << 8 << card << "A.MID";
    QTest::newRow("folder in the list") << false << "SONGS" << "MUSIC" << 0
                                        << QStringList{"A.MID", "B.MID", "MUSIC/", "MUSIC/X.MID"} << "MUSIC";
    QTest::newRow("folder of nine") << false << "SONGS" << "ABCDEFGHI" << 9 << card << "SONGS";
    QTest::newRow("folder with a dot") << false << "SONGS" << "SON.GS" << 9 << card << "SONGS";
    QTest::newRow("folder named as a file") << false << "SONGS" << "A.MID" << 9 << card << "SONGS";
    // Despite its title, this row renames the file A.MID to SONGS, the folder's name.
    QTest::newRow("folder named as a file, no dot") << false << "A.MID" << "SONGS" << 7 << card << "A.MID";
    QTest::newRow("folder in the tree") << true << "SONGS" << "MUSIC" << 0
                                        << QStringList{"A.MID", "B.MID", "MUSIC/", "MUSIC/X.MID"} << "MUSIC";
    QTest::newRow("folder in the tree, other case only") << true << "SONGS" << "Songs" << 0 << card << "Songs";
    QTest::newRow("folder in the tree with a dot") << true << "SONGS" << "S.NGS" << 9 << card << "SONGS";
  }

  void rename() {
    QFETCH(bool, inTree);
    QFETCH(QString, item);
    QFETCH(QString, typed);
    QFETCH(int, message);
    QFETCH(QStringList, card);
    QFETCH(QString, shown);

    Rig rig({"SONGS/", "SONGS/X.MID", "A.MID", "B.MID"});
    QVERIFY(rig.Start());
    if (inTree) {
      rig.panes->OpenFolder(rig.model.FirstChild(rig.model.CardRoot()));
      // The tree edit runs with SONGS open, so the header can be checked after the rename.
      QVERIFY(!rig.editor->BeginTreeEdit(rig.TreeItem(item)));
    } else {
      QVERIFY(!rig.editor->BeginListEdit(rig.ListItem(item)));
    }
    QCOMPARE(rig.editor->NameEdit()->objectName(), QStringLiteral("100"));
    // The edit starts out holding the entry's current name.
    QCOMPARE(rig.editor->NameEdit()->text(), item);
    rig.Type(typed);
    rig.Settle();

    QCOMPARE(rig.Messages(), message == 0 ? QList<int>{} : QList<int>{message});
    QCOMPARE(rig.Card(), card);
    if (message == 0) {
      QVERIFY(rig.editor->NameEdit() == nullptr);
      QVERIFY(rig.panes->buttonsEnabled);
      if (inTree) {
        QCOMPARE(rig.TreeItem(shown)->text(0), shown);
        // Compared without regard to case, on both sides.
        QCOMPARE(rig.panes->header.toUpper(), (QStringLiteral("Contents of : ") + shown).toUpper());
      } else {
        QVERIFY(rig.ListItem(shown) != nullptr);
      }
      // A folder's new name shows in both panes.
      if (item == "SONGS") QVERIFY(rig.TreeItem(shown) != nullptr);
      // A folder renamed in the list is renamed in the tree too, which holds only the new name.
      if (item == "SONGS" && !inTree) QCOMPARE(rig.TreeTexts(), QStringList{shown});
    } else {
      // The user goes on editing what was typed; Esc then keeps the old name.
      QVERIFY(rig.editor->NameEdit() != nullptr);
      QCOMPARE(rig.editor->NameEdit()->text(), typed);
      // InitialText keeps the name from before the edit, and Esc keeps that name.
      QCOMPARE(rig.editor->NameEdit()->InitialText(), item);
      QTest::keyClick(rig.editor->NameEdit(), Qt::Key_Escape);
      rig.Settle();
      QVERIFY(rig.editor->NameEdit() == nullptr);
      // Esc adds no message, so only the rejection remains.
      QCOMPARE(rig.Messages().size(), 1);
      QCOMPARE(rig.Card(), card);
      if (inTree) QVERIFY(rig.TreeItem(shown) != nullptr);
      else QVERIFY(rig.ListItem(shown) != nullptr);
    }
    QVERIFY(!rig.editor->Editing());
  }

  // A click on another folder in the tree ends a list edit after that folder is open: the name
  // still goes to the entry it was typed for, and a rejected one is dropped.
  void listEditEndedByOpeningAnotherFolder_data() {
    QTest::addColumn<bool>("newFolder");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("messages");
    QTest::addColumn<QStringList>("card");

    QTest::newRow("file renamed") << false << "C.MID" << QList<int>{}
                                  << QStringList{"C.MID", "SONGS/", "SONGS/X.MID"};
    QTest::newRow("file name rejected") << false << "A.B.MID" << QList<int>{8}
                                        << QStringList{"A.MID", "SONGS/", "SONGS/X.MID"};
    QTest::newRow("new folder named") << true << "NEW" << QList<int>{}
                                      << QStringList{"A.MID", "NEW/", "SONGS/", "SONGS/X.MID"};
    QTest::newRow("new folder name rejected") << true << "N.E.W" << QList<int>{9}
                                              << QStringList{"A.MID", "SONGS/", "SONGS/X.MID"};
  }

  void listEditEndedByOpeningAnotherFolder() {
    QFETCH(bool, newFolder);
    QFETCH(QString, typed);
    QFETCH(QList<int>, messages);
    QFETCH(QStringList, card);

    Rig rig({"SONGS/", "SONGS/X.MID", "A.MID"});
    QVERIFY(rig.Start());
    if (newFolder) rig.editor->NewFolderCommand();
    else QVERIFY(!rig.editor->BeginListEdit(rig.ListItem("A.MID")));
    // Key 0 leaves the edit open, so the change of folder below has to end it.
    rig.Type(typed, 0);
    rig.panes->Tree()->setFocus();
    // SONGS, the root's first child, is opened while the name is still being typed.
    rig.panes->OpenFolder(rig.model.FirstChild(rig.model.CardRoot()));
    rig.Settle();

    QCOMPARE(rig.Messages(), messages);
    QCOMPARE(rig.Card(), card);
    // The list now shows SONGS, whatever happened to the name typed at the root.
    QCOMPARE(rig.ListTexts(), QStringList{"X.MID"});
    QVERIFY(!rig.editor->Editing());
    QVERIFY(rig.editor->NameEdit() == nullptr);
    QVERIFY(!rig.editor->NewFolderPending());
    QVERIFY(rig.panes->buttonsEnabled);
    // Only a folder the card accepted appears in the tree.
    if (newFolder && messages.isEmpty()) QVERIFY(rig.TreeItem("NEW") != nullptr);
  }

  void cardItemNeverOpensAnEdit() {
    Rig rig({"A.MID"});
    QVERIFY(rig.Start());
    // The top-level item is the card itself: no edit opens and the buttons stay on.
    QVERIFY(!rig.editor->BeginTreeEdit(rig.panes->Tree()->topLevelItem(0)));
    QVERIFY(rig.editor->NameEdit() == nullptr);
    QVERIFY(!rig.editor->Editing());
    QVERIFY(rig.panes->buttonsEnabled);
  }

  // Every punctuation character a card name may hold goes through the card as it is.
  void punctuationNamesRenamedAndDeleted() {
    Rig rig({"A.MID", "SONGS/"});
    QVERIFY(rig.Start());
    // Eight characters before the dot and three after, the same lengths the rename rows accept.
    const QString file = QStringLiteral("$&#%'()-.@_^");
    const QString folder = QStringLiteral("{}~!");
    QVERIFY(!rig.editor->BeginListEdit(rig.ListItem("A.MID")));
    rig.Type(file);
    rig.Settle();
    QVERIFY(!rig.editor->BeginListEdit(rig.ListItem("SONGS")));
    rig.Type(folder);
    rig.Settle();
    QCOMPARE(rig.Messages(), QList<int>{});
    // '$' sorts before '{', so the file comes first.
    QCOMPARE(rig.Card(), (QStringList{file, folder + "/"}));
    QCOMPARE(rig.TreeTexts(), QStringList{folder});

    rig.panes->List()->setFocus();
    rig.panes->List()->clearSelection();
    rig.ListItem(file)->setSelected(true);
    // The file is asked about by name; the folder, now empty, is deleted without a question.
    rig.editor->DeleteCommand();
    QCOMPARE(rig.Messages(), QList<int>{28});
    QCOMPARE(rig.LastArgument(), file);
    rig.panes->List()->clearSelection();
    rig.ListItem(folder)->setSelected(true);
    rig.editor->DeleteCommand();
    QCOMPARE(rig.Card(), QStringList{});
    QCOMPARE(rig.ListTexts(), QStringList{});
    QCOMPARE(rig.TreeTexts(), QStringList{});
  }

  // Deleting from the list: the questions and refusals, and what stays on the card.
  void deleteFromList_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QList<int>>("messages");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("card");
    QTest::addColumn<QStringList>("tree");

    // Sorted as Card() returns it; the tree holds just the two folders.
    const QStringList all{"A.MID", "B.MID", "C.MID", "EMPTY/", "FULL/", "FULL/X.MID", "RO.MID"};
    const QStringList tree{"EMPTY", "FULL"};
    QTest::newRow("file, OK") << QStringList{"A.MID"} << int(kBoxOk) << QList<int>{28} << "A.MID"
                              << QStringList{"B.MID", "C.MID", "EMPTY/", "FULL/", "FULL/X.MID", "RO.MID"} << tree;
    QTest::newRow("file, Cancel") << QStringList{"A.MID"} << int(kBoxCancel) << QList<int>{28} << "A.MID" << all
                                  << tree;
    // An empty folder goes without a question, and the tree loses it.
    QTest::newRow("empty folder, no question")
        << QStringList{"EMPTY"} << int(kBoxOk) << QList<int>{} << "" 
        << QStringList{"A.MID", "B.MID", "C.MID", "FULL/", "FULL/X.MID", "RO.MID"} << QStringList{"FULL"};
    // Even with OK queued, the card keeps everything; the message names FULL.
    QTest::newRow("folder with a file") << QStringList{"FULL"} << int(kBoxOk) << QList<int>{27} << "FULL" << all
                                        << tree;
    QTest::newRow("read-only file") << QStringList{"RO.MID"} << int(kBoxOk) << QList<int>{33} << "" << all << tree;
    // A selection of several entries gets one question, with the count as its argument.
    QTest::newRow("three files") << QStringList{"A.MID", "B.MID", "C.MID"} << int(kBoxOk) << QList<int>{31} << "3"
                                 << QStringList{"EMPTY/", "FULL/", "FULL/X.MID", "RO.MID"} << tree;
    QTest::newRow("three files, Cancel") << QStringList{"A.MID", "B.MID", "C.MID"} << int(kBoxCancel)
                                         << QList<int>{31} << "3" << all << tree;
    QTest::newRow("files and an empty folder")
        << QStringList{"EMPTY", "A.MID"} << int(kBoxOk) << QList<int>{31} << "2"
        << QStringList{"B.MID", "C.MID", "FULL/", "FULL/X.MID", "RO.MID"} << QStringList{"FULL"};
    // A single non-empty folder in the selection keeps A.MID and B.MID on the card too.
    QTest::newRow("a selection holding a non-empty folder")
        << QStringList{"A.MID", "FULL", "B.MID"} << int(kBoxOk) << QList<int>{27} << "FULL" << all << tree;
    QTest::newRow("a selection holding a read-only file")
        << QStringList{"A.MID", "RO.MID"} << int(kBoxOk) << QList<int>{33} << "" << all << tree;
  }

  void deleteFromList() {
    QFETCH(QStringList, selected);
    QFETCH(int, answer);
    QFETCH(QList<int>, messages);
    QFETCH(QString, argument);
    QFETCH(QStringList, card);
    QFETCH(QStringList, tree);

    Rig rig({"A.MID", "B.MID", "C.MID", "RO.MID", "EMPTY/", "FULL/", "FULL/X.MID"}, {"RO.MID"});
    QVERIFY(rig.Start());
    // One answer only, used by whichever question comes.
    rig.scripted.QueueAnswer(answer);
    rig.panes->List()->setFocus();
    rig.panes->List()->clearSelection();
    for (const QString& name : selected) rig.ListItem(name)->setSelected(true);
    rig.editor->DeleteCommand();

    QCOMPARE(rig.Messages(), messages);
    QCOMPARE(rig.LastArgument(), argument);
    QCOMPARE(rig.Card(), card);
    QCOMPARE(rig.TreeTexts(), tree);
    // The list shows what the card holds at its top level.
    QStringList top;
    for (const QString& entry : card) {
      // chopped(1) drops the last character: "FULL/" gives "FULL", which has no '/', and is kept
      // as FULL; "FULL/X.MID" gives "FULL/X.MI", which has one, and is dropped.
      if (!entry.chopped(1).contains(QLatin1Char('/'))) top << (entry.endsWith('/') ? entry.chopped(1) : entry);
    }
    QStringList shown = rig.ListTexts();
    shown.sort();
    top.sort();
    // Both lists are sorted, since the list shows display order.
    QCOMPARE(shown, top);
    QVERIFY(rig.model.CheckInvariants());
  }

  // A folder the card does not list is not known to be empty: Delete says that the card did not
  // answer and deletes nothing, the folder alone or in a selection.
  void folderTheCardDoesNotListIsNotDeleted_data() {
    QTest::addColumn<bool>("inSelection");
    QTest::newRow("alone") << false;
    QTest::newRow("in a selection") << true;
  }
  void folderTheCardDoesNotListIsNotDeleted() {
    QFETCH(bool, inSelection);
    Rig rig({"A.MID", "SONGS/", "SONGS/X.MID"});
    // The root's listing and the folder's fill the tree; Delete's is the third.
    rig.faults = {"silence:on=ListFirstRequest,n=3"};
    QVERIFY(rig.Start());
    // The path uses the card's own form, the same text the message argument is compared with
    // below.
    NameTreeNode* songs = rig.operations->FindNodeByPath("0:\\SONGS");
    QVERIFY(songs != nullptr);
    // As after a listing of it that went unanswered: shown, what it holds not known.
    rig.model.RemoveChildren(songs);
    // The mask keeps the high 16 bits of the node's value and replaces the low bits with
    // kFolderUnlisted.
    rig.model.SetValue(songs, (rig.model.Value(songs) & 0xFFFF0000u) | kFolderUnlisted);

    rig.panes->List()->setFocus();
    rig.panes->List()->clearSelection();
    rig.ListItem(QStringLiteral("SONGS"))->setSelected(true);
    if (inSelection) rig.ListItem(QStringLiteral("A.MID"))->setSelected(true);
    rig.editor->DeleteCommand();

    // One message naming the folder's path; in the selection case A.MID stays on the card as well.
    QCOMPARE(rig.Messages(), QList<int>{kMessageNoInstrument});
    QCOMPARE(rig.LastArgument(), QStringLiteral("0:\\SONGS"));
    QCOMPARE(rig.Card(), (QStringList{"A.MID", "SONGS/", "SONGS/X.MID"}));
  }

  void deleteFolderFromTree() {
    Rig rig({"A.MID", "SONGS/", "SONGS/OLD/"});
    QVERIFY(rig.Start());
    // The root's first child is SONGS, and SONGS's first child is OLD.
    rig.panes->OpenFolder(rig.model.FirstChild(rig.model.FirstChild(rig.model.CardRoot())));
    // OpenFolder made OLD the current tree item.
    QCOMPARE(rig.panes->Tree()->currentItem()->text(0), QStringLiteral("OLD"));
    rig.panes->Tree()->setFocus();
    // With the tree focused, Delete removes OLD, the current tree item, without a question since
    // it is empty.
    rig.editor->DeleteCommand();
    QCOMPARE(rig.Messages(), QList<int>{});
    QCOMPARE(rig.Card(), (QStringList{"A.MID", "SONGS/"}));
    QCOMPARE(rig.TreeTexts(), QStringList{"SONGS"});
    // The parent is open now, and its branch, holding no folder, is closed.
    QCOMPARE(rig.panes->header, QStringLiteral("Contents of : SONGS"));
    QVERIFY(!rig.TreeItem("SONGS")->isExpanded());
    QCOMPARE(rig.ListTexts(), QStringList{});

    // The card item cannot go.
    rig.panes->Tree()->setCurrentItem(rig.panes->Tree()->topLevelItem(0));
    // The card item is current and the root is open; Delete still leaves the card as it was.
    rig.panes->OpenFolder(rig.model.CardRoot());
    rig.panes->Tree()->setFocus();
    rig.editor->DeleteCommand();
    QCOMPARE(rig.Card(), (QStringList{"A.MID", "SONGS/"}));
  }

  // Create New Folder: the first name not in use, and a card that will not take the folder.
  void newFolderProposesAFreeName() {
    // DIR and dir(2) are both taken regardless of case, so the first free proposal is DIR(3).
    Rig rig({"DIR/", "dir(2)/", "A.MID"});
    QVERIFY(rig.Start());
    rig.editor->NewFolderCommand();
    QCOMPARE(rig.editor->NameEdit()->text(), QStringLiteral("DIR(3)"));
    QVERIFY(rig.editor->NewFolderPending());
    // The new folder's item is the current one and the only one selected.
    QCOMPARE(rig.panes->List()->currentItem()->text(), QStringLiteral("DIR(3)"));
    QCOMPARE(rig.panes->List()->selectedItems().size(), 1);
    // Return accepts the proposed name unchanged.
    QTest::keyClick(rig.editor->NameEdit(), Qt::Key_Return);
    rig.Settle();
    QCOMPARE(rig.Card(), (QStringList{"A.MID", "DIR(3)/", "DIR/", "dir(2)/"}));
    QCOMPARE(rig.TreeTexts(), (QStringList{"DIR", "dir(2)", "DIR(3)"}));
    // Once the card has made the folder, its item gets a node.
    QVERIFY(NodeOf(rig.ListItem("DIR(3)")) != nullptr);
    QVERIFY(!rig.editor->NewFolderPending());
    QVERIFY(rig.panes->buttonsEnabled);
  }

  void newFolderRefusedByTheCard() {
    Rig rig({"A.MID"});
    QVERIFY(rig.Start());
    fs::permissions(rig.cardFolder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    rig.editor->NewFolderCommand();
    rig.Type("NEW");
    rig.Settle();
    // Owner write is restored before the checks, because a failing QCOMPARE returns at once and
    // would leave the folder unwritable.
    fs::permissions(rig.cardFolder, fs::perms::owner_write, fs::perm_options::add);
    QCOMPARE(rig.Messages(), QList<int>{12});
    QCOMPARE(rig.LastArgument(), QStringLiteral("NEW"));
    // The unnamed folder's item is gone once the card refuses it.
    QCOMPARE(rig.ListTexts(), QStringList{"A.MID"});
    QCOMPARE(rig.Card(), QStringList{"A.MID"});
    QVERIFY(!rig.editor->Editing());
    QVERIFY(!rig.editor->NewFolderPending());
    QVERIFY(rig.panes->buttonsEnabled);
  }

  // After a new folder's name is rejected the buttons are enabled while it is retyped; a second
  // Create New Folder makes its folder at once and the first edit comes back.
  void newFolderRejectedThenAnother() {
    Rig rig({"A.MID"});
    QVERIFY(rig.Start());
    rig.editor->NewFolderCommand();
    QVERIFY(!rig.panes->buttonsEnabled);
    rig.Type("NO.GOOD");
    rig.Settle();
    // The buttons come back while the rejected name is retyped.
    QCOMPARE(rig.Messages(), QList<int>{9});
    QVERIFY(rig.panes->buttonsEnabled);
    QCOMPARE(rig.editor->NameEdit()->text(), QStringLiteral("NO.GOOD"));
    // The second folder is made at once as DIR(2); the first edit comes back with NO.GOOD.
    rig.editor->NewFolderCommand();
    rig.Settle();
    QCOMPARE(rig.Messages(), (QList<int>{9, 9}));
    QCOMPARE(rig.Card(), (QStringList{"A.MID", "DIR(2)/"}));
    // The first folder's item still shows DIR between A.MID and DIR(2).
    QCOMPARE(rig.ListTexts(), (QStringList{"A.MID", "DIR", "DIR(2)"}));
    QCOMPARE(rig.editor->NameEdit()->text(), QStringLiteral("NO.GOOD"));
    rig.Type("GOOD");
    rig.Settle();
    QCOMPARE(rig.Card(), (QStringList{"A.MID", "DIR(2)/", "GOOD/"}));
    // GOOD takes the row of the first folder's item.
    QCOMPARE(rig.ListTexts(), (QStringList{"A.MID", "GOOD", "DIR(2)"}));
    QCOMPARE(rig.TreeTexts(), (QStringList{"DIR(2)", "GOOD"}));
    QVERIFY(!rig.editor->Editing());
  }

  // The window closing while a name is typed: nothing is applied, nothing queued runs and no
  // rejected name comes back.
  void abandonedEditChangesNothing_data() {
    QTest::addColumn<bool>("rejectedFirst");
    QTest::newRow("typing") << false;
    QTest::newRow("rejected name about to come back") << true;
  }

  void abandonedEditChangesNothing() {
    QFETCH(bool, rejectedFirst);
    Rig rig({"A.MID"});
    QVERIFY(rig.Start());
    QVERIFY(!rig.editor->BeginListEdit(rig.ListItem("A.MID")));
    if (rejectedFirst) {
      rig.Type("A.B.C");
      QCoreApplication::sendPostedEvents(rig.editor.get());  // the end, not yet the restart
      // The rejected edit has ended, and the restart that would bring it back is still posted.
      QVERIFY(rig.editor->NameEdit() == nullptr);
    } else {
      // Left open, then Delete is issued while the edit is still running.
      rig.Type("B.MID", 0);
      rig.editor->DeleteCommand();
    }
    rig.editor->Abandon();
    rig.Settle();
    // Only the rejection already shown remains; Abandon applies nothing and shows nothing.
    QCOMPARE(rig.Messages(), rejectedFirst ? QList<int>{8} : QList<int>{});
    QCOMPARE(rig.Card(), QStringList{"A.MID"});
    QVERIFY(!rig.editor->Editing());
    QVERIFY(rig.editor->NameEdit() == nullptr);
  }
};

}  // namespace vantrel::gui

// Creates the QApplication that the widgets need and runs each private slot, once for every data
// row.
QTEST_MAIN(vantrel::gui::ControlEditorTest)
#include "ControlEditorTest.moc"

// The card pane of the transfer dialog against the stand-in instrument over a virtual MIDI
// device: it lists the stand-in's card folder, navigates it, and makes new folders there, which
// the test finds on disk.

#include <QAction>
#include <QSignalSpy>
#include <QToolBar>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "card/CardOperations.h"
#include "protocol/Connection.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/ShortPauseClock.h"
#include "tests/support/StandInProcess.h"
#include "transfer/gui/CardPane.h"
#include "widgets/FileIconList.h"
#include "widgets/NameEdit.h"

namespace vantrel::gui {

namespace fs = std::filesystem;

namespace {

// The stand-in serving a temporary card folder and a connection to it as the program makes one,
// shared by the tests: connecting takes the instrument's settling time, and the stand-in reads
// its card folder afresh at each request, so each test only empties the folder.
class Instrument {
 public:
  Instrument() {
    fs::create_directories(Card());
    fs::create_directories(folder_ / "devices");
  }
  ~Instrument() {
    if (connected_) CloseConnection(*engine);
    engine.reset();
    if (binding) binding->Release();
    standIn_.Stop();
  }

  // Each step returns false on failure and leaves the later members unset; the destructor checks
  // connected_ and binding, so a half-made connection is still torn down.
  bool Connect() {
    if (!standIn_.Start(folder_ / "devices", Card(), "Pane Test")) return false;
    binding = std::make_unique<CPortBinding>();
    if (!binding->Bind()) return false;
    testing::SelectLastDevice(*binding);
    engine = std::make_unique<TransactionEngine>(*binding, clock_);
    engine->SetPacing(0, kDefaultIntervalByteCount);
    UserInterface ui = scripted_.Interface();
    connected_ = OpenConnection(*engine, ui);
    return connected_;
  }

  fs::path Card() const { return folder_ / "card"; }
  // Permissions are added to every entry before anything is removed, so that folders a test made
  // read-only (as LOCKED is) can be emptied and deleted by remove_all.
  void EmptyCard() {
    for (const auto& entry : fs::recursive_directory_iterator(Card())) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
    for (const auto& entry : fs::directory_iterator(Card())) fs::remove_all(entry.path());
  }

  std::unique_ptr<CPortBinding> binding;
  std::unique_ptr<TransactionEngine> engine;

 private:
  testing::TemporaryFolder folder_;
  testing::StandInProcess standIn_;
  testing::ShortPauseClock clock_;
  ScriptedUserInterface scripted_;
  bool connected_ = false;
};

// A card pane on a window of its own, on a model of its own, over the shared instrument.
class PaneRig {
 public:
  // Emptying the card here gives each test an empty card before it adds its own folders and files,
  // while the connection is kept across tests.
  explicit PaneRig(Instrument& instrument) : instrument_(instrument) { instrument_.EmptyCard(); }
  // The pane and its window are destroyed first, before the operations, icons and model that the
  // pane was given at construction.
  ~PaneRig() {
    pane.reset();
    window.reset();
  }

  fs::path Card() const { return instrument_.Card(); }
  void AddFolder(const std::string& path) { fs::create_directories(Card() / path); }
  // Every file gets the same four bytes; the filter test expects such a file to be listed as 1KB.
  void AddFile(const std::string& path) { testing::WriteFile(Card() / path, {0x4D, 0x54, 0x68, 0x64}); }

  // The folders directly in `folder` of the card, as the host holds them.
  std::set<std::string> FoldersOnCard(const std::string& folder = {}) const {
    // Only folders are collected, not files. The default empty `folder` means the card root
    // itself.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Card() / folder)) {
      if (entry.is_directory()) names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Operations are made afresh on each start over the shared engine. The window must be active
  // before the card root is opened and the tests send keys. Returns false if it never becomes
  // active.
  bool Start(int mode, int language = kLanguageEnglish) {
    operations = std::make_unique<CardOperations>(model, *instrument_.engine, scripted);
    icons.Create();
    window = std::make_unique<QWidget>();
    window->resize(500, 300);
    pane = std::make_unique<CCardPane>(mode, window.get(), model, *operations, icons, ui, language);
    // Fixed geometry keeps item rectangles inside the visible viewport, which the mouse clicks in
    // the double-click test rely on.
    pane->Combo()->setGeometry(10, 10, 300, 24);
    pane->ToolbarHost()->move(330, 8);
    pane->List()->setGeometry(10, 40, 480, 250);
    pane->List()->setColumnWidth(0, 350);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) return false;
    // A null folder opens the card root; later tests compare CurrentFolder with model.CardRoot()
    // right after Start.
    pane->OpenCardFolder(nullptr);
    return true;
  }

  // The texts of the list's first column, in list order.
  QStringList Names() const {
    QStringList names;
    for (int i = 0; i < pane->List()->topLevelItemCount(); ++i) names << pane->List()->topLevelItem(i)->text(0);
    return names;
  }
  // Returns nullptr when no first-column text matches exactly. Select dereferences the result
  // without a check, so each name it is given must be listed.
  QTreeWidgetItem* Item(const QString& name) const {
    const auto found = pane->List()->findItems(name, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.front();
  }
  QStringList ComboTexts() const {
    QStringList texts;
    for (int i = 0; i < pane->Combo()->count(); ++i) texts << pane->Combo()->ItemText(i);
    return texts;
  }
  // Paths take the form "0:\\SUB\\INNER", with the card root written as "0:".
  NameTreeNode* Node(const std::string& path) const { return operations->FindNodeByPath(path); }
  void Select(const QStringList& names) {
    pane->List()->clearSelection();
    for (const QString& name : names) Item(name)->setSelected(true);
  }

  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
  CCardFolderTree model;
  std::unique_ptr<CardOperations> operations;
  CFileIconList icons;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<CCardPane> pane;

 private:
  Instrument& instrument_;
};

}  // namespace

class CardPaneIntegrationTest : public QObject {
  Q_OBJECT

 private:
  // One instrument serves the whole test case, made in initTestCase; a new rig is made for each
  // test in init and dropped in cleanup.
  std::unique_ptr<Instrument> instrument;
  std::unique_ptr<PaneRig> rig;

  bool Start(int mode, int language = kLanguageEnglish) { return rig->Start(mode, language); }

 private slots:
  void initTestCase() {
    if (!testing::StandInProcess::Available()) QSKIP("the stand-in or the port library is not built");
    SetLanguage(kLanguageEnglish);
    instrument = std::make_unique<Instrument>();
    QVERIFY2(instrument->Connect(), "the stand-in did not answer");
  }
  void cleanupTestCase() { instrument.reset(); }
  void init() { rig = std::make_unique<PaneRig>(*instrument); }
  void cleanup() { rig.reset(); }

  // Each row sets the folders already on the card and what is typed. "<empty>" clears the edit,
  // and an empty string types nothing. It also sets the key that ends editing, the name the pane
  // proposes, the folder expected on disk, and the message number expected.
  void newFolderNames_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("typed");  // empty: the proposed name stays
    QTest::addColumn<int>("endKey");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("created");  // empty: nothing is created
    QTest::addColumn<int>("message");      // 0: none

    QTest::newRow("first") << QStringList{} << "" << int(Qt::Key_Return) << "DIR" << "DIR" << 0;
    // With DIR and DIR(2) taken, the proposal counts on to DIR(3).
    QTest::newRow("after DIR and DIR(2)")
        << QStringList{"DIR", "DIR(2)"} << "" << int(Qt::Key_Return) << "DIR(3)" << "DIR(3)" << 0;
    // Escape does not cancel: the typed OTHER is dropped, and the proposed DIR(2) is still
    // created.
    QTest::newRow("Esc creates the proposed name")
        << QStringList{"DIR"} << "OTHER" << int(Qt::Key_Escape) << "DIR(2)" << "DIR(2)" << 0;
    QTest::newRow("typed name") << QStringList{} << "SONGS" << int(Qt::Key_Return) << "DIR" << "SONGS" << 0;
    QTest::newRow("empty name") << QStringList{} << "<empty>" << int(Qt::Key_Return) << "DIR" << "" << 9;
    QTest::newRow("nine letters") << QStringList{} << "NINELETTR" << int(Qt::Key_Return) << "DIR" << "" << 9;
    QTest::newRow("with a dot") << QStringList{} << "A.B" << int(Qt::Key_Return) << "DIR" << "" << 9;
    // OLD is on the card and old is typed, so names are compared without regard to case; the name
    // is refused with message 7 and nothing is made.
    QTest::newRow("taken, other case") << QStringList{"OLD"} << "old" << int(Qt::Key_Return) << "DIR" << "" << 7;
  }

  void newFolderNames() {
    QFETCH(QStringList, existing);
    QFETCH(QString, typed);
    QFETCH(int, endKey);
    QFETCH(QString, proposed);
    QFETCH(QString, created);
    QFETCH(int, message);
    for (const QString& name : existing) rig->AddFolder(name.toStdString());
    // The file keeps the list from being empty, so the count check shows one new item added next
    // to existing ones.
    rig->AddFile("A.MID");
    const std::set<std::string> before = rig->FoldersOnCard();
    QVERIFY(Start(kCardPaneTransmit));
    const int items = rig->pane->List()->topLevelItemCount();

    // Toolbar actions are looked up by their object name, which is the command number as text.
    rig->pane->ToolbarHost()->findChild<QAction*>(QString::number(kCommandNewFolder))->trigger();
    QVERIFY(rig->pane->NameEditActive());
    CNameEdit* edit = rig->pane->NameEdit();
    QVERIFY(edit != nullptr);
    QCOMPARE(edit->objectName(), QStringLiteral("1108"));
    QCOMPARE(edit->text(), proposed);
    // Before any name is committed, the pane adds a new item, selects only that item and shows the
    // proposed name in it.
    QCOMPARE(rig->pane->List()->topLevelItemCount(), items + 1);
    QCOMPARE(rig->pane->List()->selectedItems().size(), 1);
    QCOMPARE(rig->pane->List()->selectedItems().front()->text(0), proposed);
    if (typed == "<empty>") {
      edit->clear();
    } else if (!typed.isEmpty()) {
      QTest::keyClicks(edit, typed);
    }
    // The key is stored as int in the data table and converted back to Qt::Key here.
    QTest::keyClick(edit, Qt::Key(endKey));
    // QTRY_VERIFY waits, processing events, until editing ends, since the commit may finish after
    // the key event returns.
    QTRY_VERIFY(!rig->pane->NameEditActive());

    std::set<std::string> expected = before;
    if (!created.isEmpty()) expected.insert(created.toStdString());
    // The host folders are compared with the snapshot taken before Start, plus the created name if
    // any.
    QCOMPARE(rig->FoldersOnCard(), expected);
    QCOMPARE(rig->scripted.MessageNumbers(), message == 0 ? std::vector<int>{} : std::vector<int>{message});
    // A refused name takes its temporary item out again, so the count returns to what it was.
    QCOMPARE(rig->pane->List()->topLevelItemCount(), items + (created.isEmpty() ? 0 : 1));
    if (!created.isEmpty()) {
      // The new item stands for the new folder, which opens on a double click like any other.
      NameTreeNode* node = rig->Node("0:\\" + created.toStdString());
      QVERIFY(node != nullptr);
      QTreeWidgetItem* item = rig->Item(created);
      QVERIFY(item != nullptr);
      QCOMPARE(CCardPane::NodeOf(item), node);
      QVERIFY(rig->model.CheckInvariants());
    }
    // It is not enough that editing has ended: the editor widget itself must be gone from the
    // viewport.
    QTRY_VERIFY(rig->pane->List()->viewport()->findChild<CNameEdit*>() == nullptr);
  }

  // Three creations in a row, each committed with Return, propose DIR, DIR(2) and DIR(3) in turn
  // without reopening the folder.
  void aSecondNewFolderCountsOn() {
    QVERIFY(Start(kCardPaneTransmit));
    for (const char* name : {"DIR", "DIR(2)", "DIR(3)"}) {
      rig->pane->CreateNewFolder();
      QCOMPARE(rig->pane->NameEdit()->text(), QString::fromLatin1(name));
      QTest::keyClick(rig->pane->NameEdit(), Qt::Key_Return);
      QTRY_VERIFY(!rig->pane->NameEditActive());
    }
    QCOMPARE(rig->FoldersOnCard(), (std::set<std::string>{"DIR", "DIR(2)", "DIR(3)"}));
    QCOMPARE(rig->scripted.MessageNumbers(), std::vector<int>{});
  }

  void aRefusedFolderIsReportedAndItsItemGoes() {
    rig->AddFolder("LOCKED");
    rig->AddFile("LOCKED/A.MID");
    // The card keeps a folder whose host folder cannot be written read-only.
    fs::permissions(rig->Card() / "LOCKED", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    QVERIFY(Start(kCardPaneTransmit));
    // The folder opens from the listing even though the host folder cannot be written.
    rig->pane->OpenCardFolder(rig->Node("0:\\LOCKED"));
    rig->pane->CreateNewFolder();
    QTest::keyClicks(rig->pane->NameEdit(), "NEW");
    QTest::keyClick(rig->pane->NameEdit(), Qt::Key_Return);
    QTRY_VERIFY(!rig->pane->NameEditActive());
    const auto messages = rig->scripted.Messages();
    QCOMPARE(messages.size(), std::size_t{1});
    // Exactly one message, number 12, with the refused name NEW as its argument.
    QCOMPARE(messages.front().number, 12);
    QCOMPARE(messages.front().argument, std::optional<std::string>("NEW"));
    QCOMPARE(rig->FoldersOnCard("LOCKED"), std::set<std::string>{});
    // The item made for NEW is removed, leaving only the file already there, and the pane stays in
    // LOCKED.
    QCOMPARE(rig->Names(), QStringList{"A.MID"});
    QCOMPARE(rig->pane->CurrentFolder(), rig->Node("0:\\LOCKED"));
  }

  void closingWhileNamingCreatesNothing() {
    QVERIFY(Start(kCardPaneTransmit));
    rig->pane->CreateNewFolder();
    QVERIFY(rig->pane->NameEditActive());
    // After SetClosing, Return while editing must neither create a folder nor report anything.
    rig->pane->SetClosing();
    QTest::keyClick(rig->pane->NameEdit(), Qt::Key_Return);
    // Posted events for the pane are delivered here, so a commit queued by Return would already
    // have run before the checks.
    QCoreApplication::sendPostedEvents(rig->pane.get());
    QCOMPARE(rig->FoldersOnCard(), std::set<std::string>{});
    QCOMPARE(rig->scripted.MessageNumbers(), std::vector<int>{});
  }

  void toolbarEndsTheNameEditFirst() {
    rig->AddFolder("SUB");
    QVERIFY(Start(kCardPaneTransmit));
    rig->pane->OpenCardFolder(rig->Node("0:\\SUB"));
    rig->pane->CreateNewFolder();
    // Up One Level only ends the edit; the name is committed in the folder it was made in.
    rig->pane->ToolbarHost()->findChild<QAction*>(QString::number(kCommandUpOneLevel))->trigger();
    QTRY_VERIFY(!rig->pane->NameEditActive());
    // The pane is still in SUB, so the trigger only ended the edit and did not go up.
    QCOMPARE(rig->pane->CurrentFolder(), rig->Node("0:\\SUB"));
    QCOMPARE(rig->FoldersOnCard("SUB"), std::set<std::string>{"DIR"});
  }

  void fileNameFieldFollowsTheSelection() {
    rig->AddFolder("SONGS");
    rig->AddFile("A.MID");
    rig->AddFile("B.MID");
    // Only receive mode reports the file-name field; transmit mode is checked separately below.
    QVERIFY(Start(kCardPaneReceive));
    // Folders are listed before files, and within each kind by name.
    QCOMPARE(rig->Names(), (QStringList{"SONGS", "A.MID", "B.MID"}));
    // The dialog finds an item's node as a plain pointer under Qt::UserRole.
    QCOMPARE(static_cast<NameTreeNode*>(rig->Item("SONGS")->data(0, Qt::UserRole).value<void*>()),
             rig->Node("0:\\SONGS"));
    // The spy records each text the pane emits for the dialog's file-name field; field.last() is
    // the latest one.
    QSignalSpy field(rig->pane.get(), &CCardPane::FileNameFieldText);

    rig->Select({"A.MID"});
    QCOMPARE(field.last().at(0).toString(), QStringLiteral("A.MID"));
    rig->Select({"B.MID", "A.MID", "SONGS"});
    // Selection order B.MID, A.MID, SONGS gives "\"A.MID\" \"B.MID\"": files in list order, each
    // quoted, separated by a space, with the folder left out.
    QCOMPARE(field.last().at(0).toString(), QStringLiteral("\"A.MID\" \"B.MID\""));
    QCOMPARE(rig->pane->SelectedFiles(),
             (std::vector<NameTreeNode*>{rig->Node("0:\\A.MID"), rig->Node("0:\\B.MID")}));
    rig->Select({"SONGS"});
    // A selection holding only folders emits an empty text.
    QCOMPARE(field.last().at(0).toString(), QString());
    QVERIFY(rig->pane->SelectedFiles().empty());
    // With nothing selected the field keeps its text.
    const qsizetype count = field.count();
    rig->pane->List()->clearSelection();
    // Clearing the selection emits nothing, so the count stays the same.
    QCOMPARE(field.count(), count);
  }

  void transmitModeLeavesTheFieldAlone() {
    rig->AddFile("A.MID");
    QVERIFY(Start(kCardPaneTransmit));
    QSignalSpy field(rig->pane.get(), &CCardPane::FileNameFieldText);
    rig->Select({"A.MID"});
    // In transmit mode selecting a file emits no field text at all.
    QCOMPARE(field.count(), 0);
  }

  void doubleClickOpensFoldersAndReceivesFiles() {
    rig->AddFolder("SONGS");
    rig->AddFile("SONGS/IN.MID");
    rig->AddFile("A.MID");
    QVERIFY(Start(kCardPaneReceive));
    QSignalSpy receive(rig->pane.get(), &CCardPane::ReceiveRequested);
    QTreeWidget* list = rig->pane->List();

    const auto doubleClick = [&](const QString& name) {
      // The centre of the item's visible rectangle; this works because Start set the list's
      // geometry.
      const QPoint at = list->visualItemRect(rig->Item(name)).center();
      // The press before the double click is the one that selects.
      QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick("A.MID");
    // Double-clicking a file asks once for it to be received, without changing folder.
    QCOMPARE(receive.count(), 1);
    doubleClick("SONGS");
    QCOMPARE(rig->pane->CurrentFolder(), rig->Node("0:\\SONGS"));
    QCOMPARE(rig->Names(), QStringList{"IN.MID"});
    // Opening a folder by double click does not request a receive.
    QCOMPARE(receive.count(), 1);
  }

  // In every row SUB is shown, so folders are never filtered. The rows show that matching ignores
  // case, that ? stands for one character, and that *.* also matches SONG, which has no dot. An
  // empty pattern shows everything.
  void filter_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("*.mid") << "*.mid" << QStringList{"SUB", "SONG.MID"};
    QTest::newRow("*.m?d") << "*.m?d" << QStringList{"SUB", "SONG.MID", "SONG.MOD"};
    QTest::newRow("*.*") << "*.*" << QStringList{"SUB", "SONG", "SONG.KAR", "SONG.MID", "SONG.MOD"};
    QTest::newRow("no pattern") << "" << QStringList{"SUB", "SONG", "SONG.KAR", "SONG.MID", "SONG.MOD"};
    QTest::newRow("*.syx") << "*.syx" << QStringList{"SUB"};
  }

  void filter() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, shown);
    rig->AddFolder("SUB");
    for (const char* name : {"SONG.MID", "SONG.MOD", "SONG.KAR", "SONG"}) rig->AddFile(name);
    QVERIFY(Start(kCardPaneReceive));
    rig->pane->SetFilterPattern(pattern.toStdString());
    // Setting the pattern does not relist by itself; FillCardList lists the folder again under it.
    rig->pane->FillCardList();
    QCOMPARE(rig->Names(), shown);
    // The first item is selected and current; sizes read in whole kilobytes.
    QCOMPARE(rig->pane->List()->currentItem(), rig->pane->List()->topLevelItem(0));
    QVERIFY(rig->pane->List()->topLevelItem(0)->isSelected());
    if (shown.contains("SONG.MID")) QCOMPARE(rig->Item("SONG.MID")->text(1), QStringLiteral("1KB"));
    // Folders show no size.
    QCOMPARE(rig->Item("SUB")->text(1), QString());
  }

  void upOneLevelAndBackspace() {
    rig->AddFolder("SUB/INNER");
    rig->AddFile("SUB/INNER/X.MID");
    QVERIFY(Start(kCardPaneReceive));
    NameTreeNode* root = rig->model.CardRoot();
    QAction* up = rig->pane->ToolbarHost()->findChild<QAction*>(QString::number(kCommandUpOneLevel));
    QVERIFY(up != nullptr);

    // At the card root there is nowhere to go.
    up->trigger();
    QCOMPARE(rig->pane->CurrentFolder(), root);
    QCOMPARE(rig->ComboTexts(), QStringList{"Card"});

    rig->pane->OpenCardFolder(rig->operations->OpenPath("0:\\SUB\\INNER"));
    QCOMPARE(rig->Names(), QStringList{"X.MID"});
    // The combo lists the path from the card root to the open folder, with the open folder as the
    // current, last entry.
    QCOMPARE(rig->ComboTexts(), (QStringList{"Card", "SUB", "INNER"}));
    QCOMPARE(rig->pane->Combo()->currentIndex(), 2);

    rig->pane->List()->setFocus();
    QTest::keyClick(rig->pane->List(), Qt::Key_Backspace);
    QCOMPARE(rig->pane->CurrentFolder(), rig->Node("0:\\SUB"));
    QCOMPARE(rig->ComboTexts(), (QStringList{"Card", "SUB"}));
    up->trigger();
    QCOMPARE(rig->pane->CurrentFolder(), root);
    QCOMPARE(rig->ComboTexts(), QStringList{"Card"});
    QCOMPARE(rig->pane->Combo()->currentText(), QStringLiteral("Card"));
    // Backspace at the card root leaves the pane where it is, like Up One Level.
    QTest::keyClick(rig->pane->List(), Qt::Key_Backspace);
    QCOMPARE(rig->pane->CurrentFolder(), root);
  }

  void comboOpensOnlyWhenItsListIsClosed() {
    rig->AddFolder("SUB/INNER");
    QVERIFY(Start(kCardPaneReceive));
    NameTreeNode* inner = rig->operations->OpenPath("0:\\SUB\\INNER");
    rig->pane->OpenCardFolder(inner);
    CCardCombo* combo = rig->pane->Combo();
    // NodeOf maps a combo index to its node: index 0 is the root and index 2 is INNER.
    QCOMPARE(CCardPane::NodeOf(combo, 0), rig->model.CardRoot());
    QCOMPARE(CCardPane::NodeOf(combo, 2), inner);

    // The keyboard in the open list moves through it without opening anything.
    combo->showPopup();
    QVERIFY(combo->PopupOpen());
    QTest::keyClick(combo->view(), Qt::Key_Up);
    // Up in the open list moves from row 2 to row 1.
    QCOMPARE(combo->view()->currentIndex().row(), 1);
    // Any queued opening would run here; the pane must still be in INNER.
    QCoreApplication::processEvents();
    QCOMPARE(rig->pane->CurrentFolder(), inner);
    // Closing the list opens what was chosen in it.
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QVERIFY(!combo->PopupOpen());
    // The folder opens only after the popup closes, so the check waits for it.
    QTRY_COMPARE(rig->pane->CurrentFolder(), rig->Node("0:\\SUB"));
    QCOMPARE(rig->ComboTexts(), (QStringList{"Card", "SUB"}));

    // On the closed combo a change opens at once.
    combo->setFocus();
    // On the closed combo, Up moves from SUB to the card root and opens it without a further step.
    QTest::keyClick(combo, Qt::Key_Up);
    QTRY_COMPARE(rig->pane->CurrentFolder(), rig->model.CardRoot());
    QCOMPARE(rig->ComboTexts(), QStringList{"Card"});
  }

  void refreshListsFromTheCardAgain() {
    rig->AddFolder("SUB");
    rig->AddFile("SUB/A.MID");
    QVERIFY(Start(kCardPaneReceive));
    rig->pane->OpenCardFolder(rig->operations->OpenPath("0:\\SUB"));
    QCOMPARE(rig->Names(), QStringList{"A.MID"});

    rig->AddFile("SUB/B.MID");
    QAction* refresh = rig->pane->ToolbarHost()->findChild<QAction*>(QString::number(kCommandRefresh));
    // Refresh lists the open folder from the card again, so the new file shows while folder and
    // combo stay.
    refresh->trigger();
    QCOMPARE(rig->Names(), (QStringList{"A.MID", "B.MID"}));
    QCOMPARE(rig->pane->CurrentFolder(), rig->Node("0:\\SUB"));
    QCOMPARE(rig->ComboTexts(), (QStringList{"Card", "SUB"}));

    // The folder is gone from the card: the pane falls back to the card root.
    fs::remove_all(rig->Card() / "SUB");
    rig->AddFile("C.MID");
    refresh->trigger();
    // When the open folder is gone from the card, refresh goes to the card root and lists it
    // afresh; the combo is cut back to the root.
    QCOMPARE(rig->pane->CurrentFolder(), rig->model.CardRoot());
    QCOMPARE(rig->Names(), QStringList{"C.MID"});
    QCOMPARE(rig->ComboTexts(), QStringList{"Card"});
    QVERIFY(rig->model.CheckInvariants());
  }

  void theDialogsOwnRequests() {
    rig->AddFolder("SUB");
    rig->AddFile("A.MID");
    QVERIFY(Start(kCardPaneTransmit));
    // Enter on one selected folder opens it; on a file it is not the pane's.
    rig->Select({"A.MID"});
    // With a file selected this returns false and the current folder is unchanged.
    QVERIFY(!rig->pane->OpenSelectedFolder());
    QCOMPARE(rig->pane->CurrentFolder(), rig->model.CardRoot());
    rig->Select({"SUB"});
    QVERIFY(rig->pane->OpenSelectedFolder());
    QCOMPARE(rig->pane->CurrentFolder(), rig->Node("0:\\SUB"));
    // After files went into the open folder, it is listed from the card again.
    rig->AddFile("SUB/NEW.MID");
    // A file added on the host after listing is not shown until the folder is listed again.
    QCOMPARE(rig->Names(), QStringList{});
    rig->pane->ListCurrentFolderAgain();
    QCOMPARE(rig->Names(), QStringList{"NEW.MID"});
    // After relisting, the open folder's node is marked as listed.
    QCOMPARE(rig->model.GetNodeKind(rig->pane->CurrentFolder()), std::uint32_t{kFolderListed});
    QVERIFY(rig->model.CheckInvariants());
  }

  void toolbarButtonsPerMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("language");
    // Buttons are given by object name in toolbar order. Receive mode has no 1102 button and keeps
    // the separators around it; transmit mode has one.
    QTest::addColumn<QStringList>("buttons");  // "|" a separator
    QTest::addColumn<QStringList>("tips");     // of the buttons, in order
    QTest::addColumn<QString>("card");         // the combo's text for the card root
    QTest::newRow("Receive, English")
        << int(kCardPaneReceive) << kLanguageEnglish << QStringList{"1101", "|", "|", "|", "|", "|", "1107"}
        << QStringList{"Up One Level", "Refresh"} << "Card";
    QTest::newRow("Transmit, Japanese")
        << int(kCardPaneTransmit) << kLanguageJapanese << QStringList{"1101", "|", "1102", "|", "1107"}
        << QStringList{QString::fromUtf8("１つ上のﾌｫﾙﾀﾞへ"), QString::fromUtf8("新しいﾌｫﾙﾀﾞの作成"),
                       QString::fromUtf8("最新の情報に更新")}
        << QString::fromUtf8("ｶｰﾄﾞ");
  }

  void toolbarButtonsPerMode() {
    QFETCH(int, mode);
    QFETCH(int, language);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, tips);
    QFETCH(QString, card);
    QVERIFY(Start(mode, language));
    // The tool bar host is cast to reach its toolbar, whose name and actions are checked.
    auto* host = static_cast<CTransferToolbarHost*>(rig->pane->ToolbarHost());
    QCOMPARE(host->Toolbar()->objectName(), QStringLiteral("1100"));
    QStringList found, foundTips;
    // Separators become "|" in the found list, and only actual buttons add a tooltip, so the tips
    // list lines up with the buttons.
    for (QAction* action : host->Toolbar()->actions()) {
      found << (action->isSeparator() ? "|" : action->objectName());
      if (!action->isSeparator()) foundTips << action->toolTip();
    }
    QCOMPARE(found, buttons);
    QCOMPARE(foundTips, tips);
    // The name of the card root in the combo follows the language the pane was started with.
    QCOMPARE(rig->pane->Combo()->ItemText(0), card);
    // Receive mode allows extended selection for several files at once; transmit mode allows only
    // one item.
    QCOMPARE(rig->pane->List()->selectionMode(), mode == kCardPaneReceive ? QAbstractItemView::ExtendedSelection
                                                                        : QAbstractItemView::SingleSelection);
  }
};

}  // namespace vantrel::gui

// QTEST_MAIN supplies main, which makes the application object the widgets need and runs the test
// slots.
QTEST_MAIN(vantrel::gui::CardPaneIntegrationTest)
#include "CardPaneIntegrationTest.moc"

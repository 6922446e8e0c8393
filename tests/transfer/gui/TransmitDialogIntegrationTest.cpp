// The Receive and Transmit dialog against the stand-in instrument over a virtual device and the
// real port library: batches picked in the dialog go through the runs, and afterwards every file
// is compared byte for byte on the computer and in the stand-in's card folder.

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Menus.h"
#include "app/gui/MainFrame.h"
#include "app/gui/VantrelApp.h"
#include "protocol/Clock.h"
#include "protocol/Connection.h"
#include "protocol/PortBinding.h"
#include "protocol/TransactionEngine.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/StandInProcess.h"
#include "transfer/gui/CardPane.h"
#include "transfer/gui/TransmitDialog.h"
#include "widgets/FileIconList.h"
#include "widgets/NameEdit.h"

namespace vantrel::gui {

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes Content(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + seed * 31 + i / 251) & 0xFF);
  return bytes;
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cancel is pressed once the batch has reached file `file` (0-based) and is moving it.
class CancelAtFile final : public ProgressWindow {
 public:
  CancelAtFile(ProgressWindow& window) : window_(window) {}
  void Arm(TransactionEngine* engine, std::size_t file) {
    engine_ = engine;
    file_ = file;
    pressed_ = false;
  }
  bool Create(int mode) override { return window_.Create(mode); }
  void SetPosition(int percent) override { window_.SetPosition(percent); }
  void Destroy() override { window_.Destroy(); }
  bool CancelRequested() override {
    if (window_.CancelRequested()) return true;
    if (engine_ == nullptr || pressed_) return false;
    if (engine_->Progress().currentIndex.load(std::memory_order_relaxed) < file_) return false;
    pressed_ = true;
    return true;
  }

 private:
  ProgressWindow& window_;
  TransactionEngine* engine_ = nullptr;
  std::size_t file_ = 0;
  bool pressed_ = false;
};

// The stand-in on a card folder of its own, the program's engine connected to it, a computer
// folder, and the scripted user interface that answers the runs' questions.
class Bench {
 public:
  Bench() {
    fs::create_directories(card);
    fs::create_directories(computer);
    fs::create_directories(root / "devices");
    lastCardFolder.clear();
  }
  ~Bench() {
    if (connected_) CloseConnection(*engine);
    engine.reset();
    port.reset();
    instrument.Stop();
  }

  bool StartInstrument(const std::vector<std::string>& extra = {}) {
    return instrument.Start(root / "devices", card, "Vantrel Dialog Test", extra);
  }

  bool Connect(const std::vector<std::string>& faults = {}) {
    if (!StartInstrument(faults)) return false;
    port = std::make_unique<CPortBinding>();
    if (!port->Bind()) return false;
    engine = std::make_unique<TransactionEngine>(*port, clock);
    // The system's own devices come first in the lists, and other tests running beside this one
    // may add or remove some between the choice and the opening: one more choice is allowed.
    for (int attempt = 0; attempt < 2 && !connected_; ++attempt) {
      testing::SelectLastDevice(*port);
      connected_ = OpenConnection(*engine, ui);
    }
    shownBefore_ = scripted.MessageNumbers().size();
    cancel.Arm(nullptr, 0);
    return connected_;
  }

  // The messages shown since the connection was made.
  std::vector<int> Shown() const {
    std::vector<int> numbers = scripted.MessageNumbers();
    numbers.erase(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(std::min(shownBefore_, numbers.size())));
    return numbers;
  }

  QString Problem() const {
    QStringList shown;
    for (int number : scripted.MessageNumbers()) shown << QString::number(number);
    return QStringLiteral("messages: %1").arg(shown.join(' '));
  }

  std::unique_ptr<CTransmitDlg> Dialog(int mode, std::vector<std::string> fileTypes = {}) {
    context = std::make_unique<TransferContext>(TransferContext{*engine, ui, currentFolder});
    if (freeSpace) context->computerFreeSpace = [this](const std::string&) { return freeSpace; };
    auto dialog = std::make_unique<CTransmitDlg>(mode, *context, fileTypes, icons);
    dialog->SetTextShower([this](const QString& text) { texts << text; });
    dialog->SetComputerFolder(computer.string());
    dialog->show();
    return dialog;
  }

  // Types `text` into the computer pane's file-name field as a user would, with the focus in it
  // (the panel rewrites an unfocused field after the files it finds selected).
  void TypeFileNames(CTransmitDlg& dialog, const QString& text) {
    QApplication::setActiveWindow(&dialog);
    dialog.FileNameField()->setFocus();
    dialog.FileNameField()->setText(text);
  }

  void PutOnCard(const std::string& name, const Bytes& bytes) { testing::WriteFile(card / name, bytes); }
  void PutOnComputer(const std::string& name, const Bytes& bytes) { testing::WriteFile(computer / name, bytes); }

  testing::TemporaryFolder root;
  fs::path card = root / "card";
  fs::path computer = root / "computer";
  testing::StandInProcess instrument;
  std::unique_ptr<CPortBinding> port;
  SystemClock clock;
  std::unique_ptr<TransactionEngine> engine;
  ScriptedUserInterface scripted;
  CancelAtFile cancel{scripted.Interface().progress};
  UserInterface ui{scripted, scripted.Interface().wait, cancel, scripted};
  std::string currentFolder;
  std::unique_ptr<TransferContext> context;
  std::optional<std::uint64_t> freeSpace;
  CFileIconList icons;
  QStringList texts;

 private:
  bool connected_ = false;
  std::size_t shownBefore_ = 0;
};

// Selects the card list's items named `names` (and nothing else).
void SelectCardItems(CTransmitDlg& dialog, const QStringList& names) {
  QTreeWidget* list = dialog.CardPane()->List();
  list->clearSelection();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (names.contains(item->text(0))) item->setSelected(true);
  }
}

QStringList CardItems(CTransmitDlg& dialog) {
  QStringList names;
  QTreeWidget* list = dialog.CardPane()->List();
  for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
  return names;
}

std::vector<int> Numbers(std::initializer_list<int> numbers) { return numbers; }

}  // namespace

class TransmitDialogIntegrationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    SetLanguage(kLanguageEnglish);
    CTransmitDlg::ForgetFileType();
  }

  void init() {
    if (!testing::StandInProcess::Available()) QSKIP("the stand-in or the port library is not built");
  }

  // Existing files A and B at the destination, C new; the answers decide which are replaced.
  void overwriteAnswersDecideWhatMoves_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("replaced");  // of A and B
    QTest::addColumn<bool>("newArrives");   // C
    QTest::addColumn<QList<int>>("messages");
    for (int mode : {int(kTransmitModeReceive), int(kTransmitModeTransmit)}) {
      const char* name = mode == kTransmitModeReceive ? "receive" : "transmit";
      const int done = mode == kTransmitModeReceive ? 14 : 18;
      QTest::addRow("%s yes yes", name) << mode << QList<int>{6, 6} << "AB" << true << QList<int>{30, 30, done};
      QTest::addRow("%s yes to all", name) << mode << QList<int>{10} << "AB" << true << QList<int>{30, done};
      QTest::addRow("%s no no", name) << mode << QList<int>{7, 7} << "" << true << QList<int>{30, 30, done};
      QTest::addRow("%s yes no", name) << mode << QList<int>{6, 7} << "A" << true << QList<int>{30, 30, done};
      QTest::addRow("%s cancel", name) << mode << QList<int>{2} << "" << false << QList<int>{30};
    }
  }

  void overwriteAnswersDecideWhatMoves() {
    QFETCH(int, mode);
    QFETCH(QList<int>, answers);
    QFETCH(QString, replaced);
    QFETCH(bool, newArrives);
    QFETCH(QList<int>, messages);
    Bench bench;
    const bool receive = mode == kTransmitModeReceive;
    // The source side holds the new contents, the destination the old ones.
    std::map<std::string, Bytes> fresh{{"A.MID", Content(3000, 1)}, {"B.MID", Content(5000, 2)}, {"C.MID", Content(700, 3)}};
    std::map<std::string, Bytes> old{{"A.MID", Content(100, 4)}, {"B.MID", Content(200, 5)}};
    for (const auto& [name, bytes] : fresh) receive ? bench.PutOnCard(name, bytes) : bench.PutOnComputer(name, bytes);
    for (const auto& [name, bytes] : old) receive ? bench.PutOnComputer(name, bytes) : bench.PutOnCard(name, bytes);
    QVERIFY2(bench.Connect(), qPrintable(bench.Problem()));
    for (int answer : answers) bench.scripted.QueueAnswer(answer);
    auto dialog = bench.Dialog(mode);
    if (receive) {
      SelectCardItems(*dialog, {"A.MID", "B.MID", "C.MID"});
    } else {
      bench.TypeFileNames(*dialog, QStringLiteral("\"A.MID\" \"B.MID\" \"C.MID\""));
    }
    dialog->ActionButton()->click();

    QCOMPARE(bench.Shown(), std::vector<int>(messages.begin(), messages.end()));
    QVERIFY(dialog->isVisible());
    const fs::path destination = receive ? bench.computer : bench.card;
    for (const char* name : {"A.MID", "B.MID"}) {
      const Bytes expected = replaced.contains(QLatin1Char(name[0])) ? fresh[name] : old[name];
      QVERIFY2(ReadBytes(destination / name) == expected, name);
    }
    QCOMPARE(fs::exists(destination / "C.MID"), newArrives);
    if (newArrives) QVERIFY(ReadBytes(destination / "C.MID") == fresh["C.MID"]);
    // The source is never touched.
    const fs::path source = receive ? bench.card : bench.computer;
    for (const auto& [name, bytes] : fresh) QVERIFY(ReadBytes(source / name) == bytes);
    if (!receive) {
      // The card list shows what the card holds now.
      QCOMPARE(CardItems(*dialog).contains(QStringLiteral("C.MID")), newArrives);
    }
  }

  // What stops a batch, or a part of it, and what it leaves behind.
  void failuresLeaveTheFilesAsTheyWere_data() {
    QTest::addColumn<QString>("case_");
    QTest::addRow("receive: a folder has the name") << "folder";
    QTest::addRow("receive: read-only file replaced") << "readonly";
    QTest::addRow("receive: empty file") << "empty";
    QTest::addRow("receive: disk too small") << "disk";
    QTest::addRow("receive: card refuses") << "refuse";
    QTest::addRow("transmit: card too small") << "card";
    QTest::addRow("transmit: empty file") << "tempty";
    QTest::addRow("transmit: card falls silent") << "silent";
  }

  void failuresLeaveTheFilesAsTheyWere() {
    QFETCH(QString, case_);
    Bench bench;
    const Bytes a = Content(4000, 7);
    const Bytes b = Content(1500, 8);
    std::vector<std::string> faults;
    int mode = kTransmitModeReceive;
    std::vector<int> expected;
    if (case_ == "folder") {
      bench.PutOnCard("A.MID", a);
      bench.PutOnCard("B.MID", b);
      fs::create_directory(bench.computer / "A.MID");
      expected = {7};
    } else if (case_ == "readonly") {
      bench.PutOnCard("A.MID", a);
      bench.PutOnCard("B.MID", b);
      bench.PutOnComputer("A.MID", Content(10, 1));
      fs::permissions(bench.computer / "A.MID", fs::perms::owner_read | fs::perms::group_read);
      expected = {30, 14};
    } else if (case_ == "empty") {
      bench.PutOnCard("A.MID", {});
      bench.PutOnCard("B.MID", b);
      expected = {14};
    } else if (case_ == "disk") {
      bench.PutOnCard("A.MID", a);
      bench.PutOnCard("B.MID", b);
      bench.freeSpace = 1000;
      expected = {11};
    } else if (case_ == "refuse") {
      bench.PutOnCard("A.MID", a);
      bench.PutOnCard("B.MID", b);
      faults = {"--fault", "nak:on=FileSizeRequest,n=all"};
      expected = {16};
    } else if (case_ == "card") {
      mode = kTransmitModeTransmit;
      bench.PutOnComputer("A.MID", a);
      bench.PutOnComputer("B.MID", b);
      faults = {"--capacity", "3K"};
      expected = {12};
    } else if (case_ == "tempty") {
      mode = kTransmitModeTransmit;
      bench.PutOnComputer("A.MID", {});
      bench.PutOnComputer("B.MID", b);
      expected = {18};
    } else if (case_ == "silent") {
      mode = kTransmitModeTransmit;
      bench.PutOnComputer("A.MID", a);
      bench.PutOnComputer("B.MID", b);
      faults = {"--fault", "silence:on=TransmitRequest"};
      expected = {20};
    }
    QVERIFY2(bench.Connect(faults), qPrintable(bench.Problem()));
    auto dialog = bench.Dialog(mode);
    if (mode == kTransmitModeReceive) {
      SelectCardItems(*dialog, {"A.MID", "B.MID"});
    } else {
      bench.TypeFileNames(*dialog, QStringLiteral("\"A.MID\" \"B.MID\""));
    }
    dialog->ActionButton()->click();
    QCOMPARE(bench.Shown(), expected);

    const bool receive = mode == kTransmitModeReceive;
    const fs::path source = receive ? bench.card : bench.computer;
    const fs::path destination = receive ? bench.computer : bench.card;
    const bool moved = expected.back() == 14 || expected.back() == 18;
    for (const char* name : {"A.MID", "B.MID"}) {
      const Bytes original = ReadBytes(source / name);
      if (case_ == "folder" && std::string(name) == "A.MID") {
        QVERIFY(fs::is_directory(destination / name));
      } else if (moved) {
        QVERIFY2(ReadBytes(destination / name) == original, name);
      } else {
        QVERIFY2(!fs::exists(destination / name), name);
      }
    }
    if (case_ == "empty" || case_ == "tempty") QCOMPARE(fs::file_size(destination / "A.MID"), std::uintmax_t(0));
  }

  // Cancel while the second of three files moves: the first stays whole, the rest never arrive.
  void cancelDuringTheSecondOfThreeFiles_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("message");
    QTest::addRow("receive") << int(kTransmitModeReceive) << QStringList{"--fault", "delay:on=HsReady,ms=3000,n=2"} << 15;
    QTest::addRow("transmit") << int(kTransmitModeTransmit) << QStringList{"--fault", "wait:at=request,ms=3000,n=2"} << 19;
  }

  void cancelDuringTheSecondOfThreeFiles() {
    QFETCH(int, mode);
    QFETCH(QStringList, faults);
    QFETCH(int, message);
    Bench bench;
    const bool receive = mode == kTransmitModeReceive;
    const std::map<std::string, Bytes> files{{"A.MID", Content(2000, 1)}, {"B.MID", Content(3000, 2)}, {"C.MID", Content(4000, 3)}};
    for (const auto& [name, bytes] : files) receive ? bench.PutOnCard(name, bytes) : bench.PutOnComputer(name, bytes);
    std::vector<std::string> extra;
    for (const QString& fault : faults) extra.push_back(fault.toStdString());
    QVERIFY2(bench.Connect(extra), qPrintable(bench.Problem()));
    auto dialog = bench.Dialog(mode);
    if (receive) {
      SelectCardItems(*dialog, {"A.MID", "B.MID", "C.MID"});
    } else {
      bench.TypeFileNames(*dialog, QStringLiteral("\"A.MID\" \"B.MID\" \"C.MID\""));
    }
    bench.cancel.Arm(bench.engine.get(), 1);
    dialog->ActionButton()->click();

    QCOMPARE(bench.Shown(), std::vector<int>{message});
    const fs::path destination = receive ? bench.computer : bench.card;
    QVERIFY(ReadBytes(destination / "A.MID") == files.at("A.MID"));
    QVERIFY(!fs::exists(destination / "B.MID"));
    QVERIFY(!fs::exists(destination / "C.MID"));
    // Nothing half-written is left beside them.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(destination)) left.push_back(entry.path().filename());
    QCOMPARE(left.size(), receive ? std::size_t(1) : std::size_t(1));
  }

  // The Transmit name list: quoted, unquoted, missing names, folders and names the card cannot
  // hold, checked before anything moves.
  void transmitNamesAreCheckedFirst_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QList<int>>("messages");
    QTest::addRow("quoted") << "\"A.MID\" \"B.MID\"" << QStringList{"A.MID", "B.MID"} << QList<int>{18};
    QTest::addRow("unquoted then quoted") << "A.MID \"B.MID\"" << QStringList{"A.MID", "B.MID"} << QList<int>{18};
    QTest::addRow("one bare name") << "B.MID" << QStringList{"B.MID"} << QList<int>{18};
    QTest::addRow("a folder is passed over") << "\"SONGS\" \"A.MID\"" << QStringList{"A.MID"} << QList<int>{18};
    QTest::addRow("missing") << "\"A.MID\" \"GONE.MID\"" << QStringList{} << QList<int>{6};
    QTest::addRow("not 8.3") << "\"A.MID\" \"LONGNAME.MIDI\"" << QStringList{} << QList<int>{8};
    QTest::addRow("only a folder") << "SONGS" << QStringList{} << QList<int>{5};
    QTest::addRow("empty") << "" << QStringList{} << QList<int>{5};
  }

  void transmitNamesAreCheckedFirst() {
    QFETCH(QString, text);
    QFETCH(QStringList, sent);
    QFETCH(QList<int>, messages);
    Bench bench;
    bench.PutOnComputer("A.MID", Content(1200, 1));
    bench.PutOnComputer("B.MID", Content(900, 2));
    bench.PutOnComputer("LONGNAME.MIDI", Content(50, 3));
    fs::create_directory(bench.computer / "SONGS");
    QVERIFY2(bench.Connect(), qPrintable(bench.Problem()));
    auto dialog = bench.Dialog(kTransmitModeTransmit);
    bench.TypeFileNames(*dialog, text);
    dialog->ActionButton()->click();
    QCOMPARE(bench.Shown(), std::vector<int>(messages.begin(), messages.end()));
    QStringList onCard;
    for (const auto& entry : fs::directory_iterator(bench.card)) onCard << QString::fromStdString(entry.path().filename());
    onCard.sort();
    QCOMPARE(onCard, sent);
    for (const QString& name : sent) {
      QVERIFY(ReadBytes(bench.card / name.toStdString()) == ReadBytes(bench.computer / name.toStdString()));
    }
    QCOMPARE(dialog->BatchesRun(), sent.isEmpty() ? 0 : 1);
  }

  // Receive without a file selected, into a folder that has gone, and the window around a batch.
  void receiveNeedsFilesAndAFolder() {
    Bench bench;
    bench.PutOnCard("A.MID", Content(500, 1));
    fs::create_directory(bench.card / "SONGS");
    QVERIFY2(bench.Connect(), qPrintable(bench.Problem()));
    auto dialog = bench.Dialog(kTransmitModeReceive);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Receive(Card->Computer)"));

    SelectCardItems(*dialog, {"SONGS"});
    dialog->ActionButton()->click();
    QCOMPARE(bench.Shown(), Numbers({5}));

    fs::path gone = bench.root / "gone";
    fs::create_directory(gone);
    dialog->SetComputerFolder(gone.string());
    fs::remove(gone);
    SelectCardItems(*dialog, {"A.MID"});
    dialog->ActionButton()->click();
    QCOMPARE(bench.texts.size(), 1);
    QVERIFY(bench.texts.front().startsWith(QString::fromStdString(gone.string()) + "\nThe path does not exist."));
    QCOMPARE(dialog->BatchesRun(), 0);

    // The window is hidden while its batch runs and comes back afterwards.
    dialog->SetComputerFolder(bench.computer.string());
    bool hiddenDuringRun = false;
    bench.scripted.OnMessage([&](int) { hiddenDuringRun = !dialog->isVisible(); });
    dialog->ActionButton()->click();
    QVERIFY(hiddenDuringRun);
    QVERIFY(dialog->isVisible());
    QVERIFY(ReadBytes(bench.computer / "A.MID") == ReadBytes(bench.card / "A.MID"));
    QCOMPARE(bench.currentFolder, bench.computer.string());
  }

  // The card folder open when a dialog closes is where the next one opens; the file type chosen
  // last is the next dialog's.
  void theNextDialogOpensWhereTheLastClosed() {
    Bench bench;
    fs::create_directories(bench.card / "SONGS" / "OLD");
    bench.PutOnCard("SONGS/OLD/X.MID", Content(10, 1));
    QVERIFY2(bench.Connect(), qPrintable(bench.Problem()));
    const std::vector<std::string> types{"MIDI", "*.mid", "All files", "*.*"};
    {
      auto dialog = bench.Dialog(kTransmitModeTransmit, types);
      QCOMPARE(dialog->FileTypeCombo()->currentIndex(), 1);
      CCardPane* pane = dialog->CardPane();
      pane->OpenCardFolder(dialog->CardModel().FirstChild(dialog->CardModel().CardRoot()));
      pane->OpenCardFolder(dialog->CardModel().FirstChild(pane->CurrentFolder()));
      dialog->FileTypeCombo()->setCurrentIndex(0);
      emit dialog->ComputerPane()->filterSelected(dialog->ComputerPane()->nameFilters().front());
      dialog->reject();
    }
    QCOMPARE(QString::fromStdString(lastCardFolder).toUpper(), QStringLiteral("0:\\SONGS\\OLD"));
    QCOMPARE(CTransmitDlg::RememberedFileType(), 1);
    auto dialog = bench.Dialog(kTransmitModeReceive, types);
    QCOMPARE(QString::fromStdString(dialog->CardModel().GetNodePath(dialog->CardPane()->CurrentFolder())).toUpper(),
             QStringLiteral("0:\\SONGS\\OLD"));
    QCOMPARE(dialog->FileTypeCombo()->currentIndex(), 0);
    QCOMPARE(CardItems(*dialog), QStringList{"X.MID"});
    CTransmitDlg::ForgetFileType();
  }

  // Alt+A selects every file of the list the files come from.
  void selectAllTakesTheSourceList() {
    Bench bench;
    bench.PutOnCard("A.MID", Content(10, 1));
    bench.PutOnCard("B.MID", Content(10, 2));
    QVERIFY2(bench.Connect(), qPrintable(bench.Problem()));
    auto dialog = bench.Dialog(kTransmitModeReceive);
    QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("1048")) != nullptr);
    QApplication::setActiveWindow(dialog.get());
    QTRY_VERIFY(dialog->isActiveWindow());
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : dialog.get(), Qt::Key_A, Qt::AltModifier);
    QCOMPARE(dialog->CardPane()->List()->selectedItems().size(), 2);
    QVERIFY(dialog->CardPane()->List()->hasFocus());
    QCOMPARE(dialog->CardPane()->SelectedFiles().size(), std::size_t(2));
  }

  // Enter in the card list opens a selected folder; with files selected in Receive it receives.
  void enterOpensAFolderOrReceives() {
    Bench bench;
    fs::create_directory(bench.card / "SONGS");
    bench.PutOnCard("SONGS/WALTZ.MID", Content(2500, 4));
    QVERIFY2(bench.Connect(), qPrintable(bench.Problem()));
    auto dialog = bench.Dialog(kTransmitModeReceive);
    QTreeWidget* list = dialog->CardPane()->List();
    QApplication::setActiveWindow(dialog.get());
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    SelectCardItems(*dialog, {"SONGS"});
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(QString::fromStdString(dialog->CardModel().GetNodePath(dialog->CardPane()->CurrentFolder())),
             QStringLiteral("0:\\SONGS"));
    QCOMPARE(dialog->BatchesRun(), 0);

    SelectCardItems(*dialog, {"WALTZ.MID"});
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(dialog->BatchesRun(), 1);
    QCOMPARE(bench.Shown(), Numbers({14}));
    QVERIFY(ReadBytes(bench.computer / "WALTZ.MID") == ReadBytes(bench.card / "SONGS" / "WALTZ.MID"));
  }

  // The program's Transmit command with its own windows: the dialog, the overwrite question and
  // the closing message, answered as a user would; the folder worked in is kept.
  void theProgramsTransmitCommandUsesItsOwnWindows() {
    Bench bench;
    const Bytes a = Content(6000, 1);
    const Bytes b = Content(3000, 2);
    bench.PutOnComputer("A.MID", a);
    bench.PutOnComputer("B.MID", b);
    bench.PutOnCard("A.MID", Content(10, 3));
    QVERIFY(bench.StartInstrument());
    fs::create_directories(bench.root / "config" / "Zelmora");
    std::ofstream(bench.root / "config" / "Zelmora" / "Vantrel.conf")
        << "[Settings]\nCurrentFolder=" << bench.computer.string() << "\n";

    AppEnvironment env = AppEnvironment::ForProgram();
    env.iniPath = (bench.root / "Vantrel.ini").string();
    env.storePath = (bench.root / "config" / "Zelmora" / "Vantrel.conf").string();
    env.instanceKey = QStringLiteral("VantrelDialogTest-%1").arg(QCoreApplication::applicationPid());
    env.language = kLanguageEnglish;
    env.splashTime = 0;
    QStringList texts;
    env.showText = [&](const QString& text) { texts << text; };
    CVantrelApp app(env);
    QCOMPARE(app.InitInstance(), CVantrelApp::StartResult::kRunning);
    testing::SelectLastDevice(*app.Library());

    QStringList seen;
    testing::ModalAnswerer answerer([&](QWidget& window) {
      if (auto* dialog = qobject_cast<CTransmitDlg*>(&window)) {
        if (dialog->BatchesRun() == 0) {
          seen << dialog->windowTitle();
          bench.TypeFileNames(*dialog, QStringLiteral("\"A.MID\" \"B.MID\""));
          dialog->ActionButton()->click();
        } else {
          seen << QStringLiteral("again");
          testing::ModalAnswerer::Press(window, "2");
        }
      } else if (window.findChild<QAbstractButton*>(QStringLiteral("1038")) != nullptr) {
        seen << QStringLiteral("overwrite");
        testing::ModalAnswerer::Press(window, "6");
      } else {
        seen << QStringLiteral("message");
        testing::ModalAnswerer::Press(window, "1");
      }
    });
    app.MainFrame()->Action(kCommandTransmit)->trigger();

    QCOMPARE(seen, (QStringList{"Transmit(Computer->Card)", "overwrite", "message", "again"}));
    QCOMPARE(texts, QStringList{});
    QVERIFY(ReadBytes(bench.card / "A.MID") == a);
    QVERIFY(ReadBytes(bench.card / "B.MID") == b);
    QCOMPARE(app.Settings().currentFolder, bench.computer.string());
    app.ExitInstance();
  }

  // The pointer over the action button lights the picture up; leaving, or pressing, ends it.
  void thePictureFollowsThePointerOverTheActionButton() {
    Bench bench;
    QVERIFY2(bench.Connect(), qPrintable(bench.Problem()));
    auto dialog = bench.Dialog(kTransmitModeReceive);
    QPushButton* action = dialog->ActionButton();
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), action->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(action, &enter);
    QVERIFY(dialog->PictureHighlighted());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(action, &leave);
    QVERIFY(!dialog->PictureHighlighted());
    QApplication::sendEvent(action, &enter);
    action->click();  // nothing is selected: message 5
    QVERIFY(!dialog->PictureHighlighted());
    QCOMPARE(bench.Shown(), Numbers({5}));
  }

  // Every control of the dialog has its id and a name to be read out.
  void controlsHaveIdsAndNames() {
    Bench bench;
    QVERIFY2(bench.Connect(), qPrintable(bench.Problem()));
    for (int mode : {int(kTransmitModeReceive), int(kTransmitModeTransmit)}) {
      auto dialog = bench.Dialog(mode);
      QStringList ids{"2", "1000", "1001", "1010", "1048", mode == kTransmitModeReceive ? "1022" : "1023"};
      if (mode == kTransmitModeReceive) ids << "1002" << "1005" << "1004" << "1006";
      for (const QString& id : ids) {
        auto* widget = dialog->findChild<QWidget*>(id);
        QVERIFY2(widget != nullptr, qPrintable(id));
        QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(id));
      }
      QCOMPARE(dialog->ActionButton()->text(), mode == kTransmitModeReceive ? QStringLiteral("&Receive") : QStringLiteral("&Transmit"));
      dialog->reject();
    }
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::TransmitDialogIntegrationTest)
#include "TransmitDialogIntegrationTest.moc"

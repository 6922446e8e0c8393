// The Receive and Transmit dialog with its computer folder on a share that has stopped
// answering, over the stand-in's session in process. A stored working folder on the share opens
// the home folder instead; a folder that stops answering once shown makes Receive say the path
// cannot be found, Transmit that the file cannot be found, and the batch's look-ups count a
// name they cannot see as taken; no batch starts. While any of these look-ups hangs, the window
// thread goes on with its events. The share's calls block until the test ends; their deadlines
// pass on a fake clock, so nothing waits for real time.

#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QLineEdit>
#include <QtTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "emulator/HostCardFolder.h"
#include "protocol/Connection.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/FakeDeadlineClock.h"
#include "tests/support/HungShare.h"
#include "tests/support/StandInPort.h"
#include "tests/support/TemporaryFolder.h"
#include "transfer/gui/TransmitDialog.h"
#include "widgets/FileIconList.h"
#include "widgets/WindowDeadlineClock.h"

namespace vantrel::gui {

namespace {

using testing::HungShare;

// Whether the share hangs yet: the computer folder answers while the dialog opens on it and
// stops answering afterwards.
struct Switch {
  std::atomic<bool> hung{false};
};

}  // namespace

class TransmitDialogHungShareTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<testing::TemporaryFolder> folder_;
  std::unique_ptr<emulator::HostCardFolder> card_;
  FakeClock clock_;
  std::unique_ptr<testing::StandInPort> port_;
  std::unique_ptr<TransactionEngine> engine_;
  std::unique_ptr<ScriptedUserInterface> scripted_;
  std::unique_ptr<UserInterface> ui_;
  std::unique_ptr<DialogMemory> memory_;
  std::shared_ptr<HungShare> share_;
  std::shared_ptr<Switch> switch_;
  std::unique_ptr<testing::WindowHeartbeat> heartbeat_;
  testing::FakeDeadlineClock time_;
  CWindowDeadlineClock deadlines_{time_};
  std::unique_ptr<CFileIconList> icons_;
  std::string currentFolder_;
  std::string computer_;

  // Every look-up hangs for "/net/..." always, and for the computer folder once the switch is on.
  TransferContext Context() {
    TransferContext context{*engine_, *ui_, currentFolder_};
    context.computer.clock = &deadlines_;
    const auto hangs = [share = share_, on = switch_, computer = computer_](const std::string& path) {
      if (HungShare::OnShare(path) || (on->hung && HungShare::OnShare(path, computer))) share->Hang();
    };
    context.computer.isFolder = [hangs](const std::string& path) {
      hangs(path);
      return std::filesystem::is_directory(path);
    };
    context.computer.entry = [hangs](const std::string& path) {
      hangs(path);
      return LookUpComputerEntry(path);
    };
    context.computer.kind = [hangs](const std::string& path) {
      hangs(path);
      return std::filesystem::is_directory(path) ? ComputerKind::kFolder : ComputerKind::kFile;
    };
    return context;
  }

 private slots:
  void initTestCase() {
    // The toolkit's settings of its file panels are the test's own, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    SetLanguage(kLanguageEnglish);
    icons_ = std::make_unique<CFileIconList>();
    icons_->Create();
  }

  void init() {
    folder_ = std::make_unique<testing::TemporaryFolder>();
    std::filesystem::create_directories(folder_->Path() / "card");
    std::filesystem::create_directories(folder_->Path() / "computer");
    std::ofstream(folder_->Path() / "card/SONG.MID") << "MThd";
    std::ofstream(folder_->Path() / "card/TUNE.MID") << "MThd";
    std::ofstream(folder_->Path() / "computer/SEND.MID") << "MThd";
    computer_ = (folder_->Path() / "computer").string();
    std::string error;
    card_ = emulator::HostCardFolder::Open({(folder_->Path() / "card").string(), 1'000'000, false}, error);
    QVERIFY(card_ != nullptr);
    port_ = std::make_unique<testing::StandInPort>(clock_, *card_);
    engine_ = std::make_unique<TransactionEngine>(*port_, clock_);
    scripted_ = std::make_unique<ScriptedUserInterface>();
    ui_ = std::make_unique<UserInterface>(scripted_->Interface());
    memory_ = std::make_unique<DialogMemory>();
    QVERIFY(OpenConnection(*engine_, *ui_));
    share_ = std::make_shared<HungShare>();
    switch_ = std::make_shared<Switch>();
    heartbeat_ = std::make_unique<testing::WindowHeartbeat>(share_);
  }

  void cleanup() {
    // Each look-up hung while the window thread went on with its events.
    QVERIFY(share_->hung > 0);
    QCOMPARE(share_->unheard.load(), 0);
    heartbeat_.reset();
    share_->Release();
    CloseConnection(*engine_);
    engine_.reset();
    port_.reset();
    card_.reset();
  }

  void aStoredFolderOnTheShareOpensTheHomeFolder() {
    TransferContext context = Context();
    CTransmitDlg dialog(kTransmitModeReceive, context, *memory_, {}, *icons_);
    dialog.SetComputerFolder("/net/share/songs");
    QCOMPARE(share_->hung.load(), 1);
    QCOMPARE(QString::fromStdString(dialog.ComputerFolder()), QDir::homePath());
  }

  void aPanelPlaceOnTheShareIsForgottenBeforeThePanelLooksAtIt() {
    // The toolkit's panel goes, as it is made, to where the user's last panel was, and the
    // places of its look-in list are looked at when the list opens.
    QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    settings.setValue(QStringLiteral("FileDialog/lastVisited"), QUrl::fromLocalFile(QStringLiteral("/net/share/songs")));
    settings.setValue(QStringLiteral("FileDialog/history"),
                      QStringList{QUrl::fromLocalFile(QStringLiteral("/net/share/old")).toString(),
                                  QUrl::fromLocalFile(QString::fromStdString(computer_)).toString()});
    TransferContext context = Context();
    {
      CTransmitDlg dialog(kTransmitModeReceive, context, *memory_, {}, *icons_);
      QCOMPARE(settings.value(QStringLiteral("FileDialog/lastVisited")).toUrl(), QUrl::fromLocalFile(QDir::homePath()));
      const QStringList history = dialog.findChild<QFileDialog*>()->history();
      QVERIFY2(!history.join(' ').contains(QStringLiteral("/net")), qPrintable(history.join(' ')));
      QVERIFY2(history.contains(QString::fromStdString(computer_)), qPrintable(history.join(QLatin1Char(' '))));
      dialog.SetComputerFolder(computer_);
    }
    // Whatever the folder was, the next panel starts where nothing can hang.
    QCOMPARE(settings.value(QStringLiteral("FileDialog/lastVisited")).toUrl(), QUrl::fromLocalFile(QDir::rootPath()));
  }

  void receiveIntoAFolderThatStopsAnsweringStartsNoBatch() {
    TransferContext context = Context();
    QStringList texts;
    CTransmitDlg dialog(kTransmitModeReceive, context, *memory_, {}, *icons_);
    dialog.SetTextShower([&](const QString& text) { texts << text; });
    dialog.SetComputerFolder(computer_);
    QCOMPARE(dialog.ComputerFolder(), computer_);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    switch_->hung = true;
    dialog.ReceiveAction();

    QCOMPARE(texts, QStringList{QString::fromStdString(computer_) +
                                "\nThe path does not exist.\nMake sure that the correct path is given."});
    QCOMPARE(dialog.BatchesRun(), 0);
    QVERIFY(scripted_->MessageNumbers().empty());
  }

  void aReceivesLookUpsThatDoNotAnswerCountTheNamesAsTaken() {
    // The destination answers, the names in it do not: the plan finds them taken, and all of
    // them were asked at once.
    TransferContext context = Context();
    context.computer.isFolder = [](const std::string& path) { return std::filesystem::is_directory(path); };
    CTransmitDlg dialog(kTransmitModeReceive, context, *memory_, {}, *icons_);
    dialog.SetComputerFolder(computer_);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.SelectAll();
    switch_->hung = true;
    dialog.ReceiveAction();

    QCOMPARE(scripted_->MessageNumbers(), std::vector<int>{kMessageNameUsed});
    // Both names at once, with one deadline.
    QCOMPARE(share_->hung.load(), 2);
    QVERIFY(!std::filesystem::exists(folder_->Path() / "computer/SONG.MID"));
  }

  void transmitFromAFolderThatStopsAnsweringFindsNoFile() {
    TransferContext context = Context();
    CTransmitDlg dialog(kTransmitModeTransmit, context, *memory_, {}, *icons_);
    dialog.SetComputerFolder(computer_);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.FileNameField()->setText(QStringLiteral("SEND.MID"));
    switch_->hung = true;
    dialog.TransmitAction();

    QCOMPARE(scripted_->MessageNumbers(), std::vector<int>{kMessageCannotFind});
    QCOMPARE(dialog.BatchesRun(), 0);
    QVERIFY(!std::filesystem::exists(folder_->Path() / "card/SEND.MID"));
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::TransmitDialogHungShareTest)
#include "TransmitDialogHungShareTest.moc"

// The Receive dialog with its computer folder on a share that has stopped answering, over the
// stand-in's session in process: Receive answers at once that the path cannot be found and
// starts no batch. The share's look-up blocks until the test ends; its deadline passes on a
// fake clock, so nothing waits for real time.

#include <QtTest>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "emulator/HostCardFolder.h"
#include "protocol/Connection.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/FakeDeadlineClock.h"
#include "tests/support/StandInPort.h"
#include "tests/support/TemporaryFolder.h"
#include "transfer/gui/TransmitDialog.h"
#include "widgets/FileIconList.h"

namespace vantrel::gui {

namespace {

struct HungShare {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
};

}  // namespace

class TransmitDialogHungShareTest : public QObject {
  Q_OBJECT

 private slots:
  void receiveIntoAFolderThatDoesNotAnswerStartsNoBatch() {
    SetLanguage(kLanguageEnglish);
    testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder.Path() / "card");
    std::filesystem::create_directories(folder.Path() / "computer");
    std::ofstream(folder.Path() / "card/SONG.MID") << "MThd";
    std::string error;
    auto card = emulator::HostCardFolder::Open({(folder.Path() / "card").string(), 1'000'000, false}, error);
    QVERIFY(card != nullptr);
    FakeClock clock;
    testing::StandInPort port(clock, *card);
    TransactionEngine engine(port, clock);
    ScriptedUserInterface scripted;
    UserInterface ui = scripted.Interface();
    QVERIFY(OpenConnection(engine, ui));

    auto share = std::make_shared<HungShare>();
    testing::FakeDeadlineClock deadlines;
    std::string currentFolder;
    TransferContext context{engine, ui, currentFolder};
    context.computer.clock = &deadlines;
    context.computer.isFolder = [share](const std::string&) {
      testing::FakeDeadlineClock::DeadlinePassesForThisCall();
      share->released.wait();
      return true;
    };
    CFileIconList icons;
    icons.Create();
    QStringList texts;
    {
      CTransmitDlg dialog(kTransmitModeReceive, context, {}, icons);
      dialog.SetTextShower([&](const QString& text) { texts << text; });
      const std::string computer = (folder.Path() / "computer").string();
      dialog.SetComputerFolder(computer);
      dialog.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      dialog.ReceiveAction();

      QCOMPARE(texts, QStringList{QString::fromStdString(computer) +
                                  "\nThe path does not exist.\nMake sure that the correct path is given."});
      QCOMPARE(dialog.BatchesRun(), 0);
      QVERIFY(scripted.MessageNumbers().empty());
    }
    share->release.set_value();
    CloseConnection(engine);
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::TransmitDialogHungShareTest)
#include "TransmitDialogHungShareTest.moc"

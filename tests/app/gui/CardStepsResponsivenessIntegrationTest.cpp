// How long the window thread goes without answering while each card step runs, against the
// stand-in instrument as a separate process on a virtual MIDI device, paced at 31250 baud as a
// real cable, with a root folder of many files and a card that takes its time over every change.
// The program's own wait window handles the events meanwhile. The figures are printed, one line
// per operation; nothing is asserted about them (a loaded machine would make them lie), only that
// every step did its work.

#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control/gui/ControlDialog.h"
#include "protocol/Connection.h"
#include "protocol/PortBinding.h"
#include "protocol/gui/WaitDialog.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "transfer/gui/CardPane.h"
#include "transfer/gui/TransmitDialog.h"
#include "widgets/FileIconList.h"
#include "widgets/NameEdit.h"

namespace vantrel::gui {
namespace {

namespace fs = std::filesystem;

constexpr int kRootFiles = 300;
constexpr int kFolderFiles = 60;
// The stand-in answers a change this late, and the probe too: long enough for the wait window.
constexpr const char* kChangeDelay = "1500";

// F0.MID, F1.MID, ...; built by appending, which GCC 12 at -O3 does not mistake for an
// overlapping copy as it does the chain of string additions.
std::string NumberedName(char letter, int number) {
  std::string name(1, letter);
  name += std::to_string(number);
  name += ".MID";
  return name;
}

// The longest gap between the runs of a 5 ms timer on the window thread since Start.
// Also notes whether the wait window was up meanwhile.
class GapMeter {
 public:
  explicit GapMeter(const QWidget& wait) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, &wait] {
      longest_ = std::max(longest_, clock_.restart());
      waitShown_ = waitShown_ || wait.isVisible();
    });
    timer_.start();
  }
  void Start() {
    QCoreApplication::processEvents();
    longest_ = 0;
    waitShown_ = false;
    clock_.start();
    took_.start();
  }
  void Report(const char* operation) {
    longest_ = std::max(longest_, clock_.elapsed());
    figures << QStringLiteral("%1: step %2 ms, longest stretch without an answer %3 ms%4")
                   .arg(QLatin1String(operation))
                   .arg(took_.elapsed())
                   .arg(longest_)
                   .arg(waitShown_ ? QStringLiteral(", wait window shown") : QString());
    qInfo("%s", qPrintable(figures.back()));
  }
  QStringList figures;

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  QElapsedTimer took_;
  qint64 longest_ = 0;
  bool waitShown_ = false;
};

}  // namespace

class CardStepsResponsivenessIntegrationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    SetLanguage(kLanguageEnglish);
    if (!testing::StandInProcess::Available()) QSKIP("the stand-in instrument or the port library is not built");
  }

  void everyCardStepLeavesTheWindowThreadAnswering() {
    testing::TemporaryFolder folder;
    const fs::path card = folder.Path() / "card";
    // SONGS is listed when Control opens, for its "+"; OLD only when it is opened.
    const fs::path old = card / "SONGS" / "OLD";
    fs::create_directories(old);
    fs::create_directories(folder.Path() / "devices");
    for (int i = 0; i < kRootFiles; ++i) testing::WriteFile(card / NumberedName('F', i), {0x42});
    for (int i = 0; i < kFolderFiles; ++i) testing::WriteFile(old / NumberedName('S', i), {0x42});

    const std::string delay = std::string(",ms=") + kChangeDelay;
    testing::StandInProcess instrument;
    QVERIFY(instrument.Spawn(folder.Path() / "devices", card, "Vantrel Steps", {"--baud", "31250",
        "--fault", "delay:on=ProbeRequest,ms=800,n=all",
        "--fault", "delay:on=CreateFolderRequest" + delay + ",n=all",
        "--fault", "delay:on=RenameRequest" + delay + ",n=all",
        "--fault", "delay:on=DeleteFileRequest" + delay + ",n=all"}, folder.Path() / "instrument.out"));
    QVERIFY(testing::WaitForText(folder.Path() / "instrument.out", "serving", 10000));
    CPortBinding library;
    QVERIFY(library.Bind());
    testing::SelectLastDevice(library);
    SystemClock clock;
    TransactionEngine engine(library, clock);

    ScriptedUserInterface scripted;
    CWaitDlg wait;
    UserInterface face = scripted.Interface();
    UserInterface ui{face.messages, wait, face.progress, face.busy};
    DialogMemory memory;
    GapMeter meter(wait);

    meter.Start();
    QVERIFY(OpenConnectionOffThread(engine, ui));
    meter.Report("connect");
    {
      meter.Start();
      CControlDlg control(engine, ui, memory, 560, 320, 176);
      meter.Report("open Control (lists the root)");
      // Modal, as the program shows it: the wait window then takes the input over it.
      control.setWindowModality(Qt::ApplicationModal);
      control.show();
      QCOMPARE(control.List()->count(), kRootFiles + 1);

      meter.Start();
      control.OpenFolder(control.Operations().FindNodeByPath("0:\\SONGS\\OLD"));
      meter.Report("open a folder");
      QCOMPARE(control.List()->count(), kFolderFiles);

      meter.Start();
      control.Refresh();
      meter.Report("refresh");

      meter.Start();
      control.Editor().NewFolderCommand();
      QTest::keyClick(control.Editor().NameEdit(), Qt::Key_Return);
      QTRY_VERIFY(!control.Editor().Editing());
      meter.Report("new folder");
      QVERIFY(fs::is_directory(old / "DIR"));

      const QList<QListWidgetItem*> found = control.List()->findItems("S0.MID", Qt::MatchExactly);
      QVERIFY(!found.isEmpty());
      meter.Start();
      control.List()->setCurrentItem(found.front());
      control.Editor().BeginListEdit(found.front());
      control.Editor().NameEdit()->selectAll();
      QTest::keyClicks(control.Editor().NameEdit(), "RENAMED.MID");
      QTest::keyClick(control.Editor().NameEdit(), Qt::Key_Return);
      QTRY_VERIFY(!control.Editor().Editing());
      meter.Report("rename");
      QVERIFY(fs::exists(old / "RENAMED.MID"));

      meter.Start();
      control.Editor().DeleteOne(control.Operations().FindNodeByPath("0:\\SONGS\\OLD\\RENAMED.MID"));
      meter.Report("delete");
      QVERIFY(!fs::exists(old / "RENAMED.MID"));
    }
    {
      CFileIconList icons;
      icons.Create();
      std::string currentFolder;
      TransferContext context{engine, ui, currentFolder};
      memory.cardFolder.clear();
      meter.Start();
      CTransmitDlg dialog(kTransmitModeReceive, context, memory, {}, icons);
      meter.Report("open Receive (lists the root)");
      QCOMPARE(dialog.CardPane()->List()->topLevelItemCount(), kRootFiles + 1);
    }
    {
      CFileIconList icons;
      icons.Create();
      std::string currentFolder;
      TransferContext context{engine, ui, currentFolder};
      memory.cardFolder = "0:\\SONGS\\OLD";
      meter.Start();
      CTransmitDlg dialog(kTransmitModeTransmit, context, memory, {}, icons);
      meter.Report("open Transmit at the last folder (opens a path: the root, SONGS, OLD)");
      // OLD's files, less the one deleted, and the new folder.
      QCOMPARE(dialog.CardPane()->List()->topLevelItemCount(), kFolderFiles);
    }
    CloseConnection(engine);
    QCOMPARE(scripted.MessageNumbers(), std::vector<int>{kMessageConfirmDelete});
    instrument.Stop();
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::CardStepsResponsivenessIntegrationTest)
#include "CardStepsResponsivenessIntegrationTest.moc"

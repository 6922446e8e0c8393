// How long the window thread goes without answering while the SMF Convert dialog opens on a
// working folder whose share has stopped answering, in real time (the folder's look-up waits
// out its whole answer time), and while My Computer asks the sizes of eight volumes, one of
// them on the share. A timer of the window
// thread ticks every millisecond; the longest stretch between two of its ticks is printed, for
// the window thread's clock and, to compare, for a plain wait on the computer's clock. The
// figures are printed, not checked; the test checks what the dialog shows.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "smf/gui/SmfConvertDialog.h"
#include "widgets/DialogFont.h"
#include "widgets/FileIconList.h"
#include "widgets/WindowDeadlineClock.h"

namespace vantrel::gui {

namespace {

// The share: its calls block until the test ends, long after their deadlines.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
};

bool OnShare(const std::string& path) { return path == "/net" || path.rfind("/net/", 0) == 0; }

// The longest stretch, in milliseconds, between two ticks of a timer of the window thread
// (and from the start to the first, and from the last to the end) while `work` runs.
template <typename Work>
double LongestSilence(Work work) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  qint64 longest = 0;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  timer.start();
  last = clock.nsecsElapsed();
  work();
  longest = std::max(longest, clock.nsecsElapsed() - last);
  return static_cast<double>(longest) / 1e6;
}

}  // namespace

class HungShareResponsivenessIntegrationTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<CFileIconList> icons_;

 private slots:
  void initTestCase() {
    SetLanguage(kLanguageEnglish);
    MakeDialogFont();
    icons_ = std::make_unique<CFileIconList>();
    icons_->Create();
  }

  void theWindowAnswersWhileTheDialogOpensOnAHungShare_data() {
    QTest::addColumn<bool>("windowClock");
    QTest::newRow("window thread's clock") << true;
    QTest::newRow("plain wait") << false;
  }
  void theWindowAnswersWhileTheDialogOpensOnAHungShare() {
    QFETCH(bool, windowClock);
    QTemporaryDir desktop;
    QVERIFY(desktop.isValid());
    ScriptedUserInterface scripted;
    auto gate = std::make_shared<Gate>();

    SmfConvertEnvironment env;
    env.messages = &scripted;
    env.progress = &scripted.Interface().progress;
    env.desktopPath = desktop.path().toStdString();
    env.askRetry = [](const QString&) { return false; };
    env.places.clock = windowClock ? static_cast<DeadlineClock*>(&CWindowDeadlineClock::Shared())
                                   : &SystemDeadlineClock();
    env.places.mountTable = [] {
      return std::string("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                         "2 1 0:40 / /net rw - cifs //host/share rw\n"
                         "3 1 8:2 / /home rw - ext4 /dev/sda2 rw\n");
    };
    env.places.isRemovableDevice = [](unsigned, unsigned) { return false; };
    env.places.volumeSpace = [gate](const std::string& mountPoint) -> std::optional<VolumeSpace> {
      if (OnShare(mountPoint)) gate->opened.wait();
      return VolumeSpace{2048ull * 1024 * 1024, 1024ull * 1024 * 1024};
    };
    env.places.isFolder = [gate](const std::string& path) {
      if (OnShare(path)) gate->opened.wait();
      return true;
    };

    std::unique_ptr<CSmfConvertDlg> dialog;
    QElapsedTimer opening;
    opening.start();
    const double silence = LongestSilence([&] {
      dialog = std::make_unique<CSmfConvertDlg>("/net/share/songs", std::move(env));
    });
    const double took = static_cast<double>(opening.nsecsElapsed()) / 1e6;
    std::printf("SMF Convert opening on a hung share (%s): took %.0f ms, longest stretch without an answer "
                "from the window thread %.1f ms\n",
                windowClock ? "window thread's clock" : "plain wait", took, silence);
    std::fflush(stdout);

    QCOMPARE(dialog->Level(), FolderLevel::MyComputer);
    QCOMPARE(dialog->Items().size(), std::size_t{3});
    QVERIFY(dialog->Items()[2].column2.empty());
    QVERIFY(!dialog->Items()[1].column2.empty());
    dialog.reset();
    gate->open.set_value();
  }

  void theWindowAnswersWhileMyComputerAsksAHungVolume_data() {
    QTest::addColumn<bool>("windowClock");
    QTest::newRow("window thread's clock") << true;
    QTest::newRow("plain wait") << false;
  }
  void theWindowAnswersWhileMyComputerAsksAHungVolume() {
    // Eight volumes, the share among them: all are asked at once, with one deadline.
    QFETCH(bool, windowClock);
    auto gate = std::make_shared<Gate>();
    ComputerPlaces places;
    places.clock = windowClock ? static_cast<DeadlineClock*>(&CWindowDeadlineClock::Shared()) : &SystemDeadlineClock();
    places.mountTable = [] {
      std::string table = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:40 / /net rw - cifs //host/share rw\n";
      for (int i = 0; i < 6; ++i) {
        table += std::to_string(3 + i) + " 1 8:" + std::to_string(2 + i) + " / /data" + std::to_string(i) +
                 " rw - ext4 /dev/sdb rw\n";
      }
      return table;
    };
    places.isRemovableDevice = [](unsigned, unsigned) { return false; };
    places.volumeSpace = [gate](const std::string& mountPoint) -> std::optional<VolumeSpace> {
      if (OnShare(mountPoint)) gate->opened.wait();
      return VolumeSpace{2048ull * 1024 * 1024, 1024ull * 1024 * 1024};
    };

    std::vector<CFolderItem> items;
    QElapsedTimer listing;
    listing.start();
    const double silence =
        LongestSilence([&] { items = ListComputerFolder(FolderLevel::MyComputer, {}, true, places); });
    const double took = static_cast<double>(listing.nsecsElapsed()) / 1e6;
    std::printf("My Computer with 1 hung volume among 8 (%s): took %.0f ms, longest stretch without an answer "
                "from the window thread %.1f ms\n",
                windowClock ? "window thread's clock" : "plain wait", took, silence);
    std::fflush(stdout);

    QCOMPARE(items.size(), std::size_t{8});
    for (const CFolderItem& item : items) QCOMPARE(item.column2.empty(), item.name == "/net");
    gate->open.set_value();
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::HungShareResponsivenessIntegrationTest)
#include "HungShareResponsivenessIntegrationTest.moc"

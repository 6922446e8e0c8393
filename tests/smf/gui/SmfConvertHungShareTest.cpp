// The SMF Convert dialog with its working folder on a network share that has stopped answering:
// it opens all the same, on My Computer with the share shown as not ready, and asks Retry or
// Cancel when the share is opened, as for a drive without a medium. While a call into the share
// hangs, the window thread goes on with its events. The share's calls block until the test
// ends; their deadlines pass on a fake clock, so nothing waits for real time.

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <thread>
#include <vector>
#include <memory>
#include <string>

#include "shell/Language.h"
#include "shell/MessageNumbers.h"
#include "shell/ScriptedUserInterface.h"
#include "smf/ConversionRun.h"
#include "smf/gui/SmfConvertDialog.h"
#include "tests/support/FakeDeadlineClock.h"
#include "tests/support/HungShare.h"
#include "widgets/DialogFont.h"
#include "widgets/FileIconList.h"
#include "widgets/WindowDeadlineClock.h"

namespace vantrel::gui {

namespace {

using testing::HungShare;

bool OnShare(const std::string& path) { return HungShare::OnShare(path); }

}  // namespace

class SmfConvertHungShareTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<CFileIconList> icons_;
  std::unique_ptr<QTemporaryDir> desktop_;
  std::unique_ptr<ScriptedUserInterface> scripted_;
  std::shared_ptr<HungShare> share_;
  testing::FakeDeadlineClock time_;
  // The program's clock for the window thread, on fake time.
  CWindowDeadlineClock clock_{time_};
  std::unique_ptr<testing::WindowHeartbeat> heartbeat_;
  QStringList asked_;

  SmfConvertEnvironment Environment() {
    SmfConvertEnvironment env;
    env.messages = scripted_.get();
    env.progress = &scripted_->Interface().progress;
    env.desktopPath = desktop_->path().toStdString();
    env.askRetry = [this](const QString& text) {
      asked_ << text;
      return false;
    };
    env.places.clock = &clock_;
    env.places.mountTable = [] {
      return std::string("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                         "2 1 0:40 / /net rw - cifs //host/share rw\n"
                         "3 1 8:2 / /srv rw - ext4 /dev/sda2 rw\n");
    };
    env.places.isRemovableDevice = [](unsigned, unsigned) { return false; };
    env.places.volumeSpace = [share = share_](const std::string& mountPoint) -> std::optional<VolumeSpace> {
      if (OnShare(mountPoint)) share->Hang();
      return VolumeSpace{2048ull * 1024 * 1024, 1024ull * 1024 * 1024};
    };
    env.places.isFolder = [share = share_](const std::string& path) {
      if (OnShare(path)) share->Hang();
      return true;
    };
    env.places.readFolder = [share = share_](const std::string& path, bool allFiles) {
      if (OnShare(path)) share->Hang();
      return ReadComputerFolder(path, allFiles);
    };
    return env;
  }

 private slots:
  void initTestCase() {
    SetLanguage(kLanguageEnglish);
    MakeDialogFont();
    icons_ = std::make_unique<CFileIconList>();
    icons_->Create();
  }
  void init() {
    desktop_ = std::make_unique<QTemporaryDir>();
    QVERIFY(desktop_->isValid());
    scripted_ = std::make_unique<ScriptedUserInterface>();
    share_ = std::make_shared<HungShare>();
    heartbeat_ = std::make_unique<testing::WindowHeartbeat>(share_);
    asked_.clear();
  }
  void cleanup() {
    // Every call into the share hung while the window thread went on with its events.
    QCOMPARE(share_->unheard.load(), 0);
    heartbeat_.reset();
    share_->Release();
  }

  void aWorkingFolderOnAHungShareOpensMyComputerWithTheShareNotReady() {
    CSmfConvertDlg dialog("/net/share/songs", Environment());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.Level(), FolderLevel::MyComputer);
    // The first place climbs up without asking, and the share, whose folder did not answer, is
    // not asked its size again: one wait, not two.
    QVERIFY(asked_.isEmpty());
    QCOMPARE(share_->hung.load(), 1);
    QCOMPARE(dialog.Items().size(), std::size_t{3});
    const CFolderItem& root = dialog.Items()[0];
    const CFolderItem net = dialog.Items()[1];
    QCOMPARE(QString::fromStdString(root.name), QStringLiteral("/"));
    QCOMPARE(QString::fromStdString(root.column2), QStringLiteral("2048MB"));
    QCOMPARE(QString::fromStdString(net.name), QStringLiteral("/net"));
    QVERIFY(net.column2.empty());
    QVERIFY(net.column3.empty());

    // My Computer chosen anew asks every volume again, all at once: the share is still not
    // ready, the others are shown with their sizes.
    dialog.NavigateTo(FolderLevel::MyComputer, {});
    QCOMPARE(share_->hung.load(), 2);
    QCOMPARE(dialog.Items().size(), std::size_t{3});
    QVERIFY(dialog.Items()[1].column2.empty());
    QCOMPARE(QString::fromStdString(dialog.Items()[0].column3), QStringLiteral("1024MB"));
    QCOMPARE(QString::fromStdString(dialog.Items()[2].name), QStringLiteral("/srv"));
    QCOMPARE(QString::fromStdString(dialog.Items()[2].column2), QStringLiteral("2048MB"));

    // Opening the share asks, as for a drive that is not ready; Cancel stays on My Computer.
    dialog.OpenEntry(net);
    QCOMPARE(asked_, QStringList{"/net is not accessible.\nThe device is not ready."});
    QCOMPARE(dialog.Level(), FolderLevel::MyComputer);

    // A folder on the share, asked for later: the same question once; Cancel goes to My
    // Computer at once, as the share's other folders would not answer either.
    asked_.clear();
    const int hungBefore = share_->hung;
    dialog.NavigateTo(FolderLevel::Folder, "/net/share/songs/old");
    QCOMPARE(asked_, QStringList{"/net/share/songs/old is not accessible.\nThe device is not ready."});
    QCOMPARE(dialog.Level(), FolderLevel::MyComputer);
    // The folder alone: not one wait for each folder above it, nor for the share's size.
    QCOMPARE(share_->hung - hungBefore, 1);

    // The rest of the computer is still there.
    dialog.NavigateTo(FolderLevel::Folder, desktop_->path().toStdString());
    QCOMPARE(dialog.Level(), FolderLevel::Folder);
    QVERIFY(share_->hung > 0);
  }

  void aFileWhoseReadingHangsKeepsTheWindowGoing() {
    // The file to convert is a pipe: opening it to read waits until someone opens it to write,
    // as a file on a share that has stopped answering. A timer of the window thread can open it
    // to write only while the read waits for it; then the read goes on and finds no regular file.
    const QByteArray pipe = QDir(desktop_->path()).filePath(QStringLiteral("song.mid")).toLocal8Bit();
    QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    int writer = -1;
    QTimer timer;
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, this, [&] {
      writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) timer.stop();
    });
    timer.start();
    // Should the read hold the window thread, the timer never runs: the test then frees it after
    // a while and fails.
    std::promise<void> done;
    std::thread watchdog([&pipe, finished = done.get_future()] {
      if (finished.wait_for(HungShare::kGiveUp) == std::future_status::ready) return;
      const int late = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
      if (late >= 0) ::close(late);
    });

    std::string folder;
    const SmfError result = RunConversion(pipe.toStdString(), *scripted_, scripted_->Interface().progress, folder,
                                          kConversionTick, &clock_);
    done.set_value();
    watchdog.join();
    timer.stop();
    QVERIFY2(writer >= 0, "the window thread handled no event while the file was read");
    ::close(writer);
    QCOMPARE(result, kSmfCannotOpen);
    QCOMPARE(scripted_->MessageNumbers(), std::vector<int>{kMessageCannotOpen});
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::SmfConvertHungShareTest)
#include "SmfConvertHungShareTest.moc"

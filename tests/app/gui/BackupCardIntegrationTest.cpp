// Back Up Card against the stand-in instrument over its virtual MIDI device: the menu command
// asks for a folder, connects as Receive does, receives the whole card folder by folder, and
// ends with one summary. (Names the computer cannot take are tested in
// tests/transfer/gui/BackupRunIntegrationTest.cpp, where the card can list any name.)

#include <QAction>
#include <QCoreApplication>
#include <QStringList>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "app/Menus.h"
#include "app/gui/MainFrame.h"
#include "app/gui/VantrelApp.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/app/gui/TestProgram.h"
#include "tests/support/FakeDeadlineClock.h"
#include "tests/support/HungShare.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "widgets/WindowDeadlineClock.h"

namespace vantrel::gui {
namespace {

namespace fs = std::filesystem;

std::string Bytes(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed)) & 0xFF);
  return bytes;
}

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every file below `root` by its relative path, with its bytes; folders as "<path>/".
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    if (entry.is_directory()) {
      tree[relative + "/"] = {};
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      tree[relative] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

}  // namespace

class BackupCardIntegrationTest : public QObject {
  Q_OBJECT

  // The program with its own library bound to a stand-in serving `card`; the folder question
  // answered with `destination`, the summary collected in `texts`.
  struct Program : testing::ScriptedProgram {
    Program(const fs::path& config, const fs::path& card, const fs::path& destination, int language)
        : ScriptedProgram(config / "Vantrel.ini", config / "Vantrel.conf", QStringLiteral("VantrelBackupTest"),
                          language) {
      fs::create_directories(config / "devices");
      started = process.Spawn(config / "devices", card, "Vantrel Backup Test", {}, config / "instrument.out") &&
                testing::WaitForText(config / "instrument.out", "serving", 10000);
      env.chooseFolder = [this, destination](QWidget*, const QString& title, const QString& start) {
        asked << title << start;
        return QString::fromStdString(destination.string());
      };
    }
    ~Program() { process.Stop(); }

    testing::StandInProcess process;
    bool started = false;
    QStringList asked;
  };

  // A card of two folders and a file at its root.
  static void MakeCard(const fs::path& card) {
    Write(card / "ROOT.TXT", Bytes(40, 1));
    Write(card / "SONGS/A.MID", Bytes(700, 2));
    Write(card / "SONGS/B.MID", Bytes(1, 3));
    Write(card / "STYLES/C.STY", Bytes(2500, 4));
    fs::create_directories(card / "STYLES/EMPTY");
  }

 private slots:
  void initTestCase() {
    if (!testing::StandInProcess::Available()) QSKIP("the stand-in instrument or the port library is not built");
  }

  void theWholeCardArrivesByteForByte_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("title");
    QTest::newRow("English") << kLanguageEnglish
                             << QStringLiteral("The card has been backed up to \"%1\" (4 folders, 4 files).")
                             << QStringLiteral("Back Up Card");
    QTest::newRow("Japanese") << kLanguageJapanese
                              << QStringLiteral("カードを\"%1\"にバックアップしました（フォルダ4個、ファイル4個）。")
                              << QStringLiteral("カードをバックアップ");
  }

  void theWholeCardArrivesByteForByte() {
    QFETCH(int, language);
    QFETCH(QString, summary);
    QFETCH(QString, title);
    testing::TemporaryFolder folder;
    const fs::path card = folder / "card";
    const fs::path destination = folder / "backup";
    MakeCard(card);
    fs::create_directories(destination);
    Program program(folder / "config", card, destination, language);
    QVERIFY2(program.started, "the stand-in instrument did not start");
    CVantrelApp app(program.env);
    QCOMPARE(app.InitInstance(), CVantrelApp::StartResult::kRunning);
    testing::SelectLastDevice(*app.Library());
    app.Settings().currentFolder = folder.Path().string();

    app.MainFrame()->Action(kCommandBackUpCard)->trigger();

    QCOMPARE(program.asked, (QStringList{title, QString::fromStdString(folder.Path().string())}));
    QCOMPARE(Tree(destination), Tree(card));
    QCOMPARE(program.texts, QStringList{summary.arg(QString::fromStdString(destination.string()))});
    // Each folder's batch ended without a message of its own; the progress window is gone.
    QCOMPARE(program.ui.MessageNumbers(), std::vector<int>{});
    QCOMPARE(program.ui.ProgressMode(), int(kProgressReceive));
    QVERIFY(!program.ui.ProgressOpen());
    QCOMPARE(app.Settings().currentFolder, destination.string());
    app.ExitInstance();
  }

  // A working folder on a share that has stopped answering is not where the folder question
  // starts: the panel would look at it on the window thread. The look-up waits with the window
  // thread going on with its events; its deadline passes on a fake clock.
  void aWorkingFolderThatDoesNotAnswerIsNotWhereTheQuestionStarts() {
    testing::TemporaryFolder folder;
    const fs::path card = folder / "card";
    MakeCard(card);
    Program program(folder / "config", card, folder / "backup", kLanguageEnglish);
    QVERIFY2(program.started, "the stand-in instrument did not start");
    auto share = std::make_shared<testing::HungShare>();
    testing::FakeDeadlineClock time;
    CWindowDeadlineClock clock(time);
    program.env.places.clock = &clock;
    program.env.places.isFolder = [share](const std::string& path) {
      if (testing::HungShare::OnShare(path)) share->Hang();
      return true;
    };
    // Cancel: nothing else happens.
    program.env.chooseFolder = [&program](QWidget*, const QString& title, const QString& start) {
      program.asked << title << start;
      return QString();
    };
    CVantrelApp app(program.env);
    QCOMPARE(app.InitInstance(), CVantrelApp::StartResult::kRunning);
    app.Settings().currentFolder = "/net/share/backups";
    {
      testing::WindowHeartbeat heartbeat(share);
      app.MainFrame()->Action(kCommandBackUpCard)->trigger();
    }

    QCOMPARE(program.asked, (QStringList{QStringLiteral("Back Up Card"), QString()}));
    QCOMPARE(share->hung.load(), 1);
    QCOMPARE(share->unheard.load(), 0);
    app.ExitInstance();
    share->Release();
  }

  // Cancel in the progress window: the walk stops, the summary says so, and every file that is
  // on the computer is whole.
  void cancelKeepsWhatIsDoneAndNothingPartial() {
    testing::TemporaryFolder folder;
    const fs::path card = folder / "card";
    const fs::path destination = folder / "backup";
    MakeCard(card);
    fs::create_directories(destination);
    Program program(folder / "config", card, destination, kLanguageEnglish);
    QVERIFY2(program.started, "the stand-in instrument did not start");
    program.ui.CancelAtQuery(1);
    CVantrelApp app(program.env);
    QCOMPARE(app.InitInstance(), CVantrelApp::StartResult::kRunning);
    testing::SelectLastDevice(*app.Library());

    app.MainFrame()->Action(kCommandBackUpCard)->trigger();

    QCOMPARE(program.texts.size(), 1);
    QVERIFY2(program.texts.front().startsWith(QStringLiteral("The backup has been canceled.")),
             qPrintable(program.texts.front()));
    const std::map<std::string, std::string> whole = Tree(card);
    const std::map<std::string, std::string> received = Tree(destination);
    QVERIFY(received.size() < whole.size());
    for (const auto& [path, bytes] : received) {
      QVERIFY2(whole.contains(path), path.c_str());
      QVERIFY2(whole.at(path) == bytes, path.c_str());
    }
    QCOMPARE(program.ui.MessageNumbers(), std::vector<int>{});
    app.ExitInstance();
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::BackupCardIntegrationTest)
#include "BackupCardIntegrationTest.moc"

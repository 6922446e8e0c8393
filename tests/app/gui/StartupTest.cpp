// Start-up and the end of the program, offscreen, with a port library and message boxes of the
// test's own and a private settings folder: what is read and written when, a second copy, a
// missing library, MIDI Port Setup, and the splash, About and Manual pieces.

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QLocalServer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <memory>
#include <vector>

#include "app/MainWindow.h"
#include "app/Menus.h"
#include "app/gui/AboutDialog.h"
#include "app/gui/MainFrame.h"
#include "app/gui/Manual.h"
#include "app/gui/SingleInstance.h"
#include "app/gui/SkinButton.h"
#include "app/gui/SplashDialog.h"
#include "app/gui/VantrelApp.h"
#include "app/gui/VantrelView.h"
#include "shell/Language.h"
#include "shell/PictureNumbers.h"
#include "shell/ScriptedUserInterface.h"
#include "shell/StringNumbers.h"
#include "shell/Settings.h"
#include "smf/gui/SmfConvertDialog.h"
#include "tests/app/gui/TestProgram.h"
#include "tests/support/NullPortLibrary.h"
#include "tests/support/Screenshot.h"
#include "widgets/BitmapDrawing.h"
#include "widgets/DialogFont.h"
#include "widgets/Pictures.h"

namespace vantrel::gui {
namespace {

// The port library as the application sees it, recording what it is told.
class RecordingPort final : public testing::NullPortLibrary {
 public:
  // Logs the call and returns the previous id; with in at 0, SetDeviceId(input, 3) logs "set in
  // 3", returns 0 and leaves in at 3.
  std::uint32_t SetDeviceId(std::int32_t kind, std::uint32_t id) override {
    calls.push_back(QStringLiteral("set %1 %2").arg(kind == PORTLINK_KIND_INPUT ? "in" : "out").arg(id));
    return std::exchange(kind == PORTLINK_KIND_INPUT ? in : out, id);
  }
  // Any kind other than the input kind is treated as output.
  std::uint32_t GetDeviceId(std::int32_t kind) override { return kind == PORTLINK_KIND_INPUT ? in : out; }
  // Null labels are logged as "-". The ids in chosenIn and chosenOut are then installed as though
  // the user had picked them, and the call always succeeds.
  bool SelectDevice(const char* title, const char* inputLabel, const char* outputLabel) override {
    calls.push_back(QStringLiteral("select \"%1\" %2 %3")
                        .arg(QString::fromUtf8(title))
                        .arg(inputLabel == nullptr ? "-" : inputLabel)
                        .arg(outputLabel == nullptr ? "-" : outputLabel));
    in = chosenIn;
    out = chosenOut;
    return true;
  }
  // Only opening input can fail, and only when failOpen is set. Every other call just logs its
  // name and returns true.
  bool OpenInput(MidiInCallback, std::int32_t) override { return Call("open input", !failOpen); }
  bool CloseInput() override { return Call("close input"); }
  bool StartInput() override { return Call("start input"); }
  bool StopInput() override { return Call("stop input"); }
  bool OpenOutput(std::int32_t) override { return Call("open output"); }
  bool CloseOutput() override { return Call("close output"); }
  bool Dump(std::span<const std::uint8_t>) override { return Call("dump"); }

  // The calls in the order they were made, compared by the tests after the application has used
  // the port.
  QStringList calls;
  std::uint32_t in = 0;
  std::uint32_t out = 0;
  // The ids that SelectDevice installs. Tests set them before triggering MIDI Port Setup.
  std::uint32_t chosenIn = 0;
  std::uint32_t chosenOut = 0;
  bool failOpen = false;

 private:
  // Appends the name to the log and returns result, true unless the caller passes a value.
  bool Call(const char* name, bool result = true) {
    calls.push_back(QString::fromLatin1(name));
    return result;
  }
};

// Reads the whole file as bytes. A file that is missing or cannot be read gives an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates or truncates the file. The folder must already exist, which is why tests call mkpath
// first, and a failed write goes unnoticed.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

// Runs each test against a fresh temporary folder and a fresh scripted message box. Start-up, the
// end of the program, the second-copy lock and the dialogs are all checked through the
// application's public actions and settings.
class StartupTest : public QObject {
  Q_OBJECT

 private:
  // A program environment inside `folder`: no splash, the test's boxes and port library.
  AppEnvironment Environment(int language, RecordingPort*& port) {
    // Both the INI file and the settings store sit inside the per-test folder, so no test reads a
    // real user's files.
    AppEnvironment env = testing::ProgramEnvironment(folder_->filePath("Vantrel.ini").toStdString(), StorePath(),
                                                     QStringLiteral("VantrelTest"), language);
    // Boxes go to the scripted interface; init replaces it before each test, so its message list
    // always starts empty.
    env.messages = boxes_.get();
    // Text and URLs are recorded instead of shown or opened.
    env.showText = [this](const QString& text) { texts_ << text; };
    env.openUrl = [this](const QUrl& url) {
      opened_ << url;
      return true;
    };
    // A raw pointer is handed out through port, while ownership moves to a shared_ptr captured by
    // the bind lambda. The recorder therefore outlives each ForwardingPort the application
    // destroys, and tests can still read calls after ExitInstance.
    auto owned = std::make_unique<RecordingPort>();
    port = owned.get();
    env.bindLibrary = [owned = std::shared_ptr<RecordingPort>(std::move(owned))]() mutable {
      // Each bind makes a new forwarder around the same recorder, so calls from every bind collect
      // in one log.
      return std::unique_ptr<PortLibrary>(new ForwardingPort(owned));
    };
    return env;
  }

  // Hands the shared recording port to the application, which owns what it binds.
  class ForwardingPort final : public testing::ForwardingPortLibrary {
   public:
    // The base forwards to the reference. The shared_ptr keeps that reference valid for as long as
    // this forwarder exists.
    explicit ForwardingPort(std::shared_ptr<RecordingPort> port)
        : ForwardingPortLibrary(*port), port_(std::move(port)) {}
    // Logs "released" when the application destroys what it bound, letting tests see when the port
    // library was let go.
    ~ForwardingPort() override { port_->calls.push_back(QStringLiteral("released")); }

   private:
    std::shared_ptr<RecordingPort> port_;
  };

  std::string StorePath() const { return folder_->filePath("Zelmora/Vantrel.conf").toStdString(); }

  // Recreated in init, so each test's files vanish with the previous folder.
  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<ScriptedUserInterface> boxes_;
  QStringList texts_;
  QList<QUrl> opened_;

 private slots:
  // Runs before every test: a new folder, the user settings folder moved into it, and empty
  // records of boxes, text and URLs.
  void init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    // Must happen before any application starts, so that its per-user settings resolve inside the
    // temporary folder.
    qputenv("XDG_CONFIG_HOME", folder_->path().toLocal8Bit());
    boxes_ = std::make_unique<ScriptedUserInterface>();
    texts_.clear();
    opened_.clear();
  }

  // Start-up reads the INI file and the store and applies what they hold. Working values are
  // written only at ExitInstance, and the INI file stays unchanged.
  void startupReadsBothStoresAndTheEndWritesTheWorkingValues() {
    WriteText(folder_->filePath("Vantrel.ini").toStdString(),
              "[Transmit]\nIntervalTime(msec)=20\nIntervalByteCount=-1\nFileTypeCount=1\nFileType1=SMF;*.mid\n");
    QVERIFY(QDir().mkpath(folder_->filePath("Zelmora")));
    WriteText(StorePath(), "[MidiDevice]\nInID=3\nOutID=4\n[Settings]\nCurrentFolder=/songs\nCtrlDlgWidth=600\n");
    RecordingPort* port = nullptr;
    CVantrelApp app(Environment(kLanguageEnglish, port));

    QCOMPARE(app.InitInstance(), CVantrelApp::StartResult::kRunning);

    // The stored ids are applied to the port at start-up, input first, and nothing else is asked
    // of it.
    QCOMPARE(port->calls, (QStringList{"set in 3", "set out 4"}));
    QCOMPARE(app.Engine()->IntervalTime(), 20u);
    // An IntervalByteCount of -1 in the INI file is read back as 256.
    QCOMPARE(app.Engine()->IntervalByteCount(), 256u);
    // The single FileType1 entry "SMF;*.mid" comes back as two strings, split at the semicolon.
    QCOMPARE(app.Settings().fileTypes, (std::vector<std::string>{"SMF", "*.mid"}));
    QCOMPARE(app.Settings().currentFolder, std::string("/songs"));
    QVERIFY(app.MainFrame() != nullptr && app.MainFrame()->isVisible());
    QCOMPARE(app.MainFrame()->windowTitle(), QStringLiteral("Vantrel"));
    QVERIFY(boxes_->Messages().empty());
    // Nothing is written while the program runs.
    const std::string before = ReadText(StorePath());

    // A folder containing a newline checks that the value survives the write and the reload
    // unchanged.
    app.Settings().currentFolder = "/songs/new\nline";
    app.Settings().ctrlDlgTreeWidth = 200;
    QCOMPARE(ReadText(StorePath()), before);
    app.ExitInstance();

    // An empty INI path makes LoadSettings read only the store, so what it returns is what
    // ExitInstance wrote.
    const AppSettings stored = LoadSettings("", StorePath());
    QCOMPARE(stored.currentFolder, std::string("/songs/new\nline"));
    // A value that was never changed, 600, is still written back alongside the changed ones.
    QCOMPARE(stored.ctrlDlgWidth, 600);
    QCOMPARE(stored.ctrlDlgTreeWidth, 200);
    QCOMPARE(stored.inId, 3);
    // Releasing the port library is the last thing done with the port.
    QCOMPARE(port->calls.last(), QStringLiteral("released"));
    // The INI file is only read.
    QVERIFY(ReadText(folder_->filePath("Vantrel.ini").toStdString()).find("IntervalTime(msec)=20") != std::string::npos);
  }

  // The second copy must stop at the lock before it binds the port library or writes settings, and
  // it must still signal the first copy.
  void aSecondCopyShowsItsMessageBringsTheFirstForwardAndWritesNothing() {
    RecordingPort* firstPort = nullptr;
    CVantrelApp first(Environment(kLanguageEnglish, firstPort));
    QCOMPARE(first.InitInstance(), CVantrelApp::StartResult::kRunning);
    // Spies on the signal that a later copy's request raises in the first copy.
    QSignalSpy showRequests(first.Instance(), &SingleInstance::ShowRequested);

    RecordingPort* secondPort = nullptr;
    auto second = std::make_unique<CVantrelApp>(Environment(kLanguageEnglish, secondPort));
    QCOMPARE(second->InitInstance(), CVantrelApp::StartResult::kAlreadyRunning);
    second->ExitInstance();
    // The second copy's recorder logged nothing, not even "released", because its library was
    // never bound.
    QVERIFY(secondPort->calls.isEmpty());  // never bound
    second.reset();

    QCOMPARE(boxes_->MessageNumbers(), std::vector<int>{kStringAlreadyRunning});
    QCOMPARE(QString::fromStdString(MessageText(kStringAlreadyRunning)), QStringLiteral("Already used for another file."));
    // The request arrives through the local socket, so the event loop has to run before the signal
    // can be seen.
    QVERIFY(showRequests.wait(5000));
    // The first copy is still running and has not written, and the second copy wrote nothing, so
    // the store file does not exist.
    QVERIFY(!QFile::exists(QString::fromStdString(StorePath())));
  }

  // A copy that crashed leaves its lock file and its socket behind; the next start runs and
  // answers later copies.
  void whatACrashedCopyLeftIsTakenOver() {
    // The key includes this process's id, so parallel runs of the test use different lock and
    // socket names.
    const QString key = QStringLiteral("VantrelCrashTest-%1").arg(QCoreApplication::applicationPid());
    QProcess gone;
    // Starting a process that exits at once gives a process id with no live owner to put in the
    // lock file.
    gone.start(QStringLiteral("true"));
    QVERIFY(gone.waitForStarted(5000));
    const qint64 gonePid = gone.processId();
    QVERIFY(gone.waitForFinished(5000));
    {
      QFile lock(QDir(QDir::tempPath()).filePath(key + QStringLiteral(".lock")));
      QVERIFY(lock.open(QIODevice::WriteOnly));
      // The lock file holds the process id, a name and the host, each on its own line.
      lock.write(QByteArray::number(gonePid) + "\nVantrel\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    QLocalServer leftOver;
    QVERIFY(leftOver.listen(key));
    const QString socketPath = leftOver.fullServerName();
    // With no socket options set, the listening socket file at socketPath stays in place while
    // this test builds the crash situation.
    leftOver.setSocketOptions(QLocalServer::NoOptions);
    // Closing would remove the socket file; a crash leaves it, so copy the situation by hand.
    QVERIFY(QFile::exists(socketPath));

    SingleInstance next(key);
    // Claim succeeds over the dead owner's lock and the socket that was left behind.
    QVERIFY(next.Claim());
    QSignalSpy shown(&next, &SingleInstance::ShowRequested);
    SingleInstance later(key);
    // The later copy loses the claim, asks the first to show, and the new owner receives the
    // request.
    QVERIFY(!later.Claim());
    QVERIFY(later.AskFirstToShow());
    QVERIFY(shown.wait(5000));
  }

  void aMissingPortLibraryShowsMessage32AndWritesNothing_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("argument");
    QTest::newRow("Japanese") << kLanguageJapanese << QStringLiteral("ﾊﾞﾝﾄﾚﾙ");
    QTest::newRow("English") << kLanguageEnglish << QStringLiteral("Vantrel");
  }
  void aMissingPortLibraryShowsMessage32AndWritesNothing() {
    QFETCH(int, language);
    QFETCH(QString, argument);
    RecordingPort* port = nullptr;
    AppEnvironment env = Environment(language, port);
    // A bind that returns an empty pointer is how this test makes the port library missing.
    env.bindLibrary = [] { return std::unique_ptr<PortLibrary>(); };
    {
      // The block ends the application's life before the next start, which checks that the lock is
      // given up when it is destroyed.
      CVantrelApp app(env);
      QCOMPARE(app.InitInstance(), CVantrelApp::StartResult::kNoLibrary);
      QVERIFY(app.MainFrame() == nullptr);
      app.ExitInstance();
    }
    const auto shown = boxes_->Messages();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].number, 32);
    // value_or("") turns a box shown with no argument into an empty string, so this comparison
    // fails instead of throwing.
    QCOMPARE(QString::fromStdString(shown[0].argument.value_or("")), argument);
    QVERIFY(!QFile::exists(QString::fromStdString(StorePath())));

    // The lock went with the copy that failed: the next start runs.
    RecordingPort* nextPort = nullptr;
    CVantrelApp next(Environment(language, nextPort));
    QCOMPARE(next.InitInstance(), CVantrelApp::StartResult::kRunning);
  }

  // Setup > Verify after Transmit: a check mark that shows the stored setting, turns it over
  // when chosen, and is written with the other working values at the end.
  void verifyAfterTransmitIsACheckItemKeptPerUser_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("checked");
    // With nothing stored the item starts unchecked. The empty string in this row also tells the
    // test not to write a store file.
    QTest::newRow("none stored") << QString() << false;
    QTest::newRow("on") << QStringLiteral("[Settings]\nVerifyAfterTransmit=1\n") << true;
    QTest::newRow("off") << QStringLiteral("[Settings]\nVerifyAfterTransmit=0\n") << false;
  }
  void verifyAfterTransmitIsACheckItemKeptPerUser() {
    QFETCH(QString, stored);
    QFETCH(bool, checked);
    if (!stored.isEmpty()) {
      QVERIFY(QDir().mkpath(folder_->filePath("Zelmora")));
      WriteText(StorePath(), stored.toStdString());
    }
    RecordingPort* port = nullptr;
    CVantrelApp app(Environment(kLanguageEnglish, port));
    QCOMPARE(app.InitInstance(), CVantrelApp::StartResult::kRunning);
    QAction* item = app.MainFrame()->Action(kCommandVerifyAfterTransmit);
    QVERIFY(item != nullptr && item->isCheckable());
    QCOMPARE(item->isChecked(), checked);
    QCOMPARE(app.Settings().verifyAfterTransmit, checked);

    // Each trigger flips both the check mark and the setting. Starting unchecked, three triggers
    // go false, true, false, true, so the result is !checked.
    item->trigger();
    QCOMPARE(item->isChecked(), !checked);
    QCOMPARE(app.Settings().verifyAfterTransmit, !checked);
    item->trigger();
    item->trigger();
    QCOMPARE(app.Settings().verifyAfterTransmit, !checked);
    // Choosing it asks nothing of the instrument.
    QVERIFY(!port->calls.join(' ').contains(QStringLiteral("open")));
    app.ExitInstance();
    // The final state of the setting is read back from the store after ExitInstance.
    QCOMPARE(LoadSettings("", StorePath()).verifyAfterTransmit, !checked);
  }

  void midiPortSetupWritesTheDevicesAtOnce_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("select");
    // Both labels are null, so the logged call ends with "- -"; only the title changes with the
    // language.
    QTest::newRow("Japanese") << kLanguageJapanese << QStringLiteral("select \"MIDIﾎﾟｰﾄの設定\" - -");
    QTest::newRow("English") << kLanguageEnglish << QStringLiteral("select \"MIDI Port Setup\" - -");
  }
  void midiPortSetupWritesTheDevicesAtOnce() {
    QFETCH(int, language);
    QFETCH(QString, select);
    RecordingPort* port = nullptr;
    CVantrelApp app(Environment(language, port));
    QCOMPARE(app.InitInstance(), CVantrelApp::StartResult::kRunning);
    // The ids the port installs when SelectDevice is called.
    port->chosenIn = 2;
    port->chosenOut = 7;

    app.MainFrame()->Action(kCommandMidiPortSetup)->trigger();

    QVERIFY(port->calls.contains(select));
    // Read while the program is still running, so the ids must already have been written when the
    // setup command finished.
    const AppSettings stored = LoadSettings("", StorePath());
    QCOMPARE(stored.inId, 2);
    QCOMPARE(stored.outId, 7);
  }

  // A failed connection stops a command that talks to the instrument before any window opens.
  void placeholderCommandsConnectAroundTheirNote() {
    RecordingPort* port = nullptr;
    AppEnvironment env = Environment(kLanguageEnglish, port);
    ScriptedUserInterface ui;
    // The interface is declared before app, so it is destroyed after it, and env.ui stays valid
    // for the application's whole life.
    UserInterface interface = ui.Interface();
    env.ui = &interface;
    CVantrelApp app(env);
    QCOMPARE(app.InitInstance(), CVantrelApp::StartResult::kRunning);
    // Set after start-up so that start-up itself is unaffected and only the command's open fails.
    port->failOpen = true;

    // No connection: the connection's message, and no window.
    app.MainFrame()->Action(kCommandReceive)->trigger();
    // Only message 1 is shown, and no note text appears.
    QCOMPARE(ui.MessageNumbers(), std::vector<int>{1});
    QVERIFY(texts_.isEmpty());
    // Exactly one attempt to open input is made, with no retry.
    QCOMPARE(port->calls.count(QStringLiteral("open input")), 1);
  }

  // SMF Convert makes no connection: its dialog opens with the button pressed, starts at the
  // stored folder, and the folder it closes on is stored.
  void smfConvertOpensItsDialogAndKeepsTheFolder() {
    RecordingPort* port = nullptr;
    AppEnvironment env = Environment(kLanguageEnglish, port);
    ScriptedUserInterface ui;
    UserInterface interface = ui.Interface();
    env.ui = &interface;
    // Message boxes also go to ui rather than to the boxes_ interface that Environment installed.
    env.messages = &ui;
    CVantrelApp app(env);
    QCOMPARE(app.InitInstance(), CVantrelApp::StartResult::kRunning);
    const std::string start = folder_->path().toStdString();
    const std::string inner = start + "/songs";
    QVERIFY(QDir().mkpath(QString::fromStdString(inner)));
    // The stored folder ends in a slash, but the dialog reports it without one, so openedOn equals
    // start.
    app.Settings().currentFolder = start + "/";

    std::string openedOn;
    bool pressed = false;
    // Looked for until it shows: the dialog handles events while it looks at its first folder.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<CSmfConvertDlg*>(window);
        if (dialog == nullptr || !dialog->isVisible()) continue;
        // Stops after the first visible dialog, so the state is read once and reject runs once.
        poll.stop();
        openedOn = dialog->FolderPath();
        pressed = app.MainFrame()->View()->Button(kCommandSmfConvert)->State().CurrentLook() ==
                  SkinButtonState::Look::kPressed;
        // The dialog is cancelled after moving, and the folder it ends on is still stored.
        dialog->NavigateTo(FolderLevel::Folder, inner);
        dialog->reject();
      }
    });
    poll.start();
    app.MainFrame()->Action(kCommandSmfConvert)->trigger();

    QCOMPARE(openedOn, start);
    QVERIFY(pressed);
    // Once the dialog is closed the button is back to its normal look.
    QCOMPARE(app.MainFrame()->View()->Button(kCommandSmfConvert)->State().CurrentLook(),
             SkinButtonState::Look::kNormal);
    QCOMPARE(app.Settings().currentFolder, inner);
    QVERIFY(texts_.isEmpty());
    QCOMPARE(port->calls.count(QStringLiteral("open input")), 0);
  }

  void theManualOpensOrSaysWhyNot() {
    const QString present = folder_->filePath(kManualFileName);
    WriteText(present.toStdString(), "%PDF-1.4\n");
    QList<QUrl> asked;
    bool viewer = true;
    const UrlOpener open = [&](const QUrl& url) {
      asked << url;
      return viewer;
    };
    // An existing file whose opener succeeds is opened, with the file's local URL passed to the
    // opener.
    QCOMPARE(OpenManual(present, open), ManualOutcome::kOpened);
    QCOMPARE(asked, QList<QUrl>{QUrl::fromLocalFile(present)});
    viewer = false;
    QCOMPARE(OpenManual(present, open), ManualOutcome::kNoViewer);
    // A missing file is reported without calling the opener, which is why only two URLs were asked
    // for.
    QCOMPARE(OpenManual(folder_->filePath("none.pdf"), open), ManualOutcome::kMissing);
    QCOMPARE(asked.size(), 2);
    for (const ManualOutcome outcome : {ManualOutcome::kMissing, ManualOutcome::kNoViewer}) {
      for (const int language : {kLanguageJapanese, kLanguageEnglish}) {
        const QString text = ManualProblemText(outcome, present, language);
        QVERIFY(text.contains(present));
        // Each text names the path and has more than ten further characters, in both languages and
        // for both outcomes.
        QVERIFY(text.size() > present.size() + 10);
      }
    }
    QVERIFY(ManualProblemText(ManualOutcome::kMissing, present, kLanguageJapanese) !=
            ManualProblemText(ManualOutcome::kMissing, present, kLanguageEnglish));
  }

  void theSplashStandsAtTheTopLeftForItsTimeWithoutAFrame() {
    CSplashDlg splash(QStringLiteral("Vantrel"), 50);
    QPoint shownAt(-1, -1);
    // Runs once exec has started its loop, recording where the splash was placed while it is
    // shown.
    QTimer::singleShot(0, &splash, [&] { shownAt = splash.pos(); });
    QElapsedTimer timer;
    timer.start();
    // The splash closes itself with Accepted. An elapsed time of at least 45 treats the 50 as
    // milliseconds, with a little slack.
    QCOMPARE(splash.exec(), int(QDialog::Accepted));
    QVERIFY(timer.elapsed() >= 45);
    QCOMPARE(shownAt, splash.screen()->geometry().topLeft());
    // The same size the artwork test requires of the splash bitmap.
    QCOMPARE(splash.size(), QSize(336, 339));
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(splash.windowTitle(), QStringLiteral("Vantrel"));
  }

  void aboutHasTheTemplateOfItsLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("Japanese") << kLanguageJapanese << QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(Vantrel)") << QStringLiteral("215");
    QTest::newRow("English") << kLanguageEnglish << QStringLiteral("About(Vantrel)") << QStringLiteral("216");
  }
  void aboutHasTheTemplateOfItsLanguage() {
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, name);
    SetLanguage(language);
    // Made before the dialog so that the dialog and DialogUnits measure with the same font.
    MakeDialogFont();
    CAboutDlg about(language);
    QCOMPARE(about.windowTitle(), title);
    QCOMPARE(about.objectName(), name);
    // Converts the template's dialog units into pixels for this font, so the layout checks hold
    // whatever the font's size.
    const DialogUnits units(about.font());
    QCOMPARE(about.size(), units.Size(217, 55));
    QCOMPARE(about.findChild<QLabel*>("1041")->text(), QStringLiteral("Vantrel  Version 1.0.4"));
    QCOMPARE(about.findChild<QLabel*>("1041")->geometry(), units.Rect(40, 10, 131, 8));
    QVERIFY(!about.findChild<QLabel*>("1042")->text().isEmpty());
    QVERIFY(!about.findChild<QLabel*>("1043")->text().isEmpty());
    auto* ok = about.findChild<QPushButton*>("1");
    QCOMPARE(ok->geometry(), units.Rect(178, 7, 32, 14));
    // The click is queued to run inside exec's loop; otherwise exec would wait forever.
    QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
    QCOMPARE(about.exec(), int(QDialog::Accepted));
  }

  // The icon lands inside its place and the dialog's background stays around it: the mask's
  // white keeps the background, and the icon's black surroundings vanish in the OR.
  void aboutDrawsItsIconThroughItsMask() {
    CAboutDlg about(kLanguageEnglish);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    const QImage shown = about.grab().toImage();
    // The background is sampled near the bottom-left corner, away from every control.
    const QRgb background = shown.pixel(2, about.height() - 3);
    // The icon's top-left and bottom-right pixels at (19,26) and (50,57) must show the background,
    // not black.
    QCOMPARE(shown.pixel(19, 26), background);
    QCOMPARE(shown.pixel(19 + 31, 26 + 31), background);
    int iconPixels = 0;
    for (int y = 26; y < 26 + 32; ++y) {
      for (int x = 19; x < 19 + 32; ++x) iconPixels += shown.pixel(x, y) != background;
    }
    // More than a quarter of the 32 by 32 area must differ from the background, that is more than
    // 256 pixels.
    QVERIFY2(iconPixels > 32 * 32 / 4, qPrintable(QString::number(iconPixels)));
    testing::SaveScreenshot(about, "about-en");
  }

  void theArtworkHasTheSizesTheWindowsAreBuiltFor() {
    QCOMPARE(BitmapSize(kBitmapSplash), QSize(336, 339));
    QCOMPARE(BitmapSize(kBitmapSkin), QSize(292, 254));
    for (const SkinButtonLayout& button : kSkinButtons) {
      // Every state picture of a button is 92 pixels wide and as tall as its layout's bottom minus
      // its top.
      const QSize size(92, button.bottom - button.top);
      for (int id : {button.normalPicture, button.pressedPicture, button.hoverPicture}) {
        QCOMPARE(BitmapSize(id), size);
      }
    }
    QCOMPARE(BitmapSize(kBitmapAboutIcon), QSize(32, 32));
    QCOMPARE(BitmapSize(kBitmapAboutIconMask), QSize(32, 32));
    QVERIFY(!LoadIcon(kIconProgram).isNull());
  }
};

}  // namespace vantrel::gui

// Creates the application object and runs every private slot, calling init before each test.
QTEST_MAIN(vantrel::gui::StartupTest)
#include "StartupTest.moc"

// The program against the stand-in instrument over the real port library: start-up binds
// libPortlink.so beside the executable, and a command that talks to the instrument opens the
// connection around its window and closes it again.

#include <QtTest>

#include <fstream>
#include <iterator>
#include <string>

#include "app/Menus.h"
#include "app/gui/MainFrame.h"
#include "app/gui/VantrelApp.h"
#include "protocol/Messages.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/app/gui/TestProgram.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/StandInProcess.h"

namespace vantrel::gui {

// Starts the program's instrument process in a temporary folder, starts the application against
// it, triggers Receive, closes its window, and then reads the instrument's log to see what the
// program sent.
class StartupIntegrationTest : public QObject {
  Q_OBJECT

 private slots:
  void receiveConnectsToTheInstrumentAroundItsWindow() {
    // Skipped rather than failed when the instrument process or the port library has not been
    // built.
    if (!testing::StandInProcess::Available()) QSKIP("the stand-in or the port library is not built");
    testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder / "card");
    std::filesystem::create_directories(folder / "devices");
    // The user settings folder is moved into the temporary folder; this matches the store path
    // that ScriptedProgram is given under folder/config.
    qputenv("XDG_CONFIG_HOME", (folder / "config").c_str());
    testing::StandInProcess instrument;
    // The log path is passed to the instrument so that its traffic can be read back after Stop.
    QVERIFY(instrument.Start(folder / "devices", folder / "card", "Vantrel Test",
                             {"--log", (folder / "instrument.log").string()}));

    testing::ScriptedProgram program(folder / "Vantrel.ini", folder / "config/Zelmora/Vantrel.conf",
                                     QStringLiteral("VantrelIntegrationTest"));
    CVantrelApp app(program.env);
    QCOMPARE(app.InitInstance(), CVantrelApp::StartResult::kRunning);
    // Points the application's port at the last device in the library's list, which this test
    // expects to be the instrument it just started.
    testing::SelectLastDevice(*app.Library());

    QString title;
    // Records the window's title and presses the control named "2" so that the command can return.
    testing::ModalAnswerer answerer([&](QWidget& window) {
      title = window.windowTitle();
      testing::ModalAnswerer::Press(window, "2");
    });
    app.MainFrame()->Action(kCommandReceive)->trigger();

    // An empty list of message numbers means no connection message was shown.
    QCOMPARE(program.ui.MessageNumbers(), std::vector<int>{});
    QCOMPARE(title, QStringLiteral("Receive(Card->Computer)"));
    QCOMPARE(program.texts, QStringList{});
    QVERIFY(!program.ui.WaitOpen());
    // The program exits before the instrument stops, so the remote-mode-off it sends on the way
    // out is logged.
    app.ExitInstance();
    instrument.Stop();
    // The instrument heard the program: the probe, remote mode on, and remote mode off again.
    std::ifstream log(folder / "instrument.log");
    QStringList heard;
    for (std::string line; std::getline(log, line);) {
      // Keeps what follows " in " on each log line, trimmed, so "x in AB CD" yields "AB CD".
      if (line.find(" in ") != std::string::npos) heard << QString::fromStdString(line.substr(line.find(" in ") + 4)).trimmed();
    }
    // Renders bytes as upper-case hex separated by spaces, for example {0xf0, 0x41} becomes "F0
    // 41", the same form as the log lines.
    const auto hex = [](const protocol::Bytes& bytes) {
      return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
          .toHex(' ')
          .toUpper();
    };
    QVERIFY2(heard.size() >= 3, qPrintable(heard.join('\n')));
    QVERIFY2(heard.contains(QString::fromLatin1(hex(protocol::BuildRemoteModeSet(0, 1)))), qPrintable(heard.join('\n')));
    // The last thing heard must be remote mode off, with the same first argument as the remote
    // mode on that came before it.
    QCOMPARE(heard.last(), QString::fromLatin1(hex(protocol::BuildRemoteModeSet(0, 0))));
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::StartupIntegrationTest)
#include "StartupIntegrationTest.moc"

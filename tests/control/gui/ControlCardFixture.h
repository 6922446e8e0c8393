#pragma once
// A card for the Control window's tests: a host folder served by the stand-in instrument over
// a virtual MIDI device of its own, the real port library bound and an engine connected to the
// instrument (remote mode on). Connecting takes the instrument's settling time, so a test file
// makes one ControlInstrument in initTestCase and each case a ControlCardFixture over it: the
// stand-in reads its card folder afresh at every request, and the fixture empties the folder.
// Make the card's folders and files first; the window is made on top with Window().
//
// The instrument's log counts the listings the program asked for, so a test can tell whether
// a folder was listed again; a fixture counts only what was asked since it was made.
//
// A test class derives from ControlCardTest, which connects once for the whole file and again
// before each case; a file including this header ends with #include "moc_ControlCardFixture.cpp".

#include <QListWidget>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtTest>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "card/CardFolderTree.h"
#include "control/gui/ControlDialog.h"
#include "protocol/Clock.h"
#include "protocol/Connection.h"
#include "protocol/Messages.h"
#include "protocol/PortBinding.h"
#include "protocol/TransactionEngine.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/control/gui/ControlWindowRig.h"
#include "tests/support/ShortPauseClock.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TemporaryFolder.h"

namespace vantrel::testing {

// The stand-in instrument as a child process, started only once it accepts connections. Its
// socket file appears when the socket is bound, a moment before it listens, and a connection
// made in that moment is refused (the program then reports the device as in use). The stand-in
// says "serving" once it listens; its output goes to a file, which is watched for that line.
class ListeningStandIn {
 public:
  ListeningStandIn() = default;
  ListeningStandIn(const ListeningStandIn&) = delete;
  ListeningStandIn& operator=(const ListeningStandIn&) = delete;

  // Empty once it listens; else what went wrong.
  std::string Start(const std::filesystem::path& deviceFolder, const std::filesystem::path& card,
                    const std::string& name, const std::filesystem::path& output,
                    const std::vector<std::string>& extra = {}) {
    if (!process_.Spawn(deviceFolder, card, name, extra, output)) {
      return "the stand-in instrument could not be started";
    }
    if (!WaitForText(output, "serving", 10000)) {
      return "the stand-in instrument did not start listening within 10 s";
    }
    return {};
  }

  void Stop() { process_.Stop(); }

  bool Running() const { return process_.Pid() > 0; }

 private:
  StandInProcess process_;
};

// The stand-in and the connection to it, shared by the cases of a test file.
class ControlInstrument {
 public:
  ControlInstrument() {
    std::filesystem::create_directories(folder_ / "card");
    std::filesystem::create_directories(folder_ / "devices");
  }
  ~ControlInstrument() {
    Disconnect();
    instrument_.Stop();
  }
  ControlInstrument(const ControlInstrument&) = delete;
  ControlInstrument& operator=(const ControlInstrument&) = delete;

  static bool Available() { return StandInProcess::Available(); }

  // Starts the stand-in (once), binds the library and connects. Empty when connected, else
  // which step failed, what it reported and how long it took.
  std::string Connect() {
    if (connected_) return {};
    engine_.reset();  // what a failed attempt left
    library_.reset();
    using Ms = std::chrono::milliseconds;
    const auto started = std::chrono::steady_clock::now();
    auto took = [&] {
      return std::to_string(std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - started).count()) +
             " ms";
    };
    if (!instrument_.Running()) {
      const std::string failed = instrument_.Start(folder_ / "devices", Card(), "Vantrel Control Test",
                                                   folder_ / "instrument.out", {"--log", LogPath().string()});
      if (!failed.empty()) return failed + " (after " + took() + ")";
    }
    // Another case's stand-in may have pointed the library at its own device folder since.
    ::setenv("VANTREL_MIDI_DIR", (folder_ / "devices").c_str(), 1);
    library_ = std::make_unique<CPortBinding>();
    if (!library_->Bind()) return "the port library did not bind (after " + took() + ")";
    SelectLastDevice(*library_);
    engine_ = std::make_unique<TransactionEngine>(*library_, clock_);
    ScriptedUserInterface connecting;
    UserInterface face = connecting.Interface();
    connected_ = OpenConnection(*engine_, face);
    if (connected_) return {};
    std::string step = "connecting was stopped";
    for (int number : connecting.MessageNumbers()) {
      if (number == kMessageDeviceInUse) step = "a port of the library did not open";
      if (number == kMessageNoInstrument) step = "no instrument answered the probe";
      if (number == kMessageNoRemoteMode) step = "the instrument did not confirm remote mode";
    }
    return "connecting failed: " + step + " (after " + took() + ")";
  }

  // Closes the connection and lets the library go; the stand-in keeps running.
  void Disconnect() {
    if (connected_) CloseConnection(*engine_);
    connected_ = false;
    engine_.reset();
    library_.reset();
  }

  bool Connected() const { return connected_; }
  TransactionEngine& Engine() { return *engine_; }
  std::filesystem::path Card() const { return folder_ / "card"; }
  std::filesystem::path LogPath() const { return folder_ / "instrument.log"; }

  // Empties the card, read-only entries included.
  void EmptyCard() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Card())) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add);
    }
    for (const auto& entry : std::filesystem::directory_iterator(Card())) std::filesystem::remove_all(entry.path());
  }

  // The lines of the instrument's log, from line `from` on.
  std::vector<std::string> LogLines(std::size_t from = 0) const {
    std::ifstream log(LogPath());
    std::vector<std::string> lines;
    std::size_t index = 0;
    for (std::string line; std::getline(log, line); ++index) {
      if (index >= from) lines.push_back(std::move(line));
    }
    return lines;
  }

 private:
  TemporaryFolder folder_;
  ListeningStandIn instrument_;
  std::unique_ptr<CPortBinding> library_;
  // Deadlines in real time; the instrument's moment before the mode query cut short.
  ShortPauseClock clock_;
  std::unique_ptr<TransactionEngine> engine_;
  bool connected_ = false;
};

// One case's card: emptied at the start, with a user interface of its own.
class ControlCardFixture {
 public:
  explicit ControlCardFixture(ControlInstrument& instrument)
      : instrument_(instrument), face_(ui_.Interface()) {
    instrument_.EmptyCard();
    logMark_ = instrument_.LogLines().size();
  }
  ControlCardFixture(const ControlCardFixture&) = delete;
  ControlCardFixture& operator=(const ControlCardFixture&) = delete;

  static bool Available() { return ControlInstrument::Available(); }

  // A card path below the root, backslashes or slashes: "SONGS\\OLD".
  void MakeFolder(const std::string& path) { std::filesystem::create_directories(HostPath(path)); }
  void MakeFile(const std::string& path, std::size_t size = 16, bool readOnly = false) {
    const std::filesystem::path host = HostPath(path);
    std::filesystem::create_directories(host.parent_path());
    WriteFile(host, std::vector<std::uint8_t>(size, 0x42));
    if (readOnly) {
      std::filesystem::permissions(host, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    }
  }
  std::filesystem::path HostPath(std::string path) const {
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    return instrument_.Card() / path;
  }

  TransactionEngine& Engine() { return instrument_.Engine(); }
  ScriptedUserInterface& Scripted() { return ui_; }
  UserInterface& Interface() { return face_; }

  std::unique_ptr<gui::CControlDlg> Window(int width = 560, int height = 320, int treeWidth = 176) {
    return std::make_unique<gui::CControlDlg>(Engine(), face_, *memory_, width, height, treeWidth);
  }

  // How often this case has asked the card for the listing of `path` ("0:", "0:\\SONGS").
  int Listings(const std::string& path) const {
    const auto request = protocol::BuildListFirstRequest(instrument_.Engine().DeviceNumber(), path);
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(request.data()),
                                      static_cast<qsizetype>(request.size()))
                               .toHex(' ')
                               .toUpper();
    int count = 0;
    for (const std::string& line : instrument_.LogLines(logMark_)) {
      const std::size_t in = line.find(" in ");
      if (in == std::string::npos) continue;
      if (QByteArray::fromStdString(line.substr(in + 4)).trimmed() == hex) ++count;
    }
    return count;
  }

  // What the windows of this case remember from one opening to the next, as the program's
  // run would; ForgetRun starts a new run.
  DialogMemory& Memory() { return *memory_; }
  void ForgetRun() { memory_ = std::make_unique<DialogMemory>(); }

 private:
  ControlInstrument& instrument_;
  ScriptedUserInterface ui_;
  UserInterface face_;
  std::unique_ptr<DialogMemory> memory_ = std::make_unique<DialogMemory>();
  std::size_t logMark_ = 0;
};

// Shows `window` and waits until it is exposed and active, as keys and focus need.
inline bool ShowActive(QWidget& window) {
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

// The set-up the test classes over a card share: one stand-in connected for the whole file, in
// English, and before each case the connection again and the memory of a program run forgotten.
class ControlCardTest : public QObject {
  Q_OBJECT

 protected:
  std::unique_ptr<ControlInstrument> instrument;

 private slots:
  void initTestCase() {
    if (!ControlCardFixture::Available()) QSKIP("the stand-in or the port library is not built");
    SetLanguage(kLanguageEnglish);
    instrument = std::make_unique<ControlInstrument>();
    const std::string failed = instrument->Connect();
    QVERIFY2(failed.empty(), failed.c_str());
  }
  void cleanupTestCase() { instrument.reset(); }
  void init() {
    // A case that needed the library to itself left the connection closed.
    const std::string failed = instrument->Connect();
    QVERIFY2(failed.empty(), failed.c_str());
  }
};

}  // namespace vantrel::testing

#pragma once
// A card for the Control window's tests: a host folder served by the stand-in instrument over
// a virtual MIDI device of its own, the real port library bound, an engine connected to the
// instrument (remote mode on) and a scripted user interface. Make the card's folders and files
// first, then Start; the window is made on top with Window().
//
// The instrument's log counts the listings the program asked for, so a test can tell whether
// a folder was listed again.

#include <QString>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "card/CardFolderTree.h"
#include "control/ExpandedFolders.h"
#include "control/gui/ControlDialog.h"
#include "protocol/Clock.h"
#include "protocol/Connection.h"
#include "protocol/Messages.h"
#include "protocol/PortBinding.h"
#include "protocol/TransactionEngine.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/protocol/StandInProcess.h"
#include "tests/support/TemporaryFolder.h"

namespace vantrel::testing {

class ControlCardFixture {
 public:
  ControlCardFixture() {
    std::filesystem::create_directories(folder_ / "card");
    std::filesystem::create_directories(folder_ / "devices");
  }
  ~ControlCardFixture() { Stop(); }
  ControlCardFixture(const ControlCardFixture&) = delete;
  ControlCardFixture& operator=(const ControlCardFixture&) = delete;

  static bool Available() { return StandInProcess::Available(); }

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
    return folder_ / "card" / path;
  }

  // Starts the instrument, binds the library and connects; false when any step fails.
  bool Start() {
    if (!instrument_.Start(folder_ / "devices", folder_ / "card", "Vantrel Control Test",
                           {"--log", LogPath().string()})) {
      return false;
    }
    library_ = std::make_unique<CPortBinding>();
    if (!library_->Bind()) return false;
    SelectLastDevice(*library_);
    engine_ = std::make_unique<TransactionEngine>(*library_, clock_);
    face_ = std::make_unique<UserInterface>(ui_.Interface());
    connected_ = OpenConnection(*engine_, *face_);
    return connected_;
  }

  void Stop() {
    if (connected_) CloseConnection(*engine_);
    connected_ = false;
    engine_.reset();
    library_.reset();
    instrument_.Stop();
  }

  TransactionEngine& Engine() { return *engine_; }
  ScriptedUserInterface& Scripted() { return ui_; }
  UserInterface& Interface() { return *face_; }

  std::unique_ptr<gui::CControlDlg> Window(int width = 560, int height = 320, int treeWidth = 176) {
    return std::make_unique<gui::CControlDlg>(*engine_, *face_, width, height, treeWidth);
  }

  // How often the program has asked the card for the listing of `path` ("0:", "0:\\SONGS").
  int Listings(const std::string& path) const {
    const auto request = protocol::BuildListFirstRequest(engine_->DeviceNumber(), path);
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(request.data()),
                                      static_cast<qsizetype>(request.size()))
                               .toHex(' ')
                               .toUpper();
    std::ifstream log(LogPath());
    int count = 0;
    for (std::string line; std::getline(log, line);) {
      const std::size_t in = line.find(" in ");
      if (in == std::string::npos) continue;
      if (QByteArray::fromStdString(line.substr(in + 4)).trimmed() == hex) ++count;
    }
    return count;
  }

  // Program-wide memory of the windows: as at the start of a program run.
  static void ForgetRun() {
    lastCardFolder.clear();
    ExpandedCardFolders().Remove(ExpandedCardFolders().Root());
  }

 private:
  std::filesystem::path LogPath() const { return folder_ / "instrument.log"; }

  TemporaryFolder folder_;
  StandInProcess instrument_;
  std::unique_ptr<CPortBinding> library_;
  SystemClock clock_;
  std::unique_ptr<TransactionEngine> engine_;
  ScriptedUserInterface ui_;
  std::unique_ptr<UserInterface> face_;
  bool connected_ = false;
};

}  // namespace vantrel::testing

#pragma once
// The bench of the Receive and Transmit dialog's integration tests: the stand-in instrument over
// a virtual device and the real port library, a computer folder, and the scripted user
// interface that answers the runs' questions. Each test file is one executable, so that CTest
// runs them side by side.

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Menus.h"
#include "app/gui/MainFrame.h"
#include "app/gui/VantrelApp.h"
#include "protocol/Clock.h"
#include "protocol/Connection.h"
#include "protocol/PortBinding.h"
#include "protocol/TransactionEngine.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ShortPauseClock.h"
#include "tests/support/StandInProcess.h"
#include "transfer/gui/CardPane.h"
#include "transfer/gui/TransmitDialog.h"
#include "widgets/FileIconList.h"
#include "widgets/NameEdit.h"

namespace vantrel::gui {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

inline Bytes Content(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + seed * 31 + i / 251) & 0xFF);
  return bytes;
}

inline Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cancel is pressed once the batch has reached file `file` (0-based) and is moving it.
class CancelAtFile final : public ProgressWindow {
 public:
  CancelAtFile(ProgressWindow& window) : window_(window) {}
  void Arm(TransactionEngine* engine, std::size_t file) {
    engine_ = engine;
    file_ = file;
    pressed_ = false;
  }
  bool Create(int mode) override { return window_.Create(mode); }
  void SetPosition(int percent) override { window_.SetPosition(percent); }
  void Destroy() override { window_.Destroy(); }
  bool CancelRequested() override {
    if (window_.CancelRequested()) return true;
    if (engine_ == nullptr || pressed_) return false;
    if (engine_->Progress().currentIndex.load(std::memory_order_relaxed) < file_) return false;
    pressed_ = true;
    return true;
  }

 private:
  ProgressWindow& window_;
  TransactionEngine* engine_ = nullptr;
  std::size_t file_ = 0;
  bool pressed_ = false;
};

// The stand-in on a card folder of its own, the program's engine connected to it, a computer
// folder, and the scripted user interface that answers the runs' questions.
class Bench {
 public:
  Bench() {
    fs::create_directories(card);
    fs::create_directories(computer);
    fs::create_directories(root / "devices");
  }
  ~Bench() {
    if (connected_) CloseConnection(*engine);
    engine.reset();
    port.reset();
    instrument.Stop();
  }

  bool StartInstrument(const std::vector<std::string>& extra = {}) {
    return instrument.Start(root / "devices", card, "Vantrel Dialog Test", extra);
  }

  bool Connect(const std::vector<std::string>& faults = {}) {
    if (!StartInstrument(faults)) return false;
    port = std::make_unique<CPortBinding>();
    if (!port->Bind()) return false;
    engine = std::make_unique<TransactionEngine>(*port, clock);
    // Pacing is not what these tests are about; the stand-in stores blocks as fast as they come.
    engine->SetPacing(0, kDefaultIntervalByteCount);
    // The system's own devices come first in the lists, and other tests running beside this one
    // may add or remove some between the choice and the opening: one more choice is allowed.
    for (int attempt = 0; attempt < 2 && !connected_; ++attempt) {
      testing::SelectLastDevice(*port);
      connected_ = OpenConnection(*engine, ui);
    }
    shownBefore_ = scripted.MessageNumbers().size();
    cancel.Arm(nullptr, 0);
    return connected_;
  }

  // The messages shown since the connection was made.
  std::vector<int> Shown() const {
    std::vector<int> numbers = scripted.MessageNumbers();
    numbers.erase(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(std::min(shownBefore_, numbers.size())));
    return numbers;
  }

  QString Problem() const {
    QStringList shown;
    for (int number : scripted.MessageNumbers()) shown << QString::number(number);
    return QStringLiteral("messages: %1").arg(shown.join(' '));
  }

  std::unique_ptr<CTransmitDlg> Dialog(int mode, std::vector<std::string> fileTypes = {}) {
    context = std::make_unique<TransferContext>(TransferContext{*engine, ui, currentFolder});
    if (freeSpace) context->computerFreeSpace = [this](const std::string&) { return freeSpace; };
    auto dialog = std::make_unique<CTransmitDlg>(mode, *context, memory, fileTypes, icons);
    dialog->SetTextShower([this](const QString& text) { texts << text; });
    dialog->SetComputerFolder(computer.string());
    dialog->show();
    return dialog;
  }

  // Types `text` into the computer pane's file-name field as a user would, with the focus in it
  // (the panel rewrites an unfocused field after the files it finds selected).
  void TypeFileNames(CTransmitDlg& dialog, const QString& text) {
    QApplication::setActiveWindow(&dialog);
    dialog.FileNameField()->setFocus();
    dialog.FileNameField()->setText(text);
  }

  void PutOnCard(const std::string& name, const Bytes& bytes) { testing::WriteFile(card / name, bytes); }
  void PutOnComputer(const std::string& name, const Bytes& bytes) { testing::WriteFile(computer / name, bytes); }

  testing::TemporaryFolder root;
  fs::path card = root / "card";
  fs::path computer = root / "computer";
  testing::StandInProcess instrument;
  std::unique_ptr<CPortBinding> port;
  testing::ShortPauseClock clock;
  std::unique_ptr<TransactionEngine> engine;
  ScriptedUserInterface scripted;
  CancelAtFile cancel{scripted.Interface().progress};
  UserInterface ui{scripted, scripted.Interface().wait, cancel, scripted};
  std::string currentFolder;
  std::unique_ptr<TransferContext> context;
  // What the dialogs of one bench carry from one to the next, as in one run of the program.
  DialogMemory memory;
  std::optional<std::uint64_t> freeSpace;
  CFileIconList icons;
  QStringList texts;

 private:
  bool connected_ = false;
  std::size_t shownBefore_ = 0;
};

// Selects the card list's items named `names` (and nothing else).
inline void SelectCardItems(CTransmitDlg& dialog, const QStringList& names) {
  QTreeWidget* list = dialog.CardPane()->List();
  list->clearSelection();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (names.contains(item->text(0))) item->setSelected(true);
  }
}

inline QStringList CardItems(CTransmitDlg& dialog) {
  QStringList names;
  QTreeWidget* list = dialog.CardPane()->List();
  for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
  return names;
}

inline std::vector<int> Numbers(std::initializer_list<int> numbers) { return numbers; }

}  // namespace vantrel::gui

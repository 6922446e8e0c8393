#pragma once
// What the tests of the two runs share: the engine on the fake clock with an in-memory card,
// the scripted user interface, a computer folder of their own, and byte-exact file helpers.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "card/CardOperations.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/CardInstrument.h"
#include "tests/support/FakeDeadlineClock.h"
#include "tests/support/TemporaryFolder.h"
#include "transfer/TransferPlan.h"
#include "transfer/TransferRun.h"

namespace vantrel::testing {

inline Bytes ReadComputerFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteComputerFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The names in a folder, sorted: a leftover temporary file shows up here.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Distinct content per file, so that a mix-up shows.
inline Bytes Content(std::size_t size, std::uint8_t seed) {
  Bytes bytes = SampleFile(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(b ^ seed);
  return bytes;
}

// The progress window as a user sees it: a press of Cancel reaches the engine as soon as the
// window reports it, and whoever waits for that press (a card holding a transfer still) wakes.
class CancelRelay final : public ProgressWindow {
 public:
  CancelRelay(ProgressWindow& window, TransactionEngine& engine) : window_(window), engine_(engine) {}

  bool Create(int mode) override { return window_.Create(mode); }
  void SetPosition(int percent) override { window_.SetPosition(percent); }
  void Destroy() override { window_.Destroy(); }
  bool CancelRequested() override {
    if (!window_.CancelRequested()) return false;
    engine_.CancelTransfer();
    {
      std::lock_guard lock(mutex_);
      pressed_ = true;
    }
    pressedSignal_.notify_all();
    return true;
  }

  // Any thread: returns once Cancel has been pressed and passed on (fails the test after 20 s).
  void WaitForCancel() {
    std::unique_lock lock(mutex_);
    if (!pressedSignal_.wait_for(lock, std::chrono::seconds(20), [this] { return pressed_; })) {
      ADD_FAILURE() << "Cancel never came";
    }
  }

 private:
  ProgressWindow& window_;
  TransactionEngine& engine_;
  std::mutex mutex_;
  std::condition_variable pressedSignal_;
  bool pressed_ = false;
};

class RunFixture : public ::testing::Test {
 protected:
  RunFixture() {
    SetLanguage(kLanguageEnglish);
    card.waitForCancel = [this] { relay.WaitForCancel(); };
  }

  TransferContext Context() {
    TransferContext context{engine, ui, currentFolder};
    if (freeSpace) {
      context.computerFreeSpace = [this](const std::string&) { return freeSpace; };
    }
    context.tick = std::chrono::milliseconds(2);
    // The computer's look-ups answer in their own time: on a loaded machine (or under an
    // emulator) a real one-second deadline could pass before a local file is looked at.
    context.computer.clock = &computerClock;
    return context;
  }

  // Lists the card root into the model, as the card pane has done before a batch.
  void ListCard() {
    CardOperations operations(model, engine, scripted);
    ASSERT_TRUE(operations.ListFolder(nullptr).Complete());
  }
  NameTreeNode* CardNode(const std::string& path) {
    CardOperations operations(model, engine, scripted);
    return operations.FindNodeByPath(path);
  }

  std::filesystem::path Computer(const std::string& name) const { return folder.Path() / name; }

  std::vector<int> Messages() const { return scripted.MessageNumbers(); }

  FakeClock clock;
  FakeDeadlineClock computerClock;
  CardInstrument card{clock};
  TransactionEngine engine{card.Port(), clock};
  ScriptedUserInterface scripted;
  CancelRelay relay{scripted.Interface().progress, engine};
  UserInterface ui{scripted, scripted.Interface().wait, relay, scripted};
  std::string currentFolder;
  TemporaryFolder folder;
  CCardFolderTree model;
  std::optional<std::uint64_t> freeSpace;  // none: the real file system's
};

}  // namespace vantrel::testing

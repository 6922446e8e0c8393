#pragma once
// What the tests of the two runs share: the engine on the fake clock with an in-memory card,
// the scripted user interface, a computer folder of their own, and byte-exact file helpers.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "card/CardOperations.h"
#include "protocol/StandInProcess.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "transfer/CardInstrument.h"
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
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Distinct content per file, so that a mix-up shows.
inline Bytes Content(std::size_t size, std::uint8_t seed) {
  Bytes bytes = SampleFile(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(b ^ seed);
  return bytes;
}

class RunFixture : public ::testing::Test {
 protected:
  RunFixture() { SetLanguage(kLanguageEnglish); }

  TransferContext Context() {
    TransferContext context{engine, ui, currentFolder};
    if (freeSpace) {
      context.computerFreeSpace = [this](const std::string&) { return freeSpace; };
    }
    context.tick = std::chrono::milliseconds(2);
    return context;
  }

  // Lists the card root into the model, as the card pane has done before a batch.
  void ListCard() {
    CardOperations operations(model, engine, scripted);
    operations.ListFolder(nullptr);
  }
  NameTreeNode* CardNode(const std::string& path) {
    CardOperations operations(model, engine, scripted);
    return operations.FindNodeByPath(path);
  }

  std::filesystem::path Computer(const std::string& name) const { return folder.Path() / name; }

  std::vector<int> Messages() const { return scripted.MessageNumbers(); }

  FakeClock clock;
  CardInstrument card{clock, engine};
  TransactionEngine engine{card.Port(), clock};
  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
  std::string currentFolder;
  TemporaryFolder folder;
  CCardFolderTree model;
  std::optional<std::uint64_t> freeSpace;  // none: the real file system's
};

}  // namespace vantrel::testing

// put --verify and restore --verify against the stand-in's own session in process, on the fake
// clock: a card that stores a file with one byte changed still answers HsComplete, so only
// reading the file back shows it.

#include <sstream>

#include <gmock/gmock.h>

#include "cli/card/CardTool.h"
#include "emulator/Faults.h"
#include "emulator/HostCardFolder.h"
#include "tests/support/CaseName.h"
#include "tests/support/RunFixture.h"
#include "tests/support/StandInPort.h"

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;
using protocol::Bytes;
using ::testing::HasSubstr;
using ::testing::Not;
using vantrel::testing::Content;
using vantrel::testing::ReadComputerFile;
using vantrel::testing::WriteComputerFile;

struct VerifyCase {
  std::string name;
  std::vector<std::string> faults;
  std::vector<std::string> command;  // "SRC" and "FILE:" stand for computer paths
  bool replace = false;              // A.MID is on the card already (an older copy)
  int status;
  std::vector<std::string> named;     // card paths the error output names as differing
  std::vector<std::string> notNamed;  // ... and those it must not name
};

class VerifyAfterTransmitTest : public ::testing::TestWithParam<VerifyCase> {
 protected:
  VerifyAfterTransmitTest() {
    SetLanguage(kLanguageEnglish);
    fs::create_directories(Card());
    fs::create_directories(Source() / "SUB");
    WriteComputerFile(Source() / "A.MID", a);
    WriteComputerFile(Source() / "B.MID", b);
    WriteComputerFile(Source() / "SUB" / "C.MID", c);
  }

  fs::path Card() const { return folder.Path() / "card"; }
  fs::path Source() const { return folder.Path() / "source"; }

  int Run(const VerifyCase& c) {
    std::vector<emulator::FaultRule> rules;
    for (const std::string& text : c.faults) {
      std::string error;
      auto rule = emulator::ParseFaultRule(text, error);
      EXPECT_TRUE(rule) << error;
      if (rule) rules.push_back(*rule);
    }
    std::string error;
    card = emulator::HostCardFolder::Open({Card().string(), emulator::kDefaultCardCapacity, false}, error);
    EXPECT_TRUE(card) << error;
    port = std::make_unique<vantrel::testing::StandInPort>(clock, *card, std::move(rules));
    CardToolIo io{*port, clock, ui, out, err, nullptr, false, {}, {},
                  [] { return MidiDevices{{"Stand-in"}, {"Stand-in"}}; }};
    std::vector<std::string> words;
    for (const std::string& word : c.command) {
      if (word == "SRC") {
        words.push_back(Source().string());
      } else if (word.starts_with("FILE:")) {
        words.push_back((Source() / word.substr(5)).string());
      } else {
        words.push_back(word);
      }
    }
    std::vector<std::string_view> arguments(words.begin() + 1, words.end());
    return RunCardCommand(words.front(), arguments, io);
  }

  FakeClock clock;
  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
  std::ostringstream out;
  std::ostringstream err;
  vantrel::testing::TemporaryFolder folder;
  std::unique_ptr<emulator::Card> card;
  std::unique_ptr<vantrel::testing::StandInPort> port;
  const Bytes a = Content(1000, 1);
  const Bytes b = Content(700, 2);
  const Bytes c = Content(300, 3);
};

TEST_P(VerifyAfterTransmitTest, NamesEveryFileThatReadsBackOtherwiseAndFailsWithStatusOne) {
  const VerifyCase& c = GetParam();
  if (c.replace) WriteComputerFile(Card() / "A.MID", Content(400, 9));
  EXPECT_EQ(Run(c), c.status) << err.str();
  for (const std::string& path : c.named) {
    EXPECT_THAT(err.str(), HasSubstr(path + ": the file on the card differs from the one sent")) << path;
  }
  for (const std::string& path : c.notNamed) EXPECT_THAT(err.str(), Not(HasSubstr(path + ":"))) << path;
  const std::vector<int> shown = scripted.MessageNumbers();
  const bool toldDone = std::find(shown.begin(), shown.end(), kMessageTransmitted) != shown.end();
  // Success is said only when nothing differs; restore says it per folder.
  if (c.command.front() == "put") {
    EXPECT_EQ(toldDone, c.named.empty());
  }
  // What was stored stays on the card, changed or not: the user decides what to do with it.
  EXPECT_EQ(ReadComputerFile(Card() / "A.MID").size(), a.size());
  if (c.named.empty() && c.faults.empty()) {
    EXPECT_EQ(ReadComputerFile(Card() / "A.MID"), a);
  }
  // Nothing of the reading back lands on the computer.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(Source())) ++entries;
  EXPECT_EQ(entries, 4u);
}

INSTANTIATE_TEST_SUITE_P(
    PutAndRestore, VerifyAfterTransmitTest,
    ::testing::Values(
        VerifyCase{"PutVerifiedIntact", {}, {"put", "--verify", "FILE:A.MID", "FILE:B.MID", "0:"}, false,
                   kCardExitOk, {}, {"0:\\A.MID", "0:\\B.MID"}},
        VerifyCase{"PutChangedByte", {"corrupt:byte=600"}, {"put", "--verify", "FILE:A.MID", "0:"}, false,
                   kCardExitFailed, {"0:\\A.MID"}, {}},
        // Without --verify the changed file goes unnoticed: the card said it stored it.
        VerifyCase{"PutChangedByteUnverified", {"corrupt:byte=600"}, {"put", "FILE:A.MID", "0:"}, false,
                   kCardExitOk, {}, {"0:\\A.MID"}},
        VerifyCase{"PutSecondFileChanged", {"corrupt:n=2"}, {"put", "--verify", "FILE:A.MID", "FILE:B.MID", "0:"},
                   false, kCardExitFailed, {"0:\\B.MID"}, {"0:\\A.MID"}},
        // Replaced through a temporary file: the file read back is the one under its own name.
        VerifyCase{"PutReplacingChanged", {"corrupt:byte=999"}, {"put", "--verify", "--yes", "FILE:A.MID", "0:"},
                   true, kCardExitFailed, {"0:\\A.MID"}, {"TMP"}},
        VerifyCase{"RestoreVerifiedIntact", {}, {"restore", "--verify", "SRC"}, false, kCardExitOk, {},
                   {"0:\\A.MID", "0:\\SUB\\C.MID"}},
        VerifyCase{"RestoreChangedInSubfolder", {"corrupt:byte=5,n=3"}, {"restore", "--verify", "SRC"}, false,
                   kCardExitFailed, {"0:\\SUB\\C.MID"}, {"0:\\A.MID", "0:\\B.MID"}}),
    [](const auto& info) { return info.param.name; });

TEST(VerifyOptionTest, OnlyTheCommandsThatStoreFilesTakeIt) {
  vantrel::testing::TemporaryFolder folder;
  std::string error;
  auto card = emulator::HostCardFolder::Open({folder.Path().string(), emulator::kDefaultCardCapacity, false}, error);
  ASSERT_TRUE(card) << error;
  FakeClock clock;
  vantrel::testing::StandInPort port(clock, *card);
  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
  std::ostringstream out;
  std::ostringstream err;
  CardToolIo io{port, clock, ui, out, err, nullptr, false, {}, {}, {}};
  for (const char* command : {"get", "ls", "backup", "mkdir"}) {
    const std::vector<std::string_view> arguments{"--verify", "0:\\X"};
    EXPECT_EQ(RunCardCommand(command, arguments, io), kCardExitUsage) << command;
    EXPECT_THAT(err.str(), HasSubstr(std::string("vantrel-cli ") + command + ": --verify is for put and restore only")) << command;
  }
  EXPECT_TRUE(TakesVerify("put"));
  EXPECT_TRUE(TakesVerify("restore"));
}

}  // namespace
}  // namespace vantrel::cli

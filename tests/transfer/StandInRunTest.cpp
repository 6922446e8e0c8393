// The runs against the stand-in instrument's own protocol session and host-folder card, in the
// test process on the fake clock: what the runs send is what the instrument understands.

#include "card/CardOperations.h"
#include "emulator/HostCardFolder.h"
#include "emulator/InstrumentSession.h"
#include "protocol/Connection.h"
#include "tests/support/RunFixture.h"
#include "tests/support/StandInPort.h"
#include "transfer/ReceiveRun.h"
#include "transfer/TransmitRun.h"

namespace vantrel {
namespace {

using protocol::Bytes;
using testing::Content;
using testing::ReadComputerFile;
using testing::StandInPort;
using testing::WriteComputerFile;

class StandInRunTest : public ::testing::Test {
 protected:
  StandInRunTest() {
    SetLanguage(kLanguageEnglish);
    std::filesystem::create_directories(cardFolder);
    std::filesystem::create_directories(computerFolder);
  }

  void Start(std::uint64_t capacity) {
    std::string error;
    card = emulator::HostCardFolder::Open({cardFolder.string(), capacity, false}, error);
    ASSERT_NE(card, nullptr) << error;
    port = std::make_unique<StandInPort>(clock, *card);
    engine = std::make_unique<TransactionEngine>(*port, clock);
    ASSERT_TRUE(OpenConnection(*engine, ui));
    CardOperations(model, *engine, scripted).ListFolder(nullptr);
  }

  TransferContext Context() { return TransferContext{*engine, ui, currentFolder}; }
  NameTreeNode* CardNode(const std::string& name) {
    return CardOperations(model, *engine, scripted).FindNodeByPath("0:\\" + name);
  }

  testing::TemporaryFolder folder;
  const std::filesystem::path cardFolder = folder.Path() / "card";
  const std::filesystem::path computerFolder = folder.Path() / "computer";
  FakeClock clock;
  std::unique_ptr<emulator::HostCardFolder> card;
  std::unique_ptr<StandInPort> port;
  std::unique_ptr<TransactionEngine> engine;
  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
  CCardFolderTree model;
  std::string currentFolder;
};

TEST_F(StandInRunTest, ReceivesAllButTheFileAnsweredNoByteForByte) {
  const Bytes a = Content(100'000, 1), b = Content(3000, 2), c = Content(0, 3);
  WriteComputerFile(cardFolder / "A.MID", a);
  WriteComputerFile(cardFolder / "B.MID", b);
  WriteComputerFile(cardFolder / "C.MID", c);
  WriteComputerFile(computerFolder / "B.MID", Content(9, 9));
  Start(emulator::kDefaultCardCapacity);
  scripted.QueueAnswer(kBoxNo);
  TransferContext context = Context();

  const TransferReport report = ReceiveRun(
      context, ReceiveBatch{computerFolder.string(), &model, {CardNode("A.MID"), CardNode("B.MID"), CardNode("C.MID")}});

  EXPECT_EQ(report.outcome, TransferOutcome::kCompleted);
  EXPECT_EQ(scripted.MessageNumbers(), (std::vector<int>{kMessageOverwrite, kMessageReceived}));
  EXPECT_EQ(ReadComputerFile(computerFolder / "A.MID"), a);
  EXPECT_EQ(ReadComputerFile(computerFolder / "B.MID"), Content(9, 9));
  EXPECT_EQ(ReadComputerFile(computerFolder / "C.MID"), c);
  EXPECT_EQ(scripted.Positions().back(), 100);
}

TEST_F(StandInRunTest, AReplacedFileMakesRoomForALargerOne) {
  WriteComputerFile(cardFolder / "A.MID", Content(100'000, 4));
  const Bytes bigger = Content(120'000, 5), small = Content(500, 6);
  WriteComputerFile(computerFolder / "A.MID", bigger);
  WriteComputerFile(computerFolder / "N.MID", small);
  Start(130'500);  // 30 500 bytes free
  TransferContext context = Context();

  const TransferReport report = TransmitRun(
      context, TransmitBatch{computerFolder.string(),
                             {(computerFolder / "A.MID").string(), (computerFolder / "N.MID").string()}, "0:", &model});

  EXPECT_EQ(report.outcome, TransferOutcome::kCompleted);
  EXPECT_EQ(scripted.MessageNumbers(), (std::vector<int>{kMessageOverwrite, kMessageTransmitted}));
  EXPECT_EQ(ReadComputerFile(cardFolder / "A.MID"), bigger);
  EXPECT_EQ(ReadComputerFile(cardFolder / "N.MID"), small);
}

TEST_F(StandInRunTest, TheCardTooSmallForTheBatchSendsNothing) {
  WriteComputerFile(computerFolder / "A.MID", Content(120'000, 5));
  Start(30'000);
  TransferContext context = Context();

  const TransferReport report =
      TransmitRun(context, TransmitBatch{computerFolder.string(), {(computerFolder / "A.MID").string()}, "0:", &model});

  EXPECT_EQ(report.outcome, TransferOutcome::kRefused);
  EXPECT_EQ(scripted.MessageNumbers(), (std::vector<int>{kMessageCardFull}));
  EXPECT_FALSE(std::filesystem::exists(cardFolder / "A.MID"));
}

}  // namespace
}  // namespace vantrel

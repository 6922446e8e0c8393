// The runs against the stand-in instrument's own protocol session and host-folder card, in the
// test process on the fake clock: what the runs send is what the instrument understands.

#include "card/CardOperations.h"
#include "emulator/Faults.h"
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

  // `baud`: what the engine sends reaches the card at that speed (0: at once).
  void Start(std::uint64_t capacity, const std::vector<std::string>& faults = {}, unsigned baud = 0) {
    std::string error;
    card = emulator::HostCardFolder::Open({cardFolder.string(), capacity, false}, error);
    ASSERT_NE(card, nullptr) << error;
    std::vector<emulator::FaultRule> rules;
    for (const std::string& fault : faults) {
      auto rule = emulator::ParseFaultRule(fault, error);
      ASSERT_TRUE(rule) << error;
      rules.push_back(*rule);
    }
    port = std::make_unique<StandInPort>(clock, *card, std::move(rules), baud);
    engine = std::make_unique<TransactionEngine>(*port, clock);
    ASSERT_TRUE(OpenConnection(*engine, ui));
    ASSERT_TRUE(CardOperations(model, *engine, scripted).ListFolder(nullptr).Complete());
  }

  TransferContext Context() { return TransferContext{*engine, ui, currentFolder}; }
  TransferReport TransmitA() {
    TransferContext context = Context();
    return TransmitRun(context,
                       TransmitBatch{computerFolder.string(), {(computerFolder / "A.MID").string()}, "0:", &model});
  }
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
  // No room for both copies: the old one goes first, once the user agreed.
  EXPECT_EQ(scripted.MessageNumbers(),
            (std::vector<int>{kMessageOverwrite, kMessageNoRoomForBoth, kMessageTransmitted}));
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

// A replacement that does not arrive whole costs the card nothing: the old file keeps its name
// and content, and what arrived of the new one (under a name of its own) is removed where the
// card still answers.
struct BrokenReplacement {
  const char* fault;
  bool cardStillAnswers;
};

class StandInReplacementTest : public StandInRunTest, public ::testing::WithParamInterface<BrokenReplacement> {};

TEST_P(StandInReplacementTest, KeepsTheOldCardFileWhole) {
  const Bytes old = Content(20'000, 7), replacement = Content(30'000, 8);
  WriteComputerFile(cardFolder / "A.MID", old);
  WriteComputerFile(cardFolder / "B.MID", Content(10, 9));
  WriteComputerFile(computerFolder / "A.MID", replacement);
  Start(emulator::kDefaultCardCapacity, {GetParam().fault});

  const TransferReport report = TransmitA();

  EXPECT_EQ(report.outcome, TransferOutcome::kFailed);
  EXPECT_EQ(scripted.MessageNumbers(), (std::vector<int>{kMessageOverwrite, kMessageTransmitFailed}));
  EXPECT_EQ(ReadComputerFile(cardFolder / "A.MID"), old);
  EXPECT_EQ(ReadComputerFile(computerFolder / "A.MID"), replacement);
  if (GetParam().cardStillAnswers) {
    EXPECT_EQ(testing::FolderNames(cardFolder), (std::vector<std::string>{"A.MID", "B.MID"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, StandInReplacementTest,
                         ::testing::Values(BrokenReplacement{"disconnect:block=3,in=transmit", false},
                                           BrokenReplacement{"stop:after=3,with=abort,in=transmit", true},
                                           BrokenReplacement{"stop:after=3,with=cancel,in=transmit", true},
                                           BrokenReplacement{"stop:after=3,in=transmit", true}));

TEST_F(StandInRunTest, AReplacementThatArrivesWholeTakesTheOldNameAndLeavesNoOtherFile) {
  WriteComputerFile(cardFolder / "A.MID", Content(20'000, 7));
  // Taken temporary names are passed over.
  WriteComputerFile(cardFolder / "~VT0000.TMP", Content(5, 1));
  const Bytes replacement = Content(30'000, 8);
  WriteComputerFile(computerFolder / "A.MID", replacement);
  Start(emulator::kDefaultCardCapacity);

  EXPECT_EQ(TransmitA().outcome, TransferOutcome::kCompleted);

  EXPECT_EQ(scripted.MessageNumbers(), (std::vector<int>{kMessageOverwrite, kMessageTransmitted}));
  EXPECT_EQ(ReadComputerFile(cardFolder / "A.MID"), replacement);
  EXPECT_EQ(ReadComputerFile(cardFolder / "~VT0000.TMP"), Content(5, 1));
  EXPECT_EQ(testing::FolderNames(cardFolder), (std::vector<std::string>{"A.MID", "~VT0000.TMP"}));
}

// Without room for both copies the user decides whether the old file may go first; when the new
// one then does not arrive, the message says which card file is gone.
TEST_F(StandInRunTest, WithoutRoomForBothCopiesCancelKeepsTheOldFile) {
  const Bytes old = Content(100'000, 4);
  WriteComputerFile(cardFolder / "A.MID", old);
  WriteComputerFile(computerFolder / "A.MID", Content(120'000, 5));
  Start(130'500);
  scripted.QueueAnswer(kBoxYes);
  scripted.QueueAnswer(kBoxCancel);

  EXPECT_EQ(TransmitA().outcome, TransferOutcome::kCancelled);

  EXPECT_EQ(scripted.MessageNumbers(),
            (std::vector<int>{kMessageOverwrite, kMessageNoRoomForBoth, kMessageTransmitCancelled}));
  EXPECT_EQ(scripted.Messages()[1].argument, "A.MID");
  EXPECT_EQ(ReadComputerFile(cardFolder / "A.MID"), old);
}

TEST_F(StandInRunTest, WithoutRoomForBothCopiesAFailedSendNamesTheCardFileThatIsGone) {
  WriteComputerFile(cardFolder / "A.MID", Content(100'000, 4));
  const Bytes replacement = Content(120'000, 5);
  WriteComputerFile(computerFolder / "A.MID", replacement);
  Start(130'500, {"stop:after=3,with=abort,in=transmit"});

  EXPECT_EQ(TransmitA().outcome, TransferOutcome::kFailed);

  EXPECT_EQ(scripted.MessageNumbers(),
            (std::vector<int>{kMessageOverwrite, kMessageNoRoomForBoth, kMessageReplacedFileLost}));
  EXPECT_EQ(scripted.Messages()[2].argument, "A.MID");
  EXPECT_EQ(scripted.MessageNumbers().size(), 3u);
  // No piece of the new file poses as the file.
  EXPECT_TRUE(testing::FolderNames(cardFolder).empty());
  EXPECT_EQ(ReadComputerFile(computerFolder / "A.MID"), replacement);
}

// A card that falls silent half-way through a file is given up within a few seconds of the last
// block, as a receive gives up a card that stops sending: the pacing of the blocks is the only
// time the transmit takes besides.
TEST_F(StandInRunTest, ACardSilentAfterFiveBlocksEndsTheTransmitWithinSeconds) {
  WriteComputerFile(computerFolder / "A.MID", Content(30'000, 3));
  Start(emulator::kDefaultCardCapacity, {"stop:after=5,in=transmit"});
  const std::uint64_t before = clock.Passed();

  EXPECT_EQ(TransmitA().outcome, TransferOutcome::kFailed);

  std::uint64_t paced = 0;
  for (const auto& [at, ms] : clock.Sleeps()) {
    if (at >= before) paced += ms;
  }
  EXPECT_LT(clock.Passed() - before - paced, 5000u);
  EXPECT_EQ(scripted.MessageNumbers(), std::vector<int>{kMessageTransmitFailed});
  EXPECT_TRUE(testing::FolderNames(cardFolder).empty());
}

// A replacement that arrived whole under its temporary name, the old file deleted, and then the
// rename: refused, unanswered, or answered too late. Where the card did not answer, its folder
// tells whether the rename happened, and it goes once more where not; a new file that keeps its
// temporary name is named to the user with the name it was meant to have.
struct RenameCase {
  const char* name;
  std::vector<std::string> faults;
  bool renamed;
};

void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }

class ReplacementRenameTest : public StandInRunTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(ReplacementRenameTest, TheNewFileEndsUnderItsNameOrTheUserIsToldWhereItIs) {
  const RenameCase& c = GetParam();
  WriteComputerFile(cardFolder / "A.MID", Content(500, 4));
  const Bytes replacement = Content(3000, 5);
  WriteComputerFile(computerFolder / "A.MID", replacement);
  Start(emulator::kDefaultCardCapacity, c.faults);
  scripted.QueueAnswer(kBoxYes);

  const TransferReport report = TransmitA();

  if (c.renamed) {
    EXPECT_EQ(report.outcome, TransferOutcome::kCompleted);
    EXPECT_EQ(scripted.MessageNumbers(), (std::vector<int>{kMessageOverwrite, kMessageTransmitted}));
    EXPECT_EQ(testing::FolderNames(cardFolder), std::vector<std::string>{"A.MID"});
    EXPECT_EQ(ReadComputerFile(cardFolder / "A.MID"), replacement);
  } else {
    EXPECT_EQ(report.outcome, TransferOutcome::kFailed);
    ASSERT_EQ(scripted.MessageNumbers(), (std::vector<int>{kMessageOverwrite, kMessageNewFileUnderTemporaryName}));
    EXPECT_EQ(scripted.Messages()[1].argument, "0:\\~VT0000.TMP → 0:\\A.MID");
    EXPECT_EQ(testing::FolderNames(cardFolder), std::vector<std::string>{"~VT0000.TMP"});
    EXPECT_EQ(ReadComputerFile(cardFolder / "~VT0000.TMP"), replacement);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacementRenameTest,
    ::testing::Values(RenameCase{"Refused", {"nak:on=RenameRequest"}, false},
                      RenameCase{"UnansweredOnce", {"silence:on=RenameRequest"}, true},
                      RenameCase{"AnsweredTooLate", {"delay:on=RenameRequest,ms=3000"}, true},
                      RenameCase{"UnansweredTwice", {"silence:on=RenameRequest,n=all"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Over a cable of 31250 baud an unpaced file leaves the program at once but reaches the card
// seconds later: the wait for the card's answers counts from when its last byte can have
// arrived, and a card that falls silent is still given up within seconds of that.
struct SlowCableCase {
  const char* name;
  std::uint32_t intervalTime;
  std::vector<std::string> faults;
  TransferOutcome outcome;
  bool silent = false;  // the card falls silent: it is given up by its silence limit
};

void PrintTo(const SlowCableCase& c, std::ostream* os) { *os << c.name; }

class SlowCableRunTest : public StandInRunTest, public ::testing::WithParamInterface<SlowCableCase> {};

TEST_P(SlowCableRunTest, TheCardIsWaitedForFromWhenTheLastByteCanHaveArrived) {
  const SlowCableCase& c = GetParam();
  const Bytes file = Content(30'000, 3);
  WriteComputerFile(computerFolder / "A.MID", file);
  Start(emulator::kDefaultCardCapacity, c.faults, 31250);
  engine->SetPacing(c.intervalTime, kDefaultIntervalByteCount);

  EXPECT_EQ(TransmitA().outcome, c.outcome);

  if (c.outcome == TransferOutcome::kCompleted) {
    EXPECT_EQ(scripted.MessageNumbers(), std::vector<int>{kMessageTransmitted});
    EXPECT_EQ(ReadComputerFile(cardFolder / "A.MID"), file);
  } else {
    // The part of the file on the card is deleted again, behind the blocks still on their way.
    EXPECT_EQ(scripted.MessageNumbers(), std::vector<int>{kMessageTransmitFailed});
    EXPECT_TRUE(testing::FolderNames(cardFolder).empty());
  }
  if (c.silent) {
    // Given up (the clean-ups go at that moment) once the last block and the end had their
    // time on the cable and the card its silence limit, not before and not long after.
    const auto& sent = port->SentMessages();
    ASSERT_FALSE(sent.empty());
    const std::uint64_t givenUp = sent.back().at;
    std::size_t end = sent.size();
    while (end > 0 && sent[end - 1].at == givenUp) --end;
    ASSERT_GE(end, 2u);
    EXPECT_GE(givenUp, sent[end - 2].arrived + kBlockSilenceLimit);
    EXPECT_LT(givenUp, sent[end - 1].arrived + 5000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlowCableRunTest,
    ::testing::Values(SlowCableCase{"Unpaced", 0, {}, TransferOutcome::kCompleted},
                      SlowCableCase{"UnpacedWithAWaitAtABlock", 0, {"wait:at=block,block=2,ms=500"},
                                    TransferOutcome::kCompleted},
                      SlowCableCase{"PacedWithAWaitAtABlock", kDefaultIntervalTime,
                                    {"wait:at=block,block=20,ms=500"}, TransferOutcome::kCompleted},
                      SlowCableCase{"UnpacedToACardSilentAfterFiveBlocks", 0, {"stop:after=5,in=transmit"},
                                    TransferOutcome::kFailed, true},
                      SlowCableCase{"PacedToACardSilentAfterFiveBlocks", kDefaultIntervalTime,
                                    {"stop:after=5,in=transmit"}, TransferOutcome::kFailed, true},
                      SlowCableCase{"UnpacedToACardThatStopsAfterThreeBlocks", 0,
                                    {"stop:after=3,with=abort,in=transmit"}, TransferOutcome::kFailed}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel

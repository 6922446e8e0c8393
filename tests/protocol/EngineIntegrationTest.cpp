// The engine, the connection and the card operations through libPortlink.so and the stand-in
// instrument over a virtual MIDI device, on real threads and the system clock.

#include <gtest/gtest.h>

#include <ostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "card/CardOperations.h"
#include "protocol/Connection.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/KeepQtLoaded.h"
#include "tests/support/ScriptedInstrument.h"
#include "tests/support/StandInProcess.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using protocol::Bytes;
using testing::SampleFile;
using testing::StandInProcess;
using testing::SelectLastDevice;
using testing::TemporaryFolder;
using testing::WriteFile;

constexpr const char* kInstrumentName = "TestInstrument";

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EngineIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!StandInProcess::Available()) GTEST_SKIP() << "libPortlink.so or vantrel-instrument not built";
    vantrel::testing::KeepQtLoaded();
    fs::create_directory(Card());
    fs::create_directory(Devices());
  }
  void TearDown() override {
    if (connected_) CloseConnection(*engine);
    engine.reset();
    if (binding) binding->Release();
    standIn.Stop();
  }

  fs::path Card() const { return folder.Path() / "card"; }
  fs::path Devices() const { return folder.Path() / "devices"; }

  // Starts the stand-in with `options` and connects to it as the program does.
  void Connect(const std::vector<std::string>& options = {}) {
    ASSERT_TRUE(standIn.Start(Devices(), Card(), kInstrumentName, options));
    binding = std::make_unique<CPortBinding>();
    ASSERT_TRUE(binding->Bind());
    SelectLastDevice(*binding);
    engine = std::make_unique<TransactionEngine>(*binding, clock);
    engine->SetPacing(0, kDefaultIntervalByteCount);
    connected_ = OpenConnection(*engine, ui);
    ASSERT_TRUE(connected_) << "messages shown: " << scripted.MessageNumbers().size();
  }

  TemporaryFolder folder;
  StandInProcess standIn;
  SystemClock clock;
  std::unique_ptr<CPortBinding> binding;
  std::unique_ptr<TransactionEngine> engine;
  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
  bool connected_ = false;
};

TEST_F(EngineIntegrationTest, ListsCreatesRenamesAndDeletes) {
  fs::create_directory(Card() / "SONGS");
  WriteFile(Card() / "SONGS" / "A.MID", SampleFile(10));
  WriteFile(Card() / "B.MID", SampleFile(20));
  Connect();
  CCardFolderTree tree;
  CardOperations card(tree, *engine, scripted);

  NameTreeNode* songs = card.OpenPath("0:\\SONGS");
  ASSERT_NE(songs, nullptr);
  NameTreeNode* a = card.FindNodeByPath("0:\\SONGS\\A.MID");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(tree.GetEntrySize(a), 10);
  EXPECT_EQ(tree.GetEntrySize(card.FindNodeByPath("0:\\B.MID")), 20);

  NameTreeNode* made = card.CreateFolder(tree.CardRoot(), "NEW");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(fs::is_directory(Card() / "NEW"));
  EXPECT_EQ(card.CreateFolder(tree.CardRoot(), "NEW"), nullptr) << "the name is taken";

  ASSERT_TRUE(card.RenameEntry(a, "C.MID"));
  EXPECT_EQ(ReadFile(Card() / "SONGS" / "C.MID"), SampleFile(10));

  EXPECT_FALSE(card.DeleteEntry(songs)) << "a folder with entries stays";
  ASSERT_TRUE(card.DeleteEntry(made));
  EXPECT_FALSE(fs::exists(Card() / "NEW"));
  ASSERT_TRUE(card.DeleteEntry(card.FindNodeByPath("0:\\B.MID")));
  EXPECT_FALSE(fs::exists(Card() / "B.MID"));

  std::uint32_t freeBytes = 0;
  EXPECT_EQ(engine->QueryFreeSpace(&freeBytes), TxOk);
  EXPECT_GT(freeBytes, 0u);
}

// The stand-in's device is the last of both lists: the library's own numbering tells the
// program that both ports are on a virtual device, and asking moves neither port.
TEST_F(EngineIntegrationTest, TheStandInsDeviceIsVirtualOnBothPorts) {
  Connect();
  const std::uint32_t input = binding->GetDeviceId(PORTLINK_KIND_INPUT);
  const std::uint32_t output = binding->GetDeviceId(PORTLINK_KIND_OUTPUT);
  EXPECT_TRUE(binding->OnVirtualDevice(PORTLINK_KIND_INPUT));
  EXPECT_TRUE(binding->OnVirtualDevice(PORTLINK_KIND_OUTPUT));
  EXPECT_EQ(binding->GetDeviceId(PORTLINK_KIND_INPUT), input);
  EXPECT_EQ(binding->GetDeviceId(PORTLINK_KIND_OUTPUT), output);
}

TEST_F(EngineIntegrationTest, FindsAnInstrumentThatAnswersOnlyOnDeviceThree) {
  WriteFile(Card() / "A.MID", SampleFile(5));
  Connect({"--device", "3"});
  EXPECT_EQ(engine->DeviceNumber(), 3);
  protocol::ListEntry entry;
  ASSERT_EQ(engine->ListFirst("0:", &entry), TxOk);
  EXPECT_EQ(entry.name, "A.MID");
}

// The stand-in at full speed outruns any reader, and the reply queue holds 99 messages; a
// tenth of a megabaud keeps the test short and the queue far from full.
const std::vector<std::string> kFastCable = {"--baud", "1000000"};

TEST_F(EngineIntegrationTest, FilesMoveByteForByteBothWays) {
  Connect();
  for (std::size_t size : {0u, 1u, 210u, 211u, 100000u}) {
    SCOPED_TRACE(size);
    const Bytes file = SampleFile(size);
    std::string name = "F";
    name += std::to_string(size);
    name += ".MID";
    engine->Progress().currentFileBytes = 0;
    ASSERT_EQ(engine->TransmitFile("0:\\" + name, file), TxOk);
    EXPECT_EQ(ReadFile(Card() / name), file);
    EXPECT_EQ(engine->Progress().currentFileBytes.load(), size);
    // The stand-in at full speed outruns the library's input buffers on a long file; that
    // one comes back over a paced cable below.
    if (size > 10000) continue;
    Bytes received(size, 0xEE);
    ASSERT_EQ(engine->ReceiveFile("0:\\" + name, received), TxOk);
    EXPECT_EQ(received, file);
  }
}

TEST_F(EngineIntegrationTest, LongFileArrivesByteForByteOverAPacedCable) {
  const Bytes file = SampleFile(100000);
  WriteFile(Card() / "LONG.MID", file);
  Connect({"--baud", "1000000"});
  Bytes received(file.size(), 0xEE);
  ASSERT_EQ(engine->ReceiveFile("0:\\LONG.MID", received), TxOk)
      << engine->DroppedReplies() << " replies dropped";
  EXPECT_EQ(received, file);
  EXPECT_EQ(engine->Progress().currentFileBytes.load(), file.size());
}

// The port takes an unpaced file at once; over a cable of 31250 baud its last block reaches the
// instrument seconds later, longer than the card may be silent after the end of a file.
TEST_F(EngineIntegrationTest, UnpacedTransmitOverACableOfMidiSpeed) {
  Connect({"--baud", "31250"});
  const Bytes file = SampleFile(8000);  // about 3 s on the cable
  ASSERT_EQ(engine->TransmitFile("0:\\SLOW.MID", file), TxOk);
  EXPECT_EQ(ReadFile(Card() / "SLOW.MID"), file);
}

TEST_F(EngineIntegrationTest, PacedTransmitAndAReceiveOfAChangedSize) {
  Connect();
  engine->SetPacing(kDefaultIntervalTime, kDefaultIntervalByteCount);
  const Bytes file = SampleFile(1000);
  ASSERT_EQ(engine->TransmitFile("0:\\P.MID", file), TxOk);
  EXPECT_EQ(ReadFile(Card() / "P.MID"), file);
  Bytes tooLong(1001);
  EXPECT_EQ(engine->ReceiveFile("0:\\P.MID", tooLong), TxRefused);
  Bytes missing(5);
  EXPECT_EQ(engine->ReceiveFile("0:\\NONE.MID", missing), TxRefused);
  // The connection still works after the refusals.
  Bytes received(1000);
  ASSERT_EQ(engine->ReceiveFile("0:\\P.MID", received), TxOk);
  EXPECT_EQ(received, file);
}

// --- Every fault of the stand-in, with the result it must give; the connection goes on ---

struct FaultCase {
  const char* name;
  std::vector<std::string> faults;
  // What the program does against the fault, given the card folder; the result it reports.
  std::function<int(TransactionEngine&, const fs::path& card)> run;
  int expected;
  bool connectionSurvives = true;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

const Bytes kCardFile = SampleFile(1000);

int ReceiveCardFile(TransactionEngine& engine, const fs::path&) {
  Bytes received(kCardFile.size());
  TxResult result = engine.ReceiveFile("0:\\R.MID", received);
  return result == TxOk && received != kCardFile ? -1 : result;
}

int TransmitCardFile(TransactionEngine& engine, const fs::path& card) {
  // Paced as the program is by default, so that the instrument's HsWait after a block comes
  // before the next block leaves, as over a cable.
  engine.SetPacing(kDefaultIntervalTime, kDefaultIntervalByteCount);
  TxResult result = engine.TransmitFile("0:\\T.MID", kCardFile);
  return result == TxOk && ReadFile(card / "T.MID") != kCardFile ? -1 : result;
}

int ListRoot(TransactionEngine& engine, const fs::path&) {
  CCardFolderTree tree;
  ScriptedUserInterface scripted;
  CardOperations card(tree, engine, scripted);
  if (!card.ListFolder(nullptr).Complete()) return -1;
  // The card holds R.MID only; a listing that repeated an entry would show more.
  return tree.ChildCount(tree.CardRoot()) == 1 && card.FindNodeByPath("0:\\R.MID") ? 0 : -1;
}

class FaultMatrixIntegrationTest : public EngineIntegrationTest,
                                   public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultMatrixIntegrationTest, GivesItsResultAndTheNextTransactionWorks) {
  if (!StandInProcess::Available()) GTEST_SKIP();
  const FaultCase& c = GetParam();
  WriteFile(Card() / "R.MID", kCardFile);
  std::vector<std::string> options;
  for (const std::string& fault : c.faults) {
    options.push_back("--fault");
    options.push_back(fault);
  }
  Connect(options);
  EXPECT_EQ(c.run(*engine, Card()), c.expected);
  if (c.connectionSurvives) {
    std::uint32_t freeBytes = 0;
    EXPECT_EQ(engine->QueryFreeSpace(&freeBytes), TxOk);
    protocol::ListEntry first;
    EXPECT_EQ(engine->ListFirst("0:", &first), TxOk);
  }
}

INSTANTIATE_TEST_SUITE_P(
    StandInFaults, FaultMatrixIntegrationTest,
    ::testing::Values(
        FaultCase{"ListRefused", {"nak:on=ListFirstRequest"},
                  [](TransactionEngine& e, const fs::path&) { return int(e.ListFirst("0:")); }, TxRefused},
        FaultCase{"DeleteUnanswered", {"silence:on=DeleteFileRequest"},
                  [](TransactionEngine& e, const fs::path&) { return int(e.DeleteFileOnCard("0:\\R.MID")); },
                  TxTimeout},
        FaultCase{"CreateAnsweredLate", {"delay:on=CreateFolderRequest,ms=3000"},
                  [](TransactionEngine& e, const fs::path& card) {
                    TxResult r = e.CreateCardFolder("0:\\NEW");
                    return r == TxOk && !fs::is_directory(card / "NEW") ? -1 : int(r);
                  },
                  TxOk},
        FaultCase{"ListingEndedByAcknowledgement", {"list-ack"}, ListRoot, 0},
        FaultCase{"WaitBeforeTransmit", {"wait:at=request,ms=2500"}, TransmitCardFile, TxOk},
        FaultCase{"WaitDuringTransmit", {"wait:at=block,block=2,ms=500"}, TransmitCardFile, TxOk},
        FaultCase{"WaitAtTheEnd", {"wait:at=end,ms=1000"}, TransmitCardFile, TxOk},
        FaultCase{"ResendRequested", {"resend"}, TransmitCardFile, TxOk},
        FaultCase{"TransmitStoppedByCancel", {"stop:after=2,with=cancel,in=transmit"}, TransmitCardFile,
                  TxRefused},
        FaultCase{"BadChecksum", {"bad-checksum:block=2"}, ReceiveCardFile, TxRefused},
        FaultCase{"BadBlockNumber", {"bad-number:block=2"}, ReceiveCardFile, TxRefused},
        FaultCase{"BadCount", {"bad-count:block=2"}, ReceiveCardFile, TxRefused},
        FaultCase{"ReceiveFallsSilent", {"stop:after=2,with=silence,in=receive"}, ReceiveCardFile, TxTimeout},
        FaultCase{"ReceiveAborted", {"stop:after=2,with=abort,in=receive"}, ReceiveCardFile, TxRefused},
        FaultCase{"MessagesInPieces", {"pieces:size=7"}, ReceiveCardFile, TxOk},
        FaultCase{"RealTimeBytes", {"realtime:every=5"}, ReceiveCardFile, TxOk},
        FaultCase{"StrayBytes", {"stray:on=FileSizeRequest"}, ReceiveCardFile, TxOk},
        FaultCase{"OverlongMessage", {"overlong:on=FileSizeRequest"}, ReceiveCardFile, TxOk},
        // The input port says the device went away: the receive ends at once, not by its silence limit.
        FaultCase{"Disconnected", {"disconnect:block=2,in=receive"}, ReceiveCardFile, TxSendFailed, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineIntegrationTest, InstrumentNotReadyForRemoteModeIsReported) {
  ASSERT_TRUE(standIn.Start(Devices(), Card(), kInstrumentName, {"--fault", "not-ready"}));
  binding = std::make_unique<CPortBinding>();
  ASSERT_TRUE(binding->Bind());
  SelectLastDevice(*binding);
  engine = std::make_unique<TransactionEngine>(*binding, clock);
  EXPECT_FALSE(OpenConnection(*engine, ui));
  EXPECT_EQ(scripted.MessageNumbers(), std::vector<int>{kMessageNoRemoteMode});
}

}  // namespace
}  // namespace vantrel

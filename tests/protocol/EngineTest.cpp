// The transaction engine against an instrument scripted in the test, on the fake clock.

#include <gtest/gtest.h>

#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "protocol/TransactionEngine.h"
#include "tests/support/ScriptedInstrument.h"

namespace vantrel {
namespace {

using testing::DataBlocksOf;
using testing::DecodeBlocks;
using testing::SampleFile;
using testing::ScriptedInstrument;
using protocol::Bytes;
using protocol::MessageKind;
using Request = ScriptedInstrument::Request;

// Close to the 32-bit wrap, so that most deadlines straddle it.
constexpr std::uint32_t kNearWrap = 0xFFFFFFFFu - 700;

class EngineTest : public ::testing::Test {
 protected:
  // Starts the fake clock near the 32-bit wrap by default, so most waits in these tests cross it;
  // DeadlineTest passes in other start values.
  explicit EngineTest(std::uint32_t clockStart = kNearWrap) : clock(clockStart) {}

  // Milliseconds from the last request to now.
  std::uint64_t SinceLastRequest() const {
    // Requires at least one recorded request, since back() on an empty list is undefined. Request
    // times and Passed() share the same count from the fixture's start, so the difference is the
    // time since the engine last sent anything.
    return clock.Passed() - instrument.Requests().back().time;
  }
  void ReplyOn(const std::string& request, Bytes reply, std::uint32_t delay = 0) {
    // Copies the name, reply and delay into the handler because it runs long after ReplyOn
    // returns. A request with any other name gets no answer.
    instrument.OnRequest([this, request, reply, delay](const Request& r) {
      if (r.name == request) instrument.Reply(reply, delay);
    });
  }

  // The declaration order is the construction order. The clock must come first because the
  // instrument and the engine take it at construction, and the engine also needs the instrument.
  FakeClock clock;
  ScriptedInstrument instrument{clock};
  TransactionEngine engine{instrument, clock};
};

// --- Deadlines ---

struct Deadline {
  // The name is used only to print the case and to build its test name.
  const char* operation;
  // Returns int so that bool results from ProbeDevice and EnterRemoteMode share one table with
  // TxResult values; for those two, an expected value of 0 means false.
  std::function<int(TransactionEngine&)> run;
  int expected;
  std::uint64_t limit;  // milliseconds from the request that ends with no answer
};

// Lets gtest print a failing parameter by its operation name instead of dumping the struct's raw
// bytes.
void PrintTo(const Deadline& c, std::ostream* os) { *os << '"' << c.operation << '"'; }

class DeadlineTest : public EngineTest,
                     public ::testing::WithParamInterface<std::tuple<Deadline, std::uint32_t>> {
 protected:
  // The second tuple element is the clock's starting value. It reaches the base constructor before
  // the instrument and the engine are built on that clock.
  DeadlineTest() : EngineTest(std::get<1>(GetParam())) {}
};

// No handler is installed, so nothing answers. The engine must give up only once more than the
// limit has passed: Probe, limit 1000, ends at 1001 ms; CreateFolder, limit 10000, ends at 10001
// ms.
TEST_P(DeadlineTest, SilentInstrumentEndsTheTransactionOneMillisecondAfterItsLimit) {
  const Deadline& deadline = std::get<0>(GetParam());
  EXPECT_EQ(deadline.run(engine), deadline.expected);
  EXPECT_EQ(SinceLastRequest(), deadline.limit + 1);
}

// Every command has a 2000 ms limit except Probe at 1000 and CreateFolder at 10000. ListNext runs
// here with no ListFirst before it.
const Deadline kDeadlines[] = {
    {"Probe", [](TransactionEngine& e) { return int(e.ProbeDevice(0, nullptr)); }, 0, 1000},
    {"RemoteMode", [](TransactionEngine& e) { return int(e.EnterRemoteMode(0, nullptr)); }, 0, 2000},
    {"CreateFolder", [](TransactionEngine& e) { return int(e.CreateCardFolder("0:\\D")); }, TxTimeout, 10000},
    {"DeleteFile", [](TransactionEngine& e) { return int(e.DeleteFileOnCard("0:\\A")); }, TxTimeout, 2000},
    {"Rename", [](TransactionEngine& e) { return int(e.RenameCardEntry("0:\\A", "0:\\B")); }, TxTimeout, 2000},
    {"DeleteFolder", [](TransactionEngine& e) { return int(e.DeleteCardFolder("0:\\D")); }, TxTimeout, 2000},
    {"ListFirst", [](TransactionEngine& e) { return int(e.ListFirst("0:")); }, TxTimeout, 2000},
    {"ListNext", [](TransactionEngine& e) { return int(e.ListNext()); }, TxTimeout, 2000},
    {"FreeSpace", [](TransactionEngine& e) { return int(e.QueryFreeSpace()); }, TxTimeout, 2000},
    {"FileSize", [](TransactionEngine& e) { return int(e.QueryFileSize("0:\\A")); }, TxTimeout, 2000},
    {"BeginTransmit", [](TransactionEngine& e) { return int(e.BeginTransmit(5, "0:\\A")); }, TxTimeout, 2000},
    {"EndTransmit", [](TransactionEngine& e) { return int(e.EndTransmit()); }, TxTimeout, 2000},
};

// Combine gives 12 operations times 3 clock starts, 36 cases. Starting at 0xFFFFFFFF wraps the
// counter in the first millisecond; starting at kNearWrap wraps it after 701 ms, which falls
// inside every limit in the table.
INSTANTIATE_TEST_SUITE_P(
    AcrossTheWrap, DeadlineTest,
    ::testing::Combine(::testing::ValuesIn(kDeadlines), ::testing::Values(0u, kNearWrap, 0xFFFFFFFFu)),
    [](const auto& info) {
      // Builds names such as "Probe_0" and "Probe_4294967295". gtest accepts only letters, digits
      // and underscores here, which these names keep to.
      return std::string(std::get<0>(info.param).operation) + "_" +
             std::to_string(std::get<1>(info.param));
    });

TEST_F(EngineTest, RemoteModeQueryFollowsTheModeSetAfterHalfASecond) {
  // Nothing answers the mode query, so entering fails. The point of the test is the order and
  // timing of what was sent.
  EXPECT_FALSE(engine.EnterRemoteMode(2, nullptr));
  ASSERT_EQ(instrument.RequestNames(), (std::vector<std::string>{"RemoteModeSet", "ModeQuery"}));
  EXPECT_EQ(instrument.Requests()[0].bytes, protocol::BuildRemoteModeSet(2, 1));
  // The query follows the mode-set request by exactly 500 ms of fake time.
  EXPECT_EQ(instrument.Requests()[1].time - instrument.Requests()[0].time, 500u);
}

// --- HsWait extends the deadline of the two handshakes by 10 s each ---

struct WaitCase {
  const char* name;
  // true runs EndTransmit, false runs BeginTransmit.
  bool endTransmit;
  // Every pair is scheduled when the request arrives, each with its own delay measured from that
  // request rather than from the previous reply.
  std::vector<std::pair<std::uint32_t, MessageKind>> replies;  // delay after the request
  int expected;
  std::uint64_t endsAt;  // milliseconds after the request
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

// `kind` every 5 s for 20 minutes.
std::vector<std::pair<std::uint32_t, MessageKind>> EveryFiveSeconds(MessageKind kind) {
  std::vector<std::pair<std::uint32_t, MessageKind>> replies;
  for (std::uint32_t at = 1000; at < 20 * 60 * 1000; at += 5000) replies.emplace_back(at, kind);
  return replies;
}

class HsWaitTest : public EngineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(HsWaitTest, ExtendsTheLimit) {
  const WaitCase& c = GetParam();
  // Capturing c by reference is fine because GetParam() outlives the transaction. Every request,
  // whatever its name, schedules the whole reply list.
  instrument.OnRequest([&](const Request&) {
    for (auto [delay, kind] : c.replies) instrument.Reply(protocol::BuildHandshake(kind, 0), delay);
  });
  TxResult result = c.endTransmit ? engine.EndTransmit() : engine.BeginTransmit(1, "0:\\A.MID");
  EXPECT_EQ(result, c.expected);
  EXPECT_EQ(SinceLastRequest(), c.endsAt);
}

// The extension adds 10000 ms to the 2000 ms limit rather than counting from the wait. In
// BeginWaitAt1900, the deadline is 12000 and the engine ends at 12001, not 11901. HsReady at 11999
// still counts as in time, while HsReady at 12002 is too late. In EndTwoWaits, the limit is 2000 +
// 2 × 10000, so it ends at 22001. After EndTransmit, HsReady means resend, and HsAbort or HsCancel
// mean a refusal.
INSTANTIATE_TEST_SUITE_P(
    Handshakes, HsWaitTest,
    ::testing::Values(
        WaitCase{"BeginWaitAt1900", false, {{1900, MessageKind::HsWait}}, TxTimeout, 12001},
        WaitCase{"BeginWaitThenReady", false,
                 {{1900, MessageKind::HsWait}, {11999, MessageKind::HsReady}}, TxOk, 11999},
        WaitCase{"BeginReadyTooLate", false,
                 {{1900, MessageKind::HsWait}, {12002, MessageKind::HsReady}}, TxTimeout, 12001},
        WaitCase{"BeginCancelled", false, {{10, MessageKind::HsCancel}}, TxRefused, 10},
        WaitCase{"EndTwoWaits", true,
                 {{100, MessageKind::HsWait}, {200, MessageKind::HsWait}}, TxTimeout, 22001},
        WaitCase{"EndWaitThenComplete", true,
                 {{1900, MessageKind::HsWait}, {11999, MessageKind::HsComplete}}, TxOk, 11999},
        WaitCase{"EndCompleteTooLate", true, {{2002, MessageKind::HsComplete}}, TxTimeout, 2001},
        WaitCase{"EndResend", true, {{5, MessageKind::HsReady}}, TxResend, 5},
        // An instrument that asks to wait every 5 s without end: five minutes is the most.
        WaitCase{"BeginEndlessWaits", false, EveryFiveSeconds(MessageKind::HsWait), TxTimeout, 300001},
        WaitCase{"EndEndlessWaits", true, EveryFiveSeconds(MessageKind::HsWait), TxTimeout, 300001},
        WaitCase{"EndAborted", true, {{5, MessageKind::HsAbort}}, TxRefused, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Command replies ---

struct ReplyCase {
  const char* name;
  std::function<int(TransactionEngine&)> run;
  Bytes reply;
  int expected;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class CommandReplyTest : public EngineTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(CommandReplyTest, EndsWithTheResultTheReplyCalledFor) {
  // Every request gets the case's reply 3 ms later, whatever its name.
  instrument.OnRequest([&](const Request&) { instrument.Reply(GetParam().reply, 3); });
  EXPECT_EQ(GetParam().run(engine), GetParam().expected);
}

// Four small factories give the command lambdas that the reply table below shares.
std::function<int(TransactionEngine&)> Create() {
  return [](TransactionEngine& e) { return int(e.CreateCardFolder("0:\\D")); };
}
std::function<int(TransactionEngine&)> List() {
  return [](TransactionEngine& e) { return int(e.ListFirst("0:")); };
}
std::function<int(TransactionEngine&)> FreeSpace() {
  return [](TransactionEngine& e) { return int(e.QueryFreeSpace()); };
}
std::function<int(TransactionEngine&)> FileSize() {
  return [](TransactionEngine& e) { return int(e.QueryFileSize("0:\\A")); };
}

// The message ended early: its first `length` - 1 bytes, then F7.
Bytes Cut(Bytes message, std::size_t length) {
  // Requires length of at least 1. Cut(m, 11) keeps m's first 10 bytes and appends the end byte,
  // giving an 11-byte message that is still properly terminated but lacks its tail.
  message.resize(length - 1);
  message.push_back(protocol::kSysExEnd);
  return message;
}

// A reply's device number need not match the request's: an ack from device 9 completes a command
// sent to device 0. A cut list reply is ignored and the command times out, but a cut file-size
// reply ends in a refusal. A list reply with its second argument false does not answer ListFirst.
// An HsWait does not extend a file-size query; it refuses it.
INSTANTIATE_TEST_SUITE_P(
    Replies, CommandReplyTest,
    ::testing::Values(
        ReplyCase{"CreateAck", Create(), protocol::BuildCommandAck(0), TxOk},
        ReplyCase{"CreateNak", Create(), protocol::BuildCommandNak(0), TxRefused},
        ReplyCase{"AckFromAnotherDeviceNumber", Create(), protocol::BuildCommandAck(9), TxOk},
        ReplyCase{"ListEntry", List(), protocol::BuildListReply(0, true, 0, 5, "A.MID"), TxOk},
        ReplyCase{"ListNak", List(), protocol::BuildCommandNak(0), TxRefused},
        // An acknowledgement carries no entry: the listing ends.
        ReplyCase{"ListAck", List(), protocol::BuildCommandAck(0), TxRefused},
        ReplyCase{"ListNextReplyToListFirst", List(), protocol::BuildListReply(0, false, 0, 5, "A"),
                  TxTimeout},
        ReplyCase{"ListReplyWithoutSize", List(),
                  Cut(protocol::BuildListReply(0, true, 0, 5, "A"), 11), TxTimeout},
        ReplyCase{"FreeSpaceReply", FreeSpace(), protocol::BuildFreeSpaceReply(0, 1234), TxOk},
        ReplyCase{"FreeSpaceAck", FreeSpace(), protocol::BuildCommandAck(0), TxRefused},
        ReplyCase{"FileSizeReply", FileSize(), protocol::BuildFileSizeReply(0, 77), TxOk},
        ReplyCase{"FileSizeAnsweredByWait", FileSize(), protocol::BuildHandshake(MessageKind::HsWait, 0),
                  TxRefused},
        ReplyCase{"FileSizeReplyCutBeforeTheSize", FileSize(),
                  Cut(protocol::BuildFileSizeReply(0, 77), 10), TxRefused}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ListRepliesHandBackTheirEntry) {
  instrument.OnRequest([&](const Request& r) {
    // The reply carries the full path, but the entry comes back with only its name, "A.MID", below
    // the listed folder.
    if (r.name == "ListFirst") instrument.Reply(protocol::BuildListReply(0, true, 0x11, 0x0FFFFFFF, "0:\\DIR\\A.MID"));
  });
  protocol::ListEntry entry;
  ASSERT_EQ(engine.ListFirst("0:\\DIR", &entry), TxOk);
  EXPECT_EQ(entry.name, "A.MID");
  // All 28 low bits of the size pass through unchanged.
  EXPECT_EQ(entry.size, 0x0FFFFFFFu);
  EXPECT_EQ(entry.attribute, 0x11);
  // The request is built from the folder exactly as given, with no trailing separator added.
  EXPECT_EQ(instrument.Requests()[0].bytes, protocol::BuildListFirstRequest(0, "0:\\DIR"));
}

// An acknowledgement must not hand back the previous reply's values as new ones: a listing
// would repeat its last entry for ever and a free-space query would report a file's size.
TEST_F(EngineTest, AcknowledgementNeverHandsBackAnEarlierReplysValues) {
  instrument.OnRequest([&](const Request& r) {
    if (r.name == "ListFirst") instrument.Reply(protocol::BuildListReply(0, true, 0, 5, "A.MID"));
    if (r.name == "FileSize") instrument.Reply(protocol::BuildFileSizeReply(0, 999));
    if (r.name == "ListNext" || r.name == "FreeSpace") instrument.Reply(protocol::BuildCommandAck(0));
  });
  protocol::ListEntry entry;
  ASSERT_EQ(engine.ListFirst("0:", &entry), TxOk);
  // The entry is preset with values no reply here carries, so any write to it on the refused
  // ListNext would show.
  protocol::ListEntry next{0x7F, 42, "untouched"};
  EXPECT_EQ(engine.ListNext(&next), TxRefused);
  EXPECT_EQ(next.name, "untouched");

  ASSERT_EQ(engine.QueryFileSize("0:\\A.MID"), TxOk);
  // Preset for the same reason: the 999 from the earlier file-size reply must not appear here.
  std::uint32_t freeBytes = 7;
  EXPECT_EQ(engine.QueryFreeSpace(&freeBytes), TxRefused);
  EXPECT_EQ(freeBytes, 7u);
}

// A reply that comes after its command timed out answers that command, not the next one: a
// late acknowledgement must not turn the next command's refusal into a success, nor a late
// list reply put another folder's entry into this folder's listing.
TEST_F(EngineTest, ReplyLeftFromAnEarlierExchangeIsNotTheNextOnesAnswer) {
  instrument.OnRequest([&](const Request& r) {
    // The NAK arrives 100 ms after the request. The ack queued below must already have been
    // dropped by then, or the command would report TxOk.
    if (r.name == "DeleteFile") instrument.Reply(protocol::BuildCommandNak(0), 100);
    if (r.name == "ListFirst") instrument.Reply(protocol::BuildListReply(0, true, 0, 5, "OWN.MID"), 100);
  });
  // A delay of 0 delivers the ack at once, while the engine is idle. The engine has to discard it
  // rather than keep it for the next command.
  instrument.Reply(protocol::BuildCommandAck(0));  // arrives while no transaction runs
  EXPECT_EQ(engine.DeleteFileOnCard("0:\\A.MID"), TxRefused);

  // Same as above for a listing: OTHER.MID arrives idle, and only OWN.MID, 100 ms after the
  // ListFirst request, may fill the entry.
  instrument.Reply(protocol::BuildListReply(0, true, 0, 9, "OTHER.MID"));
  protocol::ListEntry entry;
  ASSERT_EQ(engine.ListFirst("0:\\DIR", &entry), TxOk);
  EXPECT_EQ(entry.name, "OWN.MID");
}

// --- A cancelled step ---

// The card may still answer a request whose step the user cancelled. The cancelled request ends
// at once; the next request, in the next step, first waits for that answer (until the cancelled
// request's own limit, and at least the command limit from the cancel) and drops it, so that it
// cannot pass for its own answer.
enum class Cancelled { kListing, kRename, kNewFolder };

struct LateAnswerCase {
  // The name is used only to print the case and to build its test name.
  const char* name;
  Cancelled request;         // acknowledged when it is a change
  std::uint32_t lateAnswer;  // after the cancelled request; 0: never
  // Measured from the cancelled request to the next one sent. No request goes out while the engine
  // drains the late answer.
  std::uint64_t nextSentAt;  // the next request, after the cancelled one
};

void PrintTo(const LateAnswerCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class CancelledRequestTest : public EngineTest, public ::testing::WithParamInterface<LateAnswerCase> {};

TEST_P(CancelledRequestTest, ItsLateAnswerIsNotTheNextRequestsAnswer) {
  int requests = 0;
  // The first request gets the scripted late answer, or none when lateAnswer is 0. Later ListFirst
  // requests get OWN.MID 400 ms after they are sent.
  instrument.OnRequest([&](const Request& r) {
    if (++requests == 1) {
      if (GetParam().lateAnswer == 0) return;
      // A late acknowledgement taken for a listing's answer would end it empty.
      instrument.Reply(GetParam().request == Cancelled::kListing ? protocol::BuildListReply(0, true, 0, 5, "OLD.MID")
                                                                 : protocol::BuildCommandAck(0),
                       GetParam().lateAnswer);
    } else if (r.name == "ListFirst") {
      instrument.Reply(protocol::BuildListReply(0, true, 0, 9, "OWN.MID"), 400);
    }
  });
  // Cancels 100 ms into the first request, so the cancelled call returns exactly 100 ms after
  // sending.
  clock.After(100, [&] { engine.CancelStep(); });
  const TxResult cancelled = GetParam().request == Cancelled::kRename      ? engine.RenameCardEntry("0:\\A", "0:\\B")
                             : GetParam().request == Cancelled::kNewFolder ? engine.CreateCardFolder("0:\\DIR")
                                                                            : engine.ListFirst("0:\\OLD");
  EXPECT_EQ(cancelled, TxCancelled);
  EXPECT_EQ(SinceLastRequest(), 100u);
  // Clears the cancel so that the next step is not cancelled before it starts.
  engine.ForgetStepCancel();

  protocol::ListEntry entry;
  ASSERT_EQ(engine.ListFirst("0:\\NEW", &entry), TxOk);
  EXPECT_EQ(entry.name, "OWN.MID");
  ASSERT_EQ(instrument.Requests().size(), 2u);
  // In ArrivesBeforeTheNextAnswer, the cancel comes at 100, OLD.MID arrives at 300 and is dropped,
  // the next ListFirst goes out at 300, and OWN.MID arrives at 700. The never-answered cases wait
  // until the later of the two bounds, the request's own limit plus 1 or 100 + kCommandLimit + 1.
  EXPECT_EQ(instrument.Requests()[1].time - instrument.Requests()[0].time, GetParam().nextSentAt);
}

INSTANTIATE_TEST_SUITE_P(
    LateAnswers, CancelledRequestTest,
    ::testing::Values(LateAnswerCase{"ArrivesBeforeTheNextAnswer", Cancelled::kListing, 300, 300},
                      LateAnswerCase{"ArrivesWhileTheNextWaits", Cancelled::kListing, 2000, 2000},
                      LateAnswerCase{"NeverArrives", Cancelled::kListing, 0, 100 + kCommandLimit + 1},
                      LateAnswerCase{"RenameAcknowledgedLate", Cancelled::kRename, 300, 300},
                      // A new folder may take the card its whole longer limit.
                      LateAnswerCase{"NewFolderAcknowledgedLate", Cancelled::kNewFolder, 5000, 5000},
                      LateAnswerCase{"NewFolderNeverAcknowledged", Cancelled::kNewFolder, 0, kCreateFolderLimit + 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The wait for a late answer belongs to the next step, and that step's own Cancel ends it at
// once too; the step after it still waits out the rest.
TEST_F(EngineTest, ACancelEndsTheWaitForAnEarlierRequestsLateAnswer) {
  // No handler is installed, so the rename is never answered and its late answer never comes.
  clock.After(100, [&] { engine.CancelStep(); });
  EXPECT_EQ(engine.RenameCardEntry("0:\\A", "0:\\B"), TxCancelled);
  engine.ForgetStepCancel();
  clock.After(200, [&] { engine.CancelStep(); });
  // The second step ends at 300, during the drain wait, before it has sent its request. Hence only
  // the rename appears in the request list.
  EXPECT_EQ(engine.ListFirst("0:"), TxCancelled);
  EXPECT_EQ(clock.Passed(), 300u);
  EXPECT_EQ(instrument.Requests().size(), 1u);
  engine.ForgetStepCancel();

  ReplyOn("ListFirst", protocol::BuildListReply(0, true, 0, 5, "A.MID"));
  EXPECT_EQ(engine.ListFirst("0:"), TxOk);
  // The third step still waits out the rest of the first cancel's bound, 100 + kCommandLimit + 1
  // from the clock's start, before sending.
  EXPECT_EQ(instrument.Requests().back().time, 100 + kCommandLimit + 1);
}

// What the engine waits for between messages (the mode change's pause, a busy library) ends as
// soon as the step is cancelled.
struct PauseCase {
  const char* name;
  // true means the operation succeeded, so a cancelled pause must make run return false.
  std::function<bool(TransactionEngine&, ScriptedInstrument&)> run;  // true: it ended well
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class CancelledPauseTest : public EngineTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(CancelledPauseTest, EndsAtOnce) {
  // Every case is cancelled at 100 ms. Both the result and the elapsed time are checked, so a
  // pause that finished its own length would fail.
  clock.After(100, [&] { engine.CancelStep(); });
  EXPECT_FALSE(GetParam().run(engine, instrument));
  EXPECT_EQ(clock.Passed(), 100u);
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, CancelledPauseTest,
    ::testing::Values(PauseCase{"BeforeTheModeQuery",
                                [](TransactionEngine& e, ScriptedInstrument& i) {
                                  // Cancelled during the 500 ms pause after the mode-set request,
                                  // so only that request is recorded.
                                  const bool entered = e.EnterRemoteMode(0, nullptr);
                                  // The query is not sent.
                                  return entered || i.Requests().size() != 1;
                                }},
                      PauseCase{"OfferingARefusedMessage",
                                [](TransactionEngine& e, ScriptedInstrument& i) {
                                  // With every send refused, the engine keeps retrying; the cancel
                                  // at 100 ms must end it with TxCancelled rather than
                                  // TxSendFailed.
                                  i.refuseAllDumps = true;
                                  return e.DeleteFileOnCard("0:\\A") != TxCancelled;
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ModeAnswerWithTheWrongLastByteIsNoAnswer) {
  Bytes wrong = protocol::BuildModeReadyReply(0);
  // The reply keeps its length and framing; only the byte at index 7 differs, so the engine must
  // check that byte itself.
  wrong[7] = 0x00;
  ReplyOn("ModeQuery", wrong, 5);
  EXPECT_FALSE(engine.EnterRemoteMode(0, nullptr));
  // The bad reply is ignored, and the query runs to its 2000 ms limit and ends at 2001.
  EXPECT_EQ(SinceLastRequest(), 2001u);
}

TEST_F(EngineTest, ProbeAnsweredFromAnyDeviceNumber) {
  // The engine accepts the probe reply at 300 ms, when it arrives.
  ReplyOn("Probe", protocol::BuildProbeReply(5, 1, 2), 300);
  EXPECT_TRUE(engine.ProbeDevice(5, nullptr));
  EXPECT_EQ(SinceLastRequest(), 300u);
  Bytes notOurs = protocol::BuildProbeReply(0);
  // Changing only the byte at index 2 is enough for the engine to reject the probe reply.
  notOurs[2] = 0x40;
  ReplyOn("Probe", notOurs, 300);
  EXPECT_FALSE(engine.ProbeDevice(0, nullptr));
}

TEST_F(EngineTest, SendingRetriesWhileTheLibraryIsBusyAndGivesUpAfterTwoSeconds) {
  // The first three sends are refused. The engine retries about every millisecond, so the fourth
  // send goes out at 3 ms and the ack arrives with no further delay.
  instrument.refuseDumps = 3;
  ReplyOn("DeleteFile", protocol::BuildCommandAck(0));
  EXPECT_EQ(engine.DeleteFileOnCard("0:\\A"), TxOk);
  EXPECT_EQ(clock.Passed(), 3u);

  instrument.refuseAllDumps = true;
  const std::uint64_t before = clock.Passed();
  EXPECT_EQ(engine.DeleteFileOnCard("0:\\A"), TxSendFailed);
  // With every send refused, the retries stop once kSendRetryLimit has passed, 1 ms past it.
  EXPECT_EQ(clock.Passed() - before, kSendRetryLimit + 1);
}

// A device that is gone frees no slot: the refusal is not offered again, and every send and
// wait after it ends at once until a new connection's probe finds the device back.
TEST_F(EngineTest, SendRefusedBecauseTheDeviceIsGoneIsNotRetried) {
  instrument.deviceGone = true;
  // A send refused because the device is gone returns at once, with no retry and no time passing.
  EXPECT_EQ(engine.DeleteFileOnCard("0:\\A"), TxSendFailed);
  EXPECT_EQ(clock.Passed(), 0u);
  EXPECT_TRUE(engine.DeviceGone());
  EXPECT_EQ(engine.ListFirst("0:"), TxSendFailed);
  EXPECT_EQ(engine.SendAbort(), TxSendFailed);
  EXPECT_EQ(clock.Passed(), 0u);
  // Only the first refused send reaches the instrument. The later ListFirst and SendAbort fail
  // inside the engine without calling it.
  EXPECT_EQ(instrument.Calls(), std::vector<std::string>{"send refused: no device"});

  instrument.deviceGone = false;
  ReplyOn("Probe", protocol::BuildProbeReply(0), 10);
  // A successful probe is what clears the gone state.
  EXPECT_TRUE(engine.ProbeDevice(0, nullptr));
  EXPECT_FALSE(engine.DeviceGone());
}

TEST_F(EngineTest, RequestsCarryTheDeviceNumberFound) {
  engine.SetDeviceNumber(3);
  (void)engine.DeleteCardFolder("0:\\D");  // only the request is looked at
  EXPECT_EQ(instrument.Requests()[0].bytes, protocol::BuildDeleteFolderRequest(3, "0:\\D"));
  // Checks the literal byte as well as comparing against the builder, so a builder that ignored
  // the device number would not let the first check pass on its own.
  EXPECT_EQ(instrument.Requests()[0].bytes[2], 0x53);
}

// --- The user stops whatever the engine waits for ---

struct StopCase {
  const char* name;
  std::function<int(TransactionEngine&)> run;
  // Runs at 500 ms from the fake clock, while the engine is inside its wait.
  std::function<void(TransactionEngine&)> stop;
  int expected;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class StopTest : public EngineTest, public ::testing::WithParamInterface<StopCase> {};

// The instrument asks to wait and then says nothing more; the user stops half a second later.
TEST_P(StopTest, EndsTheWaitAtOnce) {
  // The HsWait arrives 1 ms after every request, stretching the handshake limits well past 500 ms.
  // Only the stop can end these calls at 500.
  instrument.OnRequest([&](const Request&) { instrument.Reply(protocol::BuildHandshake(MessageKind::HsWait, 0), 1); });
  clock.After(500, [&] { GetParam().stop(engine); });
  EXPECT_EQ(GetParam().run(engine), GetParam().expected);
  EXPECT_EQ(clock.Passed(), 500u);
}

// CancelTransfer and Interrupt are both used, to show that each ends the waits listed below.
const auto kCancel = [](TransactionEngine& e) { e.CancelTransfer(); };
const auto kInterrupt = [](TransactionEngine& e) { e.Interrupt(); };

// Each wait ends at the stop with a refusal. The probe returns bool, mapped here to 1 or 0 so the
// expected 0 means false.
INSTANTIATE_TEST_SUITE_P(
    Waits, StopTest,
    ::testing::Values(
        StopCase{"BeginTransmitCancelled", [](auto& e) { return e.BeginTransmit(1, "0:\\A.MID"); }, kCancel,
                 TxRefused},
        StopCase{"EndTransmitCancelled", [](auto& e) { return e.EndTransmit(); }, kCancel, TxRefused},
        StopCase{"EndTransmitInterrupted", [](auto& e) { return e.EndTransmit(); }, kInterrupt, TxRefused},
        StopCase{"CreateFolderInterrupted", [](auto& e) { return e.CreateCardFolder("0:\\NEW"); }, kInterrupt,
                 TxRefused},
        StopCase{"ProbeInterrupted", [](auto& e) { return e.ProbeDevice(0, nullptr) ? 1 : 0; }, kInterrupt, 0},
        StopCase{"ListingInterrupted", [](auto& e) { return e.ListFirst("0:"); }, kInterrupt, TxRefused}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, AfterAnInterruptACleanUpGetsHalfASecondAndATransferNothing) {
  // Interrupted before any command is sent. Only later calls are limited by it.
  engine.Interrupt();
  ReplyOn("DeleteFile", protocol::BuildCommandAck(0), 400);
  EXPECT_EQ(engine.DeleteFileOnCard("0:\\A.MID"), TxOk);
  EXPECT_EQ(SinceLastRequest(), 400u);
  ReplyOn("DeleteFile", protocol::BuildCommandAck(0), 600);
  // After an interrupt, a command's limit shrinks to kInterruptedLimit. A 400 ms ack still
  // succeeds, while a 600 ms ack arrives after the timeout at limit plus 1.
  EXPECT_EQ(engine.DeleteFileOnCard("0:\\A.MID"), TxTimeout);
  EXPECT_EQ(SinceLastRequest(), kInterruptedLimit + 1);

  const std::uint64_t before = clock.Passed();
  // Transfers and probes are refused at once after an interrupt: no time passes and nothing is
  // sent.
  EXPECT_EQ(engine.TransmitFile("0:\\A.MID", SampleFile(10)), TxRefused);
  EXPECT_FALSE(engine.ProbeDevice(1, nullptr));
  EXPECT_EQ(clock.Passed(), before);
  // The continue flag in the shared progress is left at zero, telling any other reader of
  // Progress() to stop.
  EXPECT_EQ(engine.Progress().continueFlag.load(), 0u);
}

// --- Receiving files ---

class ReceiveTest : public EngineTest {
 protected:
  // The instrument announces `announced` bytes and, after HsReady, sends `blocks` one
  // millisecond apart, then `end` (if any).
  void Serve(std::uint32_t announced, std::vector<Bytes> blocks,
             std::optional<MessageKind> end = MessageKind::HsEnd) {
    // Captures by value because the handler runs after Serve returns. The file-size answer arrives
    // 1 ms after its request. Blocks arrive 1, 2, 3, ... ms after HsReady, and the end handshake
    // arrives 1 ms after the last block.
    instrument.OnRequest([=, this](const Request& r) {
      if (r.name == "FileSize") instrument.Reply(protocol::BuildFileSizeReply(0, announced), 1);
      if (r.name != "HsReady") return;
      std::uint32_t delay = 1;
      for (const Bytes& block : blocks) instrument.Reply(block, delay++);
      if (end) instrument.Reply(protocol::BuildHandshake(*end, 0), delay);
    });
  }
  // The size of the destination is what the engine checks the announced size against.
  TxResult Receive(Bytes& destination) { return engine.ReceiveFile("0:\\F.MID", destination); }
};

class ReceiveSizeTest : public ReceiveTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ReceiveSizeTest, ArrivesByteForByte) {
  const Bytes file = SampleFile(GetParam());
  // DataBlocksOf cuts the file into 210-byte blocks. 210 bytes fills exactly one block, and 211
  // bytes needs a second block holding one byte.
  Serve(static_cast<std::uint32_t>(file.size()), DataBlocksOf(file));
  Bytes destination(file.size());
  ASSERT_EQ(Receive(destination), TxOk);
  EXPECT_EQ(destination, file);
  EXPECT_EQ(engine.Progress().currentFileBytes.load(), file.size());
  std::vector<std::string> expected{"FileSize", "HsReady", "HsComplete"};
  // For an empty file, the engine skips HsReady and goes straight to HsComplete, since no blocks
  // are due.
  if (file.empty()) expected = {"FileSize", "HsComplete"};
  EXPECT_EQ(instrument.RequestNames(), expected);
  // The engine returns to idle after the transfer, so the next transaction can start.
  EXPECT_EQ(engine.Type(), TxIdle);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReceiveSizeTest, ::testing::Values(0, 1, 210, 211, 100000),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

TEST_F(ReceiveTest, SizeDifferentFromTheListingIsRefusedWithoutAnotherMessage) {
  // The instrument announces 999 bytes against a 1000-byte destination. The engine refuses without
  // sending HsReady or HsAbort.
  Serve(999, {});
  Bytes destination(1000);
  EXPECT_EQ(Receive(destination), TxRefused);
  EXPECT_EQ(instrument.RequestNames(), (std::vector<std::string>{"FileSize"}));
}

TEST_F(ReceiveTest, FileThatEndsShortIsNoSuccess) {
  const Bytes file = SampleFile(400);
  // The blocks hold 400 bytes while 500 are announced, so HsEnd arrives after the second block,
  // before the file is complete.
  Serve(500, DataBlocksOf(file));
  Bytes destination(500);
  EXPECT_EQ(Receive(destination), TxRefused);
  EXPECT_EQ(instrument.RequestNames().back(), "HsAbort");
}

struct BadBlock {
  const char* name;
  std::function<void(std::vector<Bytes>&)> spoil;
};

void PrintTo(const BadBlock& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class BadBlockTest : public ReceiveTest, public ::testing::WithParamInterface<BadBlock> {};

TEST_P(BadBlockTest, EndsTheReceiveWithAnAbort) {
  // 630 bytes make three full blocks, numbered 0 to 2, which each spoil function below alters.
  const Bytes file = SampleFile(630);
  std::vector<Bytes> blocks = DataBlocksOf(file);
  GetParam().spoil(blocks);
  Serve(630, blocks);
  Bytes destination(630);
  EXPECT_EQ(Receive(destination), TxRefused);
  // Each fault ends the receive with HsAbort right after HsReady, and the engine still returns to
  // idle.
  EXPECT_EQ(instrument.RequestNames(), (std::vector<std::string>{"FileSize", "HsReady", "HsAbort"}));
  EXPECT_EQ(engine.Type(), TxIdle);
}

// Blocks are damaged by index: b[1] is the middle block. Checksum flips a bit in the byte just
// before the end byte. MoreThanAnnounced appends a fourth block numbered 3 carrying one byte.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadBlockTest,
    ::testing::Values(
        BadBlock{"PreviousBlockAgain", [](auto& b) { b[2] = b[1]; }},
        BadBlock{"SkippedBlock", [](auto& b) { b.erase(b.begin() + 1); }},
        BadBlock{"Checksum", [](auto& b) { b[1][b[1].size() - 2] ^= 0x01; }},
        BadBlock{"DataByteChanged", [](auto& b) { b[1][20] ^= 0x04; }},
        BadBlock{"Count", [](auto& b) { b[1][5] ^= 0x01; }},
        BadBlock{"ByteLost", [](auto& b) { b[1].erase(b[1].begin() + 30); }},
        BadBlock{"MoreThanAnnounced",
                 [](auto& b) { b.push_back(protocol::BuildDataBlock(0, 3, SampleFile(1))); }},
        BadBlock{"UnexpectedMessage", [](auto& b) { b[1] = protocol::BuildCommandAck(0); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiveTest, SilenceAfterSomeBlocksTimesOutAfterTwoSecondsAndAborts) {
  const Bytes file = SampleFile(1000);
  std::vector<Bytes> blocks = DataBlocksOf(file);
  // Keeps only the first two blocks, 420 bytes of the 1000, and sends no end handshake.
  blocks.resize(2);
  Serve(1000, blocks, std::nullopt);
  Bytes destination(1000);
  EXPECT_EQ(Receive(destination), TxTimeout);
  EXPECT_EQ(instrument.RequestNames().back(), "HsAbort");
  // The last block came 2 ms after HsReady; the silence counts from it.
  const auto& requests = instrument.Requests();
  // The second block arrives 2 ms after HsReady. The silence limit is 2000, so HsAbort goes out
  // 2001 ms after that block, 2003 ms after HsReady.
  EXPECT_EQ(requests.back().time - requests[1].time, 2u + 2001u);
  // The progress keeps the bytes of both blocks already taken, 2 × 210 = 420.
  EXPECT_EQ(engine.Progress().currentFileBytes.load(), 420u);
}

// The input port's notice ends the wait for the next block at once, rather than after the
// silence limit and two refused sends.
TEST_F(ReceiveTest, UnplugDuringTheDataBlocksEndsTheReceiveAtOnce) {
  const Bytes file = SampleFile(5000);
  Serve(5000, DataBlocksOf(file), std::nullopt);
  // Unplugs 10 ms in, while blocks are still arriving one per millisecond.
  clock.After(10, [&] { instrument.Unplug(); });
  Bytes destination(5000);
  const std::uint64_t before = clock.Passed();
  EXPECT_EQ(Receive(destination), TxSendFailed);
  EXPECT_TRUE(engine.DeviceGone());
  EXPECT_LE(clock.Passed() - before, 12u);
  // No HsAbort is sent, because the device is gone.
  EXPECT_EQ(instrument.RequestNames(), (std::vector<std::string>{"FileSize", "HsReady"}));
}

TEST_F(ReceiveTest, CancelStopsTheReceiveAndAborts) {
  const Bytes file = SampleFile(5000);
  Serve(5000, DataBlocksOf(file), std::nullopt);
  // Cancels 10 ms into the blocks. Unlike the unplug, the device is still there, so the engine
  // sends HsAbort.
  clock.After(10, [&] { engine.CancelTransfer(); });
  Bytes destination(5000);
  EXPECT_EQ(Receive(destination), TxRefused);
  EXPECT_EQ(instrument.RequestNames().back(), "HsAbort");
  EXPECT_LE(clock.Passed(), 12u);
}

// --- Transmitting files ---

class TransmitTest : public EngineTest {
 protected:
  TransmitTest() {
    // Routes every request through Answer, so each test steers the instrument through resends and
    // onBlock.
    instrument.OnRequest([this](const Request& r) { Answer(r); });
  }
  void Answer(const Request& r) {
    if (r.name == "Transmit") instrument.Reply(protocol::BuildHandshake(MessageKind::HsReady, 0), 1);
    if (r.name == "DataBlock" && onBlock) onBlock(++blocksSeen);
    if (r.name == "HsEnd") {
      // The post-decrement means resends = 2 answers the first two HsEnd messages with HsReady, a
      // resend, and the third with HsComplete. Going below zero is harmless because only "> 0" is
      // tested.
      MessageKind answer = resends-- > 0 ? MessageKind::HsReady : MessageKind::HsComplete;
      instrument.Reply(protocol::BuildHandshake(answer, 0), 1);
    }
  }
  std::vector<std::uint64_t> BlockTimes() const {
    // Collects the send times of the data blocks in order, for the gap checks in the pacing tests.
    std::vector<std::uint64_t> times;
    for (const auto& r : instrument.Requests())
      if (r.name == "DataBlock") times.push_back(r.time);
    return times;
  }

  // The number of HsEnd messages still to answer with a resend request.
  int resends = 0;
  // Counts across resends, so a resent round continues from the last count rather than starting at
  // 1.
  int blocksSeen = 0;
  std::function<void(int)> onBlock;  // called with the 1-based number of each block sent
};

class TransmitSizeTest : public TransmitTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(TransmitSizeTest, LeavesByteForByteInNumberedBlocks) {
  const Bytes file = SampleFile(GetParam());
  ASSERT_EQ(engine.TransmitFile("0:\\F.MID", file), TxOk);
  EXPECT_EQ(DecodeBlocks(instrument.Requests()), file);
  // Rounds up: 211 bytes gives 2 blocks and 0 bytes gives none.
  EXPECT_EQ(instrument.Count("DataBlock"), (file.size() + 209) / 210);
  int i = 0;
  for (const auto& r : instrument.Requests()) {
    if (r.name == "DataBlock") {
      // The byte at index 8 carries the block number modulo 128. 100000 bytes make 477 blocks, so
      // the number wraps to 0 after 127.
      EXPECT_EQ(r.bytes[8], (i++) & 0x7F);
    }
  }
  EXPECT_EQ(instrument.Requests().front().bytes,
            protocol::BuildTransmitRequest(0, static_cast<std::uint32_t>(file.size()), "0:\\F.MID"));
  // The engine ends with HsEnd. It sends nothing after the instrument's HsComplete.
  EXPECT_EQ(instrument.RequestNames().back(), "HsEnd");
  EXPECT_EQ(engine.Progress().currentFileBytes.load(), file.size());
  // A file sent in full is not marked as partly written.
  EXPECT_FALSE(engine.Progress().partiallyWritten);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TransmitSizeTest, ::testing::Values(0, 1, 210, 211, 100000),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

TEST_F(TransmitTest, TwoResendsInARowAreHonoured) {
  resends = 2;
  // 300 bytes make two blocks, so the engine sends the file three times in all and ends on the
  // HsComplete answer to the third HsEnd.
  ASSERT_EQ(engine.TransmitFile("0:\\F.MID", SampleFile(300)), TxOk);
  EXPECT_EQ(instrument.Count("HsEnd"), 3u);
  EXPECT_EQ(instrument.RequestNames().back(), "HsEnd");
}

TEST_F(TransmitTest, TheThirdResendInARowFailsWithAnAbort) {
  resends = 1000;
  // After two resends, the third HsReady following HsEnd makes the engine send HsAbort instead of
  // a fourth round.
  EXPECT_EQ(engine.TransmitFile("0:\\F.MID", SampleFile(300)), TxRefused);
  EXPECT_EQ(instrument.RequestNames(),
            (std::vector<std::string>{"Transmit", "DataBlock", "DataBlock", "HsEnd", "DataBlock", "DataBlock",
                                      "HsEnd", "DataBlock", "DataBlock", "HsEnd", "HsAbort"}));
  // A file the instrument refused after all its blocks arrived is not marked as partly written.
  EXPECT_FALSE(engine.Progress().partiallyWritten);
}

TEST_F(TransmitTest, ResendStartsAgainFromBlockZeroWithoutANewRequest) {
  resends = 1;
  const Bytes file = SampleFile(500);
  ASSERT_EQ(engine.TransmitFile("0:\\F.MID", file), TxOk);
  EXPECT_EQ(instrument.RequestNames(),
            (std::vector<std::string>{"Transmit", "DataBlock", "DataBlock", "DataBlock", "HsEnd",
                                      "DataBlock", "DataBlock", "DataBlock", "HsEnd"}));
  // Index 5 is the first block after the first HsEnd. Its number is 0 again, and no new Transmit
  // request comes before it.
  EXPECT_EQ(instrument.Requests()[5].bytes[8], 0);
  // The progress counts the file once, not once per round.
  EXPECT_EQ(engine.Progress().currentFileBytes.load(), 500u);
}

struct PacingCase {
  std::uint32_t intervalByteCount;
  // 0 turns pacing off: none of the blocks wait.
  std::uint32_t intervalTime;
  std::size_t fileSize;
  std::vector<std::uint64_t> gaps;  // pause before each block after the first
};

class PacingTest : public TransmitTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(PacingTest, PausesBeforeTheBlocksThatPassTheByteCount) {
  const PacingCase& c = GetParam();
  // Time first, then byte count.
  engine.SetPacing(c.intervalTime, c.intervalByteCount);
  ASSERT_EQ(engine.TransmitFile("0:\\F.MID", SampleFile(c.fileSize)), TxOk);
  std::vector<std::uint64_t> times = BlockTimes();
  std::vector<std::uint64_t> gaps;
  // The gap from each block's send time to the next; an n-block file yields n − 1 gaps.
  for (std::size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
  EXPECT_EQ(gaps, c.gaps);
}

// The count restarts at the block that waited. With 600, blocks count 254, 508, then 762, so block
// 3 waits. Block 3 then counts 254 again and block 5 waits. With the defaults of 256, any second
// block passes the count. With 520, the third block carries one data byte, but its framing is
// enough to pass 508 plus 12.
INSTANTIATE_TEST_SUITE_P(
    Blocks, PacingTest,
    ::testing::Values(
        // Full blocks count 254 bytes: with 600 the third, fifth, seventh ... block waits.
        PacingCase{600, 100, 7 * 210, {0, 100, 0, 100, 0, 100}},
        // The defaults: every block after the first waits.
        PacingCase{256, 100, 4 * 210, {100, 100, 100}},
        // A short last block still counts its bytes.
        PacingCase{520, 100, 2 * 210 + 1, {0, 100}},
        PacingCase{256, 0, 3 * 210, {0, 0}},
        PacingCase{100000, 100, 5 * 210, {0, 0, 0, 0}}),
    [](const auto& info) {
      // Gives names such as "Every600Bytes100ms_File1470".
      const PacingCase& c = info.param;
      return "Every" + std::to_string(c.intervalByteCount) + "Bytes" + std::to_string(c.intervalTime) +
             "ms_File" + std::to_string(c.fileSize);
    });

TEST_F(TransmitTest, WaitThenReadyNineSecondsLaterResumes) {
  // After block 2 is sent, the instrument asks to wait at once and says ready 9000 ms later.
  onBlock = [&](int n) {
    if (n != 2) return;
    instrument.Reply(protocol::BuildHandshake(MessageKind::HsWait, 0));
    instrument.Reply(protocol::BuildHandshake(MessageKind::HsReady, 0), 9000);
  };
  // Pacing is off, so the 9000 ms gap before block 3 comes from the wait alone.
  engine.SetPacing(0, 256);
  ASSERT_EQ(engine.TransmitFile("0:\\F.MID", SampleFile(1000)), TxOk);
  std::vector<std::uint64_t> times = BlockTimes();
  EXPECT_EQ(times[2] - times[1], 9000u);
}

TEST_F(TransmitTest, WaitWithoutReadyTimesOutAfterTenSeconds) {
  onBlock = [&](int n) {
    // After block 2 the instrument asks to wait and then says nothing more.
    if (n == 2) instrument.Reply(protocol::BuildHandshake(MessageKind::HsWait, 0));
  };
  EXPECT_EQ(engine.TransmitFile("0:\\F.MID", SampleFile(1000)), TxTimeout);
  EXPECT_EQ(instrument.Count("DataBlock"), 2u);
  // The pause counts from when the second block, still on the cable when the wait came, can
  // have reached the card; the first went a pacing interval before it.
  const std::uint64_t onCable = (instrument.Requests().back().bytes.size() * kCableMicrosecondsPerByte + 999) / 1000;
  // The 10000 ms wait limit plus 1 ms, counted from when the second block can have reached the
  // card.
  EXPECT_EQ(SinceLastRequest(), 10001u + onCable);
  EXPECT_FALSE(engine.Progress().partiallyWritten);
}

TEST_F(TransmitTest, InstrumentStoppingTheSendIsARefusal) {
  onBlock = [&](int n) {
    if (n == 3) instrument.Reply(protocol::BuildHandshake(MessageKind::HsAbort, 0));
  };
  // 2000 bytes make ten blocks. The HsAbort that follows block 3 stops the send there.
  EXPECT_EQ(engine.TransmitFile("0:\\F.MID", SampleFile(2000)), TxRefused);
  EXPECT_EQ(instrument.Count("DataBlock"), 3u);
  // The instrument itself stopped the transfer, so the engine does not mark the file as partly
  // written.
  EXPECT_FALSE(engine.Progress().partiallyWritten);
}

TEST_F(TransmitTest, CancelMarksTheCardFileAsPartlyWritten) {
  onBlock = [&](int n) {
    // Cancelling from inside the block callback leaves the engine to notice it before sending
    // block 3.
    if (n == 2) engine.CancelTransfer();
  };
  EXPECT_EQ(engine.TransmitFile("0:\\SONGS\\F.MID", SampleFile(2000)), TxRefused);
  EXPECT_EQ(instrument.Count("DataBlock"), 2u);
  EXPECT_TRUE(engine.Progress().partiallyWritten);
  // The path kept is the full card path given to TransmitFile.
  EXPECT_EQ(engine.Progress().partiallyWrittenPath, "0:\\SONGS\\F.MID");
}

TEST_F(TransmitTest, CancelDuringAWaitEndsItAtOnce) {
  onBlock = [&](int n) {
    // The wait arrives after the first block and is never ended by a ready, so only the cancel at
    // 3000 ms can end the call early.
    if (n == 1) instrument.Reply(protocol::BuildHandshake(MessageKind::HsWait, 0));
  };
  clock.After(3000, [&] { engine.CancelTransfer(); });
  EXPECT_EQ(engine.TransmitFile("0:\\F.MID", SampleFile(2000)), TxRefused);
  EXPECT_EQ(clock.Passed(), 3000u);
}

TEST_F(TransmitTest, AWaitDuringTheBlocksKeepsThePacingCount) {
  // With 600 bytes between pauses the third block waits; a pause of HsWait after the second
  // block does not start the count afresh.
  onBlock = [&](int n) {
    if (n != 2) return;
    instrument.Reply(protocol::BuildHandshake(MessageKind::HsWait, 0));
    instrument.Reply(protocol::BuildHandshake(MessageKind::HsReady, 0), 3000);
  };
  // A 100 ms pause is due once 600 bytes have passed, and block 3 passes them.
  engine.SetPacing(100, 600);
  ASSERT_EQ(engine.TransmitFile("0:\\F.MID", SampleFile(4 * 210)), TxOk);
  std::vector<std::uint64_t> times = BlockTimes();
  ASSERT_EQ(times.size(), 4u);
  EXPECT_EQ(times[1] - times[0], 0u);
  // Block 3 waits out the 3000 ms HsWait and then still takes its 100 ms pacing pause, because the
  // count reached 762 at that block.
  EXPECT_EQ(times[2] - times[1], 3000u + 100u);
  EXPECT_EQ(times[3] - times[2], 0u);
}

TEST_F(TransmitTest, CancelWhileTheInstrumentGetsReadyMarksTheCardFileAsPartlyWritten) {
  // The card makes the file at the request; it asks to wait, and the user cancels meanwhile.
  instrument.OnRequest([&](const Request& r) {
    // Replaces the fixture's handler, so the Transmit request gets an HsWait and never an HsReady.
    if (r.name == "Transmit") instrument.Reply(protocol::BuildHandshake(MessageKind::HsWait, 0), 1);
  });
  clock.After(500, [&] { engine.CancelTransfer(); });
  EXPECT_EQ(engine.TransmitFile("0:\\F.MID", SampleFile(300)), TxRefused);
  EXPECT_EQ(instrument.RequestNames(), (std::vector<std::string>{"Transmit"}));
  // No block was sent, yet the file is marked as partly written, because the card may already have
  // made it at the request.
  EXPECT_TRUE(engine.Progress().partiallyWritten);
}

TEST_F(TransmitTest, SendFailureMidwayMarksTheCardFileAsPartlyWritten) {
  onBlock = [&](int n) {
    // From block 2 on, every send is refused, so the engine gives up partway through with
    // TxSendFailed.
    if (n == 2) instrument.refuseAllDumps = true;
  };
  EXPECT_EQ(engine.TransmitFile("0:\\F.MID", SampleFile(2000)), TxSendFailed);
  EXPECT_TRUE(engine.Progress().partiallyWritten);
}

TEST_F(TransmitTest, RefusedRequestSendsNoBlock) {
  instrument.OnRequest([&](const Request& r) {
    // An HsCancel answer to the request refuses the transfer before any block is sent, and the
    // file is not marked as partly written.
    if (r.name == "Transmit") instrument.Reply(protocol::BuildHandshake(MessageKind::HsCancel, 0), 1);
  });
  EXPECT_EQ(engine.TransmitFile("0:\\F.MID", SampleFile(300)), TxRefused);
  EXPECT_EQ(instrument.RequestNames(), (std::vector<std::string>{"Transmit"}));
  EXPECT_FALSE(engine.Progress().partiallyWritten);
}

}  // namespace
}  // namespace vantrel

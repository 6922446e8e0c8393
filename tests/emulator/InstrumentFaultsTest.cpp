// The fault rules at work in the session, driven with a manual clock.

#include "emulator/EmulatorTestSupport.h"
#include "emulator/InstrumentSession.h"
#include "emulator/ProgramSide.h"

namespace vantrel::emulator {
namespace {

using protocol::MessageKind;
using std::chrono::milliseconds;
using testing::Bytes;
using testing::Handshake;
using testing::Is;
using testing::Rules;
using testing::SessionHarness;

using Timeline = std::vector<std::pair<long long, Bytes>>;

// Puts every message at the same millisecond, so expectations read as At(0, {...}) + At(3000,
// {...}).
Timeline At(long long ms, std::initializer_list<Bytes> messages) {
  Timeline timeline;
  for (const Bytes& message : messages) timeline.emplace_back(ms, message);
  return timeline;
}

// Joins timelines in order; the left operand is taken by value and extended.
Timeline operator+(Timeline a, const Timeline& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A harness in remote mode with a card file A.MID of `size` bytes.
std::unique_ptr<SessionHarness> Ready(std::initializer_list<const char*> rules, std::size_t size = 500) {
  // B.MID is a second, one-byte file for tests that need another target.
  auto harness = std::make_unique<SessionHarness>(Rules(rules));
  harness->folder.WriteFile("A.MID", testing::Pattern(size));
  harness->folder.WriteFile("B.MID", "b");
  harness->EnterRemoteMode();
  return harness;
}

TEST(InstrumentFaults, NakOrSilenceForTheNthMessageOfAKind) {
  // The Nak rule counts DeleteFileRequest messages. The first delete succeeds, the second is
  // refused, and the third, repeating the second, succeeds. The silence rule has no n, so it hits
  // only the first ListNextRequest.
  auto harness = Ready({"nak:on=DeleteFileRequest,n=2", "silence:on=ListNextRequest"});
  harness->folder.WriteFile("C.MID", "c");
  EXPECT_TRUE(Is(MessageKind::CommandAck, harness->Send(protocol::BuildDeleteFileRequest(0, "0:\\C.MID")).at(0)));
  EXPECT_TRUE(Is(MessageKind::CommandNak, harness->Send(protocol::BuildDeleteFileRequest(0, "0:\\B.MID")).at(0)));
  EXPECT_TRUE(harness->folder.Exists("B.MID"));  // refused, so not done
  EXPECT_TRUE(Is(MessageKind::CommandAck, harness->Send(protocol::BuildDeleteFileRequest(0, "0:\\B.MID")).at(0)));

  EXPECT_TRUE(Is(MessageKind::ListFirstReply, harness->Send(protocol::BuildListFirstRequest(0, "0:")).at(0)));
  // The silenced request never gets a reply: five seconds of running produce nothing.
  EXPECT_TRUE(harness->Send(protocol::BuildListNextRequest(0)).empty());
  EXPECT_TRUE(harness->RunFor(milliseconds(5000)).empty());
}

TEST(InstrumentFaults, EveryOccurrenceAndCountsPerConnection) {
  // n=all refuses every probe. The FreeSpace silence fires once per connection, so after Reset and
  // re-entering remote mode the first request is silenced again.
  auto harness = Ready({"nak:on=ProbeRequest,n=all", "silence:on=FreeSpaceRequest"});
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Is(MessageKind::CommandNak, harness->Send(protocol::BuildProbeRequest(0)).at(0)));
  }
  EXPECT_TRUE(harness->Send(protocol::BuildFreeSpaceRequest(0)).empty());
  EXPECT_EQ(harness->Send(protocol::BuildFreeSpaceRequest(0)).size(), 1u);
  harness->session->Reset();
  harness->EnterRemoteMode();
  EXPECT_TRUE(harness->Send(protocol::BuildFreeSpaceRequest(0)).empty());
}

TEST(InstrumentFaults, ADelayedAnswerAndADelayedStartOfBlocks) {
  // The probe delay holds the reply for 1500 ms of the manual clock. The HsReady delay moves the
  // whole sending of the 300-byte file, so all three messages come at 700 ms and none earlier.
  auto harness = Ready({"delay:on=ProbeRequest,ms=1500", "delay:on=HsReady,ms=700"}, 300);
  harness->session->Feed(protocol::BuildProbeRequest(0));
  EXPECT_EQ(harness->RunTimed(milliseconds(3000)), At(1500, {protocol::BuildProbeReply(0, 1, 0)}));

  // The size request comes first so the session has a file to send when HsReady arrives.
  harness->Send(protocol::BuildFileSizeRequest(0, "0:\\A.MID"));
  harness->session->Feed(Handshake(MessageKind::HsReady));
  const Timeline timeline = harness->RunTimed(milliseconds(3000));
  ASSERT_EQ(timeline.size(), 3u);
  for (const auto& [at, message] : timeline) EXPECT_EQ(at, 700);
}

TEST(InstrumentFaults, NotReadyAnswerToTheModeQuery) {
  // not-ready changes only the answer to the first mode query. Until a later query is answered as
  // ready, other requests such as FreeSpaceRequest are refused.
  auto harness = Ready({"not-ready"});
  harness->Send(protocol::BuildRemoteModeSet(0, 1));
  const Bytes notReady = {0xF0, 0x43, 0x50, 0x00, 0x00, 0x01, 0x02, 0x00, 0xF7};
  EXPECT_EQ(harness->Send(protocol::BuildModeQuery(0)), std::vector<Bytes>{notReady});
  EXPECT_TRUE(Is(MessageKind::CommandNak, harness->Send(protocol::BuildFreeSpaceRequest(0)).at(0)));
  // Only the first query: the next attempt succeeds.
  harness->Send(protocol::BuildRemoteModeSet(0, 1));
  EXPECT_EQ(harness->Send(protocol::BuildModeQuery(0)), std::vector<Bytes>{protocol::BuildModeReadyReply(0)});
}

TEST(InstrumentFaults, AListingEndedWithAck) {
  // The root holds A.MID and B.MID, so ListFirst and one ListNext use them up. The next ListNext
  // ends the listing with CommandAck, while a missing folder still gets CommandNak.
  auto harness = Ready({"list-ack"});
  harness->Send(protocol::BuildListFirstRequest(0, "0:"));
  harness->Send(protocol::BuildListNextRequest(0));
  EXPECT_TRUE(Is(MessageKind::CommandAck, harness->Send(protocol::BuildListNextRequest(0)).at(0)));
  EXPECT_TRUE(Is(MessageKind::CommandNak, harness->Send(protocol::BuildListFirstRequest(0, "0:\\NONE")).at(0)));
}

// Sends the program's side of a transmit of `content`, then HsEnd, and returns what the
// instrument said over `horizon`, with times.
Timeline Transmit(SessionHarness& harness, const Bytes& content, milliseconds horizon = milliseconds(20000)) {
  // Everything is fed at time 0 before the clock runs, so every time in the result comes from the
  // session's own delays.
  harness.session->Feed(protocol::BuildTransmitRequest(0, static_cast<std::uint32_t>(content.size()), "0:\\NEW.MID"));
  for (const Bytes& block : testing::BlocksOf(content)) harness.session->Feed(block);
  harness.session->Feed(Handshake(MessageKind::HsEnd));
  return harness.RunTimed(horizon);
}

TEST(InstrumentFaults, WaitAtAChosenPointOfATransmit) {
  const Bytes ready = Handshake(MessageKind::HsReady);
  const Bytes wait = Handshake(MessageKind::HsWait);
  const Bytes complete = Handshake(MessageKind::HsComplete);
  struct Case {
    const char* rule;
    Timeline expected;
  };
  // Each case sets where HsWait is sent and, with ms, when the exchange resumes. A wait at the
  // request without ms skips HsReady and ends with HsComplete alone. A wait at the end without ms
  // stops after HsWait with no HsComplete.
  const std::vector<Case> cases = {
      {"wait:at=request,ms=3000", At(0, {wait}) + At(3000, {ready, complete})},
      {"wait:at=request", At(0, {wait, complete})},
      {"wait:at=block,block=2,ms=9000", At(0, {ready, wait}) + At(9000, {ready, complete})},
      {"wait:at=end,ms=500", At(0, {ready, wait}) + At(500, {complete})},
      {"wait:at=end", At(0, {ready, wait})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    auto harness = Ready({c.rule});
    // All 500 bytes are stored in every case, so a wait changes only the handshakes, never the
    // content.
    EXPECT_EQ(Transmit(*harness, testing::Pattern(500)), c.expected);
    EXPECT_EQ(harness->folder.ReadFile("NEW.MID"), testing::Pattern(500));
  }
}

TEST(InstrumentFaults, AWaitRepeatedUntilTheProgramCancels) {
  const Bytes wait = Handshake(MessageKind::HsWait);
  // again=4000 repeats HsWait every 4000 ms, at 0, 4000 and 8000 within a 10000 ms run, until
  // HsCancel stops the repeats.
  auto harness = Ready({"wait:at=request,again=4000"});
  harness->session->Feed(protocol::BuildTransmitRequest(0, 500, "0:\\NEW.MID"));
  EXPECT_EQ(harness->RunTimed(milliseconds(10000)), At(0, {wait}) + At(4000, {wait}) + At(8000, {wait}));
  harness->session->Feed(Handshake(MessageKind::HsCancel));
  EXPECT_TRUE(harness->RunTimed(milliseconds(10000)).empty());
}

TEST(InstrumentFaults, AResendRequestTakesTheWholeFileAgain) {
  // resend answers the first HsEnd with a second HsReady instead of HsComplete. The blocks sent
  // again draw no reply, and the second HsEnd is completed with the whole file stored.
  auto harness = Ready({"resend"});
  const Bytes content = testing::Pattern(500);
  EXPECT_EQ(Transmit(*harness, content), At(0, {Handshake(MessageKind::HsReady), Handshake(MessageKind::HsReady)}));
  for (const Bytes& block : testing::BlocksOf(content)) EXPECT_TRUE(harness->Send(block).empty());
  EXPECT_EQ(harness->Send(Handshake(MessageKind::HsEnd)), std::vector<Bytes>{Handshake(MessageKind::HsComplete)});
  EXPECT_EQ(harness->folder.ReadFile("NEW.MID"), content);
}

// The card takes the file as if nothing were wrong (HsComplete) and stores it with one byte
// changed, in the file the rule counts: only reading it back can show it.
TEST(InstrumentFaults, AFileStoredWithOneByteChanged) {
  struct Case {
    const char* rule;
    std::vector<std::optional<std::size_t>> changed;  // per file sent: the byte that differs
  };
  // corrupt defaults to byte 0 of the first file. n=2 spares the first file and changes the
  // second. byte=500 lies past the end of a 500-byte file, so nothing changes, yet every transfer
  // still completes.
  const std::vector<Case> cases = {
      {"corrupt", {0, std::nullopt}},
      {"corrupt:byte=300", {300, std::nullopt}},  // inside the second block
      {"corrupt:byte=499", {499, std::nullopt}},  // the last byte
      {"corrupt:byte=500", {std::nullopt, std::nullopt}},  // beyond the file: nothing to change
      {"corrupt:n=2", {std::nullopt, 0}},
      {"corrupt:byte=7,n=all", {7, 7}},
  };
  const Bytes content = testing::Pattern(500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    auto harness = Ready({c.rule});
    for (const std::optional<std::size_t>& changed : c.changed) {
      // Each file goes to NEW.MID again within one connection, so the rule's count advances once
      // per file.
      EXPECT_EQ(Transmit(*harness, content),
                At(0, {Handshake(MessageKind::HsReady), Handshake(MessageKind::HsComplete)}));
      const Bytes stored = harness->folder.ReadFile("NEW.MID");
      ASSERT_EQ(stored.size(), content.size());
      for (std::size_t i = 0; i < content.size(); ++i) {
        // changed is an optional, so this comparison is true only when it holds i; with nullopt
        // every byte must match.
        if (changed == i) {
          EXPECT_NE(stored[i], content[i]) << "byte " << i;
        } else {
          ASSERT_EQ(stored[i], content[i]) << "byte " << i;
        }
      }
    }
  }
}

TEST(InstrumentFaults, ABadBlockInTheNthPlace) {
  struct Case {
    const char* rule;
    testing::BlockCheck failure;
  };
  const std::vector<Case> cases = {
      {"bad-checksum:block=2", testing::BlockCheck::WrongChecksum},
      {"bad-number:block=2", testing::BlockCheck::WrongNumber},
      {"bad-count:block=2", testing::BlockCheck::WrongCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    auto harness = Ready({c.rule});
    // A 500-byte file arrives as four messages. Blocks 0 to 2 are checked against their expected
    // numbers, and block=2 counts from one, so the damaged block is the one numbered 1.
    harness->Send(protocol::BuildFileSizeRequest(0, "0:\\A.MID"));
    const std::vector<Bytes> blocks = harness->Send(Handshake(MessageKind::HsReady));
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(testing::CheckBlock(blocks[0], 0), testing::BlockCheck::Good);
    EXPECT_EQ(testing::CheckBlock(blocks[1], 1), c.failure);
    EXPECT_EQ(testing::CheckBlock(blocks[2], 2), testing::BlockCheck::Good);
    // Once only: the file comes whole the second time.
    harness->Send(Handshake(MessageKind::HsAbort));
    // HsAbort ends the damaged transfer before the file is asked for again.
    harness->Send(protocol::BuildFileSizeRequest(0, "0:\\A.MID"));
    EXPECT_EQ(testing::ReceivedFile(harness->Send(Handshake(MessageKind::HsReady))), testing::Pattern(500));
  }
}

TEST(InstrumentFaults, StoppingAFileAfterKBlocks) {
  const Bytes block0 = testing::BlocksOf(testing::Pattern(500)).at(0);
  struct Case {
    const char* rule;
    std::vector<Bytes> afterTheBlocks;
    std::size_t blocks;
  };
  // after counts the blocks sent, and with chooses the handshake that follows; with none, nothing
  // is sent after them. in limits the rule to one direction, so in=transmit leaves this receive
  // whole: three blocks and HsEnd.
  const std::vector<Case> cases = {
      {"stop:after=1", {}, 1},
      {"stop:after=1,with=cancel,in=receive", {Handshake(MessageKind::HsCancel)}, 1},
      {"stop:after=0,with=abort", {Handshake(MessageKind::HsAbort)}, 0},
      {"stop:after=3,with=abort", {Handshake(MessageKind::HsAbort)}, 3},  // before HsEnd
      {"stop:after=1,in=transmit", {Handshake(MessageKind::HsEnd)}, 3},   // not this direction
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    auto harness = Ready({c.rule});
    harness->Send(protocol::BuildFileSizeRequest(0, "0:\\A.MID"));
    harness->session->Feed(Handshake(MessageKind::HsReady));
    const std::vector<Bytes> messages = harness->RunFor(milliseconds(5000));
    // The messages after the first c.blocks must be exactly the closing handshake, or nothing.
    ASSERT_EQ(messages.size(), c.blocks + c.afterTheBlocks.size());
    EXPECT_EQ(std::vector<Bytes>(messages.begin() + static_cast<std::ptrdiff_t>(c.blocks), messages.end()),
              c.afterTheBlocks);
  }

  // In a transmit the instrument stops taking blocks; the partial file stays.
  auto harness = Ready({"stop:after=1,with=abort,in=transmit"});
  // In a transmit the stop answers HsAbort right after HsReady at time 0, and the stored file
  // keeps the 210 bytes the test expects.
  const Timeline timeline = Transmit(*harness, testing::Pattern(500));
  EXPECT_EQ(timeline, At(0, {Handshake(MessageKind::HsReady), Handshake(MessageKind::HsAbort)}));
  EXPECT_EQ(harness->folder.ReadFile("NEW.MID").size(), 210u);
}

TEST(InstrumentFaults, DisconnectingAtAChosenPoint) {
  {
    // On the named message the session asks to disconnect and sends no reply. Reset clears the
    // request, and a probe is answered again.
    auto harness = Ready({"disconnect:on=FileSizeRequest"});
    EXPECT_TRUE(harness->Send(protocol::BuildFileSizeRequest(0, "0:\\A.MID")).empty());
    EXPECT_TRUE(harness->session->DisconnectRequested());
    // What follows on the dead line is not heard.
    EXPECT_TRUE(harness->Send(protocol::BuildProbeRequest(0)).empty());
    harness->session->Reset();
    EXPECT_FALSE(harness->session->DisconnectRequested());
    EXPECT_EQ(harness->Send(protocol::BuildProbeRequest(0)).size(), 1u);
  }
  {
    // Only two messages go out in the receive before the session asks to disconnect.
    auto harness = Ready({"disconnect:block=2,in=receive"});
    harness->Send(protocol::BuildFileSizeRequest(0, "0:\\A.MID"));
    harness->session->Feed(Handshake(MessageKind::HsReady));
    EXPECT_EQ(harness->RunFor(milliseconds(1000)).size(), 2u);
    EXPECT_TRUE(harness->session->DisconnectRequested());
  }
  {
    // In a transmit, disconnecting at the first block leaves only the opening HsReady.
    auto harness = Ready({"disconnect:block=1,in=transmit"});
    const Timeline timeline = Transmit(*harness, testing::Pattern(500));
    EXPECT_EQ(timeline, At(0, {Handshake(MessageKind::HsReady)}));
    EXPECT_TRUE(harness->session->DisconnectRequested());
  }
}

TEST(InstrumentFaults, MessagesWrittenInSmallPieces) {
  // With gap=0 every piece is written at once, and joining the pieces still yields one whole probe
  // reply.
  auto harness = Ready({"pieces:size=3,gap=0"});
  const std::vector<Bytes> replies = harness->Send(protocol::BuildProbeRequest(0));
  EXPECT_EQ(replies, std::vector<Bytes>{protocol::BuildProbeReply(0, 1, 0)});
  ASSERT_EQ(harness->writes.size(), 4u);  // 10 bytes in pieces of 3
  for (const Bytes& piece : harness->writes) EXPECT_LE(piece.size(), 3u);

  // With gap=2 the pieces are spread over time. After 100 ms the mode reply has gone out in three
  // writes, but right after a second query is fed, only its first piece is due.
  auto spaced = Ready({"pieces:size=4,gap=2"});
  spaced->session->Feed(protocol::BuildModeQuery(0));
  spaced->RunFor(milliseconds(100));
  EXPECT_EQ(spaced->writes.size(), 3u);
  spaced->session->Feed(protocol::BuildModeQuery(0));
  EXPECT_EQ(spaced->TakeDue().size(), 0u);
  EXPECT_EQ(spaced->writes.size(), 1u);  // only the first piece is due at once
}

TEST(InstrumentFaults, RealTimeBytesBetweenAndInsideMessages) {
  // every=4 mixes real-time bytes into the stream, including inside messages. The file still
  // rebuilds to the 300-byte pattern, so the framing keeps those bytes out of the data.
  auto harness = Ready({"realtime:every=4"}, 300);
  harness->Send(protocol::BuildFileSizeRequest(0, "0:\\A.MID"));
  const std::vector<Bytes> messages = harness->Send(Handshake(MessageKind::HsReady));
  EXPECT_EQ(testing::ReceivedFile(messages), testing::Pattern(300));
  const Bytes& raw = harness->raw;
  EXPECT_EQ(raw.front(), 0xFE);
  EXPECT_GT(std::count(raw.begin(), raw.end(), 0xF8), 50);
  EXPECT_EQ(std::count(raw.begin(), raw.end(), 0xFE), 3);
}

TEST(InstrumentFaults, StrayBytesAndAnOverlongMessageBeforeTheAnswer) {
  // stray sends loose bytes and overlong sends a 300-byte message, both ahead of the probe reply.
  auto harness = Ready({"stray:on=ProbeRequest", "overlong:on=ProbeRequest,length=300"});
  const std::vector<Bytes> all = harness->Send(protocol::BuildProbeRequest(0));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].size(), 300u);
  EXPECT_EQ(all[1], protocol::BuildProbeReply(0, 1, 0));
  EXPECT_NE(harness->raw.front(), 0xF0);  // stray bytes first
  // A receiver holding 256 bytes a message sees only the answer.
  SysExFramer program(256);
  // A framer limited to 256 bytes drops the 300-byte message and skips the stray bytes, leaving
  // only the reply.
  std::vector<Bytes> seen;
  program.Feed(harness->raw, [&](std::span<const std::uint8_t> m) { seen.emplace_back(m.begin(), m.end()); });
  EXPECT_EQ(seen, std::vector<Bytes>{protocol::BuildProbeReply(0, 1, 0)});
}

}  // namespace
}  // namespace vantrel::emulator

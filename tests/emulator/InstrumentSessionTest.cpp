/*
 * Drives an InstrumentSession through SessionHarness, which feeds it messages over a temporary
 * card folder and collects the replies it sends. Each test builds its own harness, and most call
 * EnterRemoteMode first because card commands are refused outside remote mode. The tests cover the
 * probe, byte-exact replies to the message set, the data block codec in both directions, folder
 * and file commands, listings, sending a card file block by block and storing a transmitted one.
 * The last tests check recovery from resets, malformed requests and random garbage, using TakeDue,
 * RunFor and NextOutputTime to watch paced output.
 */
#include "emulator/InstrumentSession.h"

#include <sys/stat.h>

#include <random>

#include "emulator/EmulatorTestSupport.h"
#include "emulator/ProgramSide.h"

namespace vantrel::emulator {
namespace {

using protocol::MessageKind;
using testing::Bytes;
using testing::Handshake;
using testing::Is;
using testing::SessionHarness;

// Raw bytes of text without a terminating NUL; requests that need one append it.
Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(InstrumentSession, AnswersTheProbeOnlyOnItsOwnDeviceNumber) {
  // Session settings put the instrument on device 3; the first two arguments keep the harness
  // defaults.
  SessionHarness harness({}, {}, {.device = 3});
  // Every device number in the protocol's range is tried, and only 3 may answer.
  for (int n = 0; n < protocol::kDeviceCount; ++n) {
    const std::vector<Bytes> replies = harness.Send(protocol::BuildProbeRequest(n));
    if (n == 3) {
      ASSERT_EQ(replies.size(), 1u);
      EXPECT_TRUE(Is(MessageKind::ProbeReply, replies[0]));
      // The third byte differs by device; for device 3 it must be 0x53.
      EXPECT_EQ(replies[0][2], 0x53);
    } else {
      EXPECT_TRUE(replies.empty()) << n;
    }
  }
}

TEST(InstrumentSession, CardCommandsNeedRemoteMode) {
  SessionHarness harness({}, {}, {.device = 3});
  harness.folder.WriteFile("A.MID", "abc");
  const int device = 3;
  // Every card command is refused outside remote mode, the plain ones with CommandNak and a
  // transmit with HsCancel, and none may create the folder.
  const auto refusedOutside = [&] {
    EXPECT_TRUE(Is(MessageKind::CommandNak, harness.Send(protocol::BuildCreateFolderRequest(device, "0:\\NEW")).at(0)));
    EXPECT_TRUE(Is(MessageKind::CommandNak, harness.Send(protocol::BuildFreeSpaceRequest(device)).at(0)));
    EXPECT_TRUE(Is(MessageKind::CommandNak, harness.Send(protocol::BuildFileSizeRequest(device, "0:\\A.MID")).at(0)));
    EXPECT_TRUE(Is(MessageKind::CommandNak, harness.Send(protocol::BuildListFirstRequest(device, "0:")).at(0)));
    EXPECT_TRUE(Is(MessageKind::HsCancel, harness.Send(protocol::BuildTransmitRequest(device, 1, "0:\\B.MID")).at(0)));
    EXPECT_FALSE(harness.folder.Exists("NEW"));
  };
  // "Not ready" is the mode reply with 00 in place of 01.
  const Bytes notReady = {0xF0, 0x43, 0x53, 0x00, 0x00, 0x01, 0x02, 0x00, 0xF7};
  EXPECT_EQ(harness.Send(protocol::BuildModeQuery(device)), std::vector<Bytes>{notReady});
  refusedOutside();

  // Entering remote mode is silent; the mode query then answers ready.
  EXPECT_TRUE(harness.Send(protocol::BuildRemoteModeSet(device, 1)).empty());
  EXPECT_EQ(harness.Send(protocol::BuildModeQuery(device)),
            std::vector<Bytes>{protocol::BuildModeReadyReply(device)});
  EXPECT_TRUE(Is(MessageKind::FreeSpaceReply, harness.Send(protocol::BuildFreeSpaceRequest(device)).at(0)));

  // The program leaves remote mode on device number 0 whatever number it found.
  EXPECT_TRUE(harness.Send(protocol::BuildRemoteModeSet(0, 0)).empty());
  EXPECT_FALSE(harness.session->InRemoteMode());
  refusedOutside();
}

// The byte examples of the message set, from the instrument's side: what it hears and says.
TEST(InstrumentSession, AnswersTheMessageExamplesByteForByte) {
  // request and reply are complete messages, except that transmit requests stop after the size and
  // get their path from the loop.
  struct Example {
    const char* what;
    int device;
    std::uint64_t capacity;
    Bytes request;
    Bytes reply;
  };
  const std::vector<Example> examples = {
      {"probe on device 5", 5, 1000, {0xF0, 0x43, 0x55, 0x00, 0x00, 0x00, 0x01, 0xF7},
       {0xF0, 0x43, 0x55, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0xF7}},
      {"delete 0:\\A.MID on device 0", 0, 1000,
       {0xF0, 0x43, 0x50, 0x00, 0x01, 0x01, 0x00, 0x30, 0x3A, 0x5C, 0x41, 0x2E, 0x4D, 0x49, 0x44, 0x00, 0xF7},
       {0xF0, 0x43, 0x50, 0x00, 0x01, 0x7F, 0x01, 0x00, 0xF7}},
      {"list the root on device 2", 2, 1000,
       {0xF0, 0x43, 0x52, 0x00, 0x01, 0x04, 0x00, 0x30, 0x30, 0x3A, 0x5C, 0x2A, 0x00, 0xF7},
       {0xF0, 0x43, 0x52, 0x00, 0x01, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x41, 0x2E, 0x4D, 0x49, 0x44, 0xF7}},
      {"transmit 1000 bytes (size 00 00 07 68)", 0, 1003,
       {0xF0, 0x43, 0x50, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x07, 0x68},
       {0xF0, 0x43, 0x50, 0x00, 0x03, 0x00, 0xF7}},
      {"transmit 1000 bytes with 999 free", 0, 1002,
       {0xF0, 0x43, 0x50, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x07, 0x68},
       {0xF0, 0x43, 0x50, 0x00, 0x03, 0x04, 0xF7}},
      {"free space 997 bytes", 0, 1000, {0xF0, 0x43, 0x50, 0x00, 0x01, 0x06, 0x00, 0x00, 0xF7},
       {0xF0, 0x43, 0x50, 0x00, 0x01, 0x06, 0x01, 0x00, 0x00, 0x07, 0x65, 0xF7}},
      {"size of 0:\\A.MID", 0, 1000,
       {0xF0, 0x43, 0x50, 0x00, 0x02, 0x00, 0x01, 0x30, 0x3A, 0x5C, 0x41, 0x2E, 0x4D, 0x49, 0x44, 0x00, 0xF7},
       {0xF0, 0x43, 0x50, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0xF7}},
  };
  // Taken by value so the request can be extended without touching the table.
  for (Example example : examples) {
    SCOPED_TRACE(example.what);
    // Only the transmit cases are answered with a handshake, which picks them out.
    if (Is(MessageKind::HsReady, example.reply) || Is(MessageKind::HsCancel, example.reply)) {
      // The transmit request ends with the card path 0:\B.MID and F7.
      const Bytes path = Text("0:\\B.MID");
      example.request.insert(example.request.end(), path.begin(), path.end());
      example.request.push_back(0x00);
      example.request.push_back(0xF7);
    }
    SessionHarness harness({}, testing::CardOf(example.capacity), {.device = example.device});
    // A.MID takes 3 bytes of the capacity: 1003 leaves exactly 1000 free for the 1000-byte
    // transmit, 1002 leaves 999, and 1000 leaves the 997 the free-space case reports.
    harness.folder.WriteFile("A.MID", "abc");
    harness.EnterRemoteMode();
    EXPECT_EQ(harness.Send(example.request), std::vector<Bytes>{example.reply});
  }
}

// The data block examples of the codec, both ways: the blocks the instrument sends for a card
// file, and the card file it stores from the same blocks.
TEST(InstrumentSession, DataBlockExamplesBothWays) {
  // file is the card content of one data block; block is the exact message carrying it.
  struct Example {
    Bytes file;
    Bytes block;
  };
  const std::vector<Example> examples = {
      {{0x80}, {0xF0, 0x43, 0x50, 0x01, 0x00, 0x05, 0x02, 0x02, 0x00, 0x40, 0x00, 0x3C, 0xF7}},
      {{0x7F}, {0xF0, 0x43, 0x50, 0x01, 0x00, 0x05, 0x02, 0x02, 0x00, 0x00, 0x7F, 0x7D, 0xF7}},
      // Block number and data summing to a multiple of 128 minus 4: checksum 0.
      {{0x7C}, {0xF0, 0x43, 0x50, 0x01, 0x00, 0x05, 0x02, 0x02, 0x00, 0x00, 0x7C, 0x00, 0xF7}},
      {{0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF},
       {0xF0, 0x43, 0x50, 0x01, 0x00, 0x0B, 0x02, 0x02, 0x00, 0x55, 0x7F, 0x00, 0x7F, 0x00, 0x7F, 0x00,
        0x7F, 0x2B, 0xF7}},
  };
  // Each example runs both ways in a fresh harness: the instrument sends A.MID as one block and
  // HsEnd, then receives the same block as B.MID and must store the same bytes.
  for (const Example& example : examples) {
    SessionHarness harness;
    harness.folder.WriteFile("A.MID", example.file);
    harness.EnterRemoteMode();
    harness.Send(protocol::BuildFileSizeRequest(0, "0:\\A.MID"));
    EXPECT_EQ(harness.Send(Handshake(MessageKind::HsReady)),
              (std::vector<Bytes>{example.block, Handshake(MessageKind::HsEnd)}));

    EXPECT_EQ(harness.Send(protocol::BuildTransmitRequest(0, static_cast<std::uint32_t>(example.file.size()), "0:\\B.MID")),
              std::vector<Bytes>{Handshake(MessageKind::HsReady)});
    // A good block is taken silently; only the end handshake is answered.
    EXPECT_TRUE(harness.Send(example.block).empty());
    EXPECT_EQ(harness.Send(Handshake(MessageKind::HsEnd)), std::vector<Bytes>{Handshake(MessageKind::HsComplete)});
    EXPECT_EQ(harness.folder.ReadFile("B.MID"), example.file);
  }
}

TEST(InstrumentSession, CardCommandsAnswerAckOrNak) {
  struct Case {
    const char* what;
    Bytes request;
    bool ack;
    const char* exists;  // host entry that must exist afterwards, or nullptr
    const char* gone;    // host entry that must be gone afterwards, or nullptr
  };
  // Card paths match host names without regard to case, as 0:\dir\NEW reaching DIR/NEW and
  // taken.mid hitting TAKEN.MID show.
  const std::vector<Case> cases = {
      {"new folder", protocol::BuildCreateFolderRequest(0, "0:\\NEW"), true, "NEW", nullptr},
      {"nested new folder", protocol::BuildCreateFolderRequest(0, "0:\\dir\\NEW"), true, "DIR/NEW", nullptr},
      {"folder name taken", protocol::BuildCreateFolderRequest(0, "0:\\empty"), false, "EMPTY", nullptr},
      {"folder name with a dot", protocol::BuildCreateFolderRequest(0, "0:\\BAD.DIR"), false, nullptr, "BAD.DIR"},
      {"folder in a missing folder", protocol::BuildCreateFolderRequest(0, "0:\\NOPE\\NEW"), false, nullptr, "NOPE"},
      {"delete a file", protocol::BuildDeleteFileRequest(0, "0:\\DIR\\OLD.MID"), true, nullptr, "DIR/OLD.MID"},
      {"delete a missing file", protocol::BuildDeleteFileRequest(0, "0:\\NONE.MID"), false, nullptr, nullptr},
      {"delete a read-only file", protocol::BuildDeleteFileRequest(0, "0:\\LOCKED.MID"), false, "LOCKED.MID", nullptr},
      {"delete a folder as a file", protocol::BuildDeleteFileRequest(0, "0:\\EMPTY"), false, "EMPTY", nullptr},
      {"rename", protocol::BuildRenameRequest(0, "0:\\DIR\\OLD.MID", "0:\\DIR\\NEW.MID"), true, "DIR/NEW.MID", "DIR/OLD.MID"},
      {"rename onto a taken name", protocol::BuildRenameRequest(0, "0:\\DIR\\OLD.MID", "0:\\DIR\\taken.mid"), false, "DIR/OLD.MID", nullptr},
      {"rename to an invalid name", protocol::BuildRenameRequest(0, "0:\\DIR\\OLD.MID", "0:\\DIR\\A B.MID"), false, "DIR/OLD.MID", nullptr},
      {"rename a missing entry", protocol::BuildRenameRequest(0, "0:\\DIR\\NONE.MID", "0:\\DIR\\NEW.MID"), false, nullptr, "DIR/NEW.MID"},
      {"rename a read-only entry", protocol::BuildRenameRequest(0, "0:\\LOCKED.MID", "0:\\FREE.MID"), false, "LOCKED.MID", nullptr},
      {"delete an empty folder", protocol::BuildDeleteFolderRequest(0, "0:\\EMPTY"), true, nullptr, "EMPTY"},
      {"delete a folder with entries", protocol::BuildDeleteFolderRequest(0, "0:\\DIR"), false, "DIR/OLD.MID", nullptr},
      {"delete a missing folder", protocol::BuildDeleteFolderRequest(0, "0:\\NOPE"), false, nullptr, nullptr},
      {"delete above the card", protocol::BuildDeleteFolderRequest(0, "0:\\.."), false, nullptr, nullptr},
      {"delete on another drive", protocol::BuildDeleteFileRequest(0, "1:\\DIR\\OLD.MID"), false, "DIR/OLD.MID", nullptr},
  };
  // Each case starts from the same fresh card: DIR with OLD.MID and TAKEN.MID, LOCKED.MID and an
  // empty folder EMPTY.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionHarness harness;
    harness.folder.WriteFile("DIR/OLD.MID", "old");
    harness.folder.WriteFile("DIR/TAKEN.MID", "taken");
    harness.folder.WriteFile("LOCKED.MID", "locked");
    ::chmod((harness.folder.Path() / "LOCKED.MID").c_str(), 0444);
    harness.folder.MakeFolder("EMPTY");
    harness.EnterRemoteMode();
    const std::vector<Bytes> replies = harness.Send(c.request);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(Is(c.ack ? MessageKind::CommandAck : MessageKind::CommandNak, replies[0]));
    // A null exists or gone skips that check.
    if (c.exists) {
      EXPECT_TRUE(harness.folder.Exists(c.exists));
    }
    if (c.gone) {
      EXPECT_FALSE(harness.folder.Exists(c.gone));
    }
  }
}

TEST(InstrumentSession, AFullOrWriteProtectedCardRefusesChanges) {
  // The 3-byte card has no free bytes once A.MID is written; the other has the default capacity
  // with CardOf's second argument set, for the write-protected case.
  for (const HostCardSettings& settings : {testing::CardOf(3), testing::CardOf(kDefaultCardCapacity, true)}) {
    SessionHarness harness({}, settings);
    harness.folder.WriteFile("A.MID", "abc");
    harness.EnterRemoteMode();
    EXPECT_TRUE(Is(MessageKind::CommandNak, harness.Send(protocol::BuildCreateFolderRequest(0, "0:\\NEW")).at(0)));
    // A transmit is refused with HsCancel rather than CommandNak.
    EXPECT_TRUE(Is(MessageKind::HsCancel, harness.Send(protocol::BuildTransmitRequest(0, 1, "0:\\B.MID")).at(0)));
    EXPECT_FALSE(harness.folder.Exists("NEW"));
    EXPECT_FALSE(harness.folder.Exists("B.MID"));
  }
}

// Walks a listing the way the program does: ListFirst, then ListNext while each single reply
// parses as an entry, with first set only for the reply to ListFirst. The last reply, normally the
// ending CommandNak, goes to *ending, or empty Bytes when none came.
std::vector<protocol::ListEntry> ListAll(SessionHarness& harness, std::string_view folder, Bytes* ending) {
  std::vector<protocol::ListEntry> entries;
  std::vector<Bytes> replies = harness.Send(protocol::BuildListFirstRequest(0, folder));
  bool first = true;
  // Any count of replies other than one also ends the walk.
  while (replies.size() == 1) {
    std::optional<protocol::ListEntry> entry = protocol::ParseListReply(replies[0], first);
    if (!entry) break;
    // The program keeps the text after the last backslash; keep what came for the test.
    entries.push_back(*entry);
    first = false;
    replies = harness.Send(protocol::BuildListNextRequest(0));
  }
  if (ending != nullptr) *ending = replies.empty() ? Bytes{} : replies[0];
  return entries;
}

TEST(InstrumentSession, ListingsGoEntryByEntryAndEndWithNak) {
  SessionHarness harness;
  harness.folder.WriteFile("SONGS/b.mid", "12345");
  harness.folder.WriteFile("SONGS/A.MID", "1");
  harness.folder.MakeFolder("SONGS/OLD");
  harness.folder.MakeFolder("EMPTY");
  harness.folder.WriteFile("TOP.STY", "");
  harness.EnterRemoteMode();

  Bytes ending;
  // The root listing has no . or .. entries, and entries come sorted without regard to case.
  std::vector<protocol::ListEntry> root = ListAll(harness, "0:", &ending);
  ASSERT_EQ(root.size(), 3u);
  EXPECT_EQ(root[0].name, "EMPTY");
  // 0x10 is the folder attribute.
  EXPECT_EQ(root[0].attribute, 0x10);
  EXPECT_EQ(root[1].name, "SONGS");
  EXPECT_EQ(root[2].name, "TOP.STY");
  EXPECT_TRUE(Is(MessageKind::CommandNak, ending));
  // Asking past the end keeps refusing.
  EXPECT_TRUE(Is(MessageKind::CommandNak, harness.Send(protocol::BuildListNextRequest(0)).at(0)));

  // A lower-case path finds SONGS; a subfolder listing starts with . and .., then its entries in
  // case-insensitive order.
  std::vector<protocol::ListEntry> songs = ListAll(harness, "0:\\songs", &ending);
  std::vector<std::string> names;
  for (const auto& entry : songs) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A.MID", "b.mid", "OLD"}));
  // songs[3] is b.mid, whose 5 bytes are its size.
  EXPECT_EQ(songs[3].size, 5u);
  EXPECT_EQ(songs[4].attribute, 0x10);

  EXPECT_EQ(ListAll(harness, "0:\\EMPTY", &ending).size(), 2u);
  EXPECT_TRUE(Is(MessageKind::CommandNak, ending));
  // A missing folder or a file path lists nothing: the first reply is already the ending
  // CommandNak.
  EXPECT_TRUE(ListAll(harness, "0:\\MISSING", &ending).empty());
  EXPECT_TRUE(Is(MessageKind::CommandNak, ending));
  EXPECT_TRUE(ListAll(harness, "0:\\TOP.STY", &ending).empty());
  EXPECT_TRUE(Is(MessageKind::CommandNak, ending));
}

TEST(InstrumentSession, ListPathsSendsFullCardPaths) {
  // listPaths makes list replies carry the full card path instead of the bare name.
  SessionHarness harness({}, {}, {.listPaths = true});
  harness.folder.WriteFile("SONGS/A.MID", "1");
  harness.EnterRemoteMode();
  const std::vector<Bytes> first = harness.Send(protocol::BuildListFirstRequest(0, "0:\\SONGS"));
  const Bytes name = Text("0:\\SONGS\\.");
  ASSERT_EQ(first.size(), 1u);
  // The name in a list reply runs from byte 12 to just before F7.
  EXPECT_EQ(Bytes(first[0].begin() + 12, first[0].end() - 1), name);
  // This skips .. so the next reply holds A.MID, the third entry.
  harness.Send(protocol::BuildListNextRequest(0));
  const std::vector<Bytes> third = harness.Send(protocol::BuildListNextRequest(0));
  EXPECT_EQ(Bytes(third.at(0).begin() + 12, third[0].end() - 1), Text("0:\\SONGS\\A.MID"));
  // ParseListReply keeps only the text after the last backslash, so the program still sees the
  // bare name.
  EXPECT_EQ(protocol::ParseListReply(third[0], false)->name, "A.MID");
}

TEST(InstrumentSession, FreeSpaceIsCappedTo28Bits) {
  // A capacity of 2^32 bytes is more than 28 bits carry, so the reply saturates at 0x0FFFFFFF
  // (268435455) rather than wrapping to 0.
  SessionHarness harness({}, testing::CardOf(1ull << 32));
  harness.EnterRemoteMode();
  const std::vector<Bytes> replies = harness.Send(protocol::BuildFreeSpaceRequest(0));
  EXPECT_EQ(protocol::ReadNumber28(replies.at(0), 7), 0x0FFFFFFFu);
}

TEST(InstrumentSession, SendsAFileBlockByBlockWithWrappingNumbers) {
  // Sizes around the 210-byte block: one byte, exactly one block, one byte into a second block,
  // and 27000 bytes, which need 129 blocks, more than 7-bit block numbers can count.
  for (const std::size_t size : {1u, 210u, 211u, 27000u}) {
    SCOPED_TRACE(size);
    SessionHarness harness;
    const Bytes content = testing::Pattern(size);
    harness.folder.WriteFile("SONGS/BIG.MID", content);
    harness.EnterRemoteMode();
    // The lower-case path finds SONGS/BIG.MID.
    const std::vector<Bytes> sizeReply = harness.Send(protocol::BuildFileSizeRequest(0, "0:\\songs\\big.mid"));
    ASSERT_EQ(sizeReply.size(), 1u);
    EXPECT_EQ(protocol::ReadNumber28(sizeReply[0], 7), size);
    const std::vector<Bytes> blocks = harness.Send(Handshake(MessageKind::HsReady));
    // One message per started 210-byte block plus HsEnd: 1 and 210 bytes give 2, 211 gives 3,
    // 27000 gives 129 + 1 = 130.
    EXPECT_EQ(blocks.size(), (size + 209) / 210 + 1);
    EXPECT_EQ(testing::ReceivedFile(blocks), content);
    EXPECT_TRUE(harness.Send(Handshake(MessageKind::HsComplete)).empty());
    // A stray HsReady afterwards starts nothing.
    EXPECT_TRUE(harness.Send(Handshake(MessageKind::HsReady)).empty());
  }
  // 210 file bytes: E = 240, count 243 (01 73), 251 bytes.
  SessionHarness harness;
  harness.folder.WriteFile("A.MID", testing::Pattern(210));
  harness.EnterRemoteMode();
  harness.Send(protocol::BuildFileSizeRequest(0, "0:\\A.MID"));
  // The first message is the block; HsEnd follows it.
  const Bytes block = harness.Send(Handshake(MessageKind::HsReady)).at(0);
  EXPECT_EQ(block.size(), 251u);
  // The count's two 7-bit halves give 1 * 128 + 0x73 = 243.
  EXPECT_EQ(block[4], 0x01);
  EXPECT_EQ(block[5], 0x73);
}

TEST(InstrumentSession, AnEmptyFileEndsAtOnceAndAMissingOneIsRefused) {
  SessionHarness harness;
  harness.folder.WriteFile("EMPTY.MID", "");
  harness.folder.MakeFolder("DIR");
  harness.EnterRemoteMode();
  // An empty file reports size 0, and HsReady then yields HsEnd alone with no data block.
  EXPECT_EQ(protocol::ReadNumber28(harness.Send(protocol::BuildFileSizeRequest(0, "0:\\EMPTY.MID")).at(0), 7), 0u);
  EXPECT_EQ(harness.Send(Handshake(MessageKind::HsReady)), std::vector<Bytes>{Handshake(MessageKind::HsEnd)});
  // A missing file, a folder and a path climbing out of the card are all refused, and the HsReady
  // after each starts nothing, so a refused size request leaves nothing to send.
  for (const char* path : {"0:\\NONE.MID", "0:\\DIR", "0:\\..\\EMPTY.MID"}) {
    EXPECT_TRUE(Is(MessageKind::CommandNak, harness.Send(protocol::BuildFileSizeRequest(0, path)).at(0))) << path;
    EXPECT_TRUE(harness.Send(Handshake(MessageKind::HsReady)).empty()) << path;
  }
}

TEST(InstrumentSession, AbortOrCancelFromTheProgramStopsTheSending) {
  for (const MessageKind stop : {MessageKind::HsAbort, MessageKind::HsCancel}) {
    SessionHarness harness;
    harness.folder.WriteFile("A.MID", testing::Pattern(2000));
    harness.EnterRemoteMode();
    harness.Send(protocol::BuildFileSizeRequest(0, "0:\\A.MID"));
    // Feed starts the sending without draining it, so the stop below arrives mid-file; 2000 bytes
    // need ten blocks.
    harness.session->Feed(Handshake(MessageKind::HsReady));
    // The cable has taken one block when the program's stop arrives.
    EXPECT_EQ(harness.TakeDue(251).size(), 1u);
    // The stop draws no reply, and over the next five seconds nothing more goes out and nothing is
    // scheduled.
    EXPECT_TRUE(harness.Send(Handshake(stop)).empty());
    EXPECT_TRUE(harness.RunFor(std::chrono::seconds(5)).empty());
    EXPECT_FALSE(harness.session->NextOutputTime());
  }
}

TEST(InstrumentSession, StoresATransmittedFile) {
  SessionHarness harness;
  harness.folder.MakeFolder("SONGS");
  harness.folder.WriteFile("SONGS/OLD.MID", "previous content");
  harness.EnterRemoteMode();
  const Bytes content = testing::Pattern(500);
  // The second path differs from the existing OLD.MID only in case, so it overwrites that file
  // under its host name instead of adding old.mid.
  for (const char* path : {"0:\\SONGS\\NEW.MID", "0:\\songs\\old.mid"}) {
    EXPECT_EQ(harness.Send(protocol::BuildTransmitRequest(0, 500, path)), std::vector<Bytes>{Handshake(MessageKind::HsReady)});
    // 500 bytes are three blocks, each taken silently.
    for (const Bytes& block : testing::BlocksOf(content)) EXPECT_TRUE(harness.Send(block).empty());
    EXPECT_EQ(harness.Send(Handshake(MessageKind::HsEnd)), std::vector<Bytes>{Handshake(MessageKind::HsComplete)});
  }
  EXPECT_EQ(harness.folder.ReadFile("SONGS/NEW.MID"), content);
  EXPECT_EQ(harness.folder.ReadFile("SONGS/OLD.MID"), content);
  EXPECT_FALSE(harness.folder.Exists("SONGS/old.mid"));
}

TEST(InstrumentSession, RefusesTransmitsItCannotStore) {
  struct Case {
    const char* what;
    std::uint32_t size;
    const char* path;
  };
  // The card holds 1000 bytes, so 2000 cannot fit; the other cases fail on the name, the folder, a
  // folder or read-only file already at the path, or a path leaving the card.
  const std::vector<Case> cases = {
      {"no room", 2000, "0:\\NEW.MID"},
      {"invalid name", 10, "0:\\TOOLONGNAME.MID"},
      {"missing folder", 10, "0:\\NOPE\\NEW.MID"},
      {"a folder of that name", 10, "0:\\DIR"},
      {"a read-only file", 10, "0:\\LOCKED.MID"},
      {"outside the card", 10, "0:\\..\\NEW.MID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionHarness harness({}, testing::CardOf(1000));
    harness.folder.MakeFolder("DIR");
    harness.folder.WriteFile("LOCKED.MID", "x");
    ::chmod((harness.folder.Path() / "LOCKED.MID").c_str(), 0444);
    harness.EnterRemoteMode();
    EXPECT_EQ(harness.Send(protocol::BuildTransmitRequest(0, c.size, c.path)),
              std::vector<Bytes>{Handshake(MessageKind::HsCancel)});
    // Blocks sent anyway are not stored.
    EXPECT_TRUE(harness.Send(testing::BlocksOf(testing::Pattern(10)).at(0)).empty());
    EXPECT_TRUE(harness.Send(Handshake(MessageKind::HsEnd)).empty());
    EXPECT_FALSE(harness.folder.Exists("NEW.MID"));
    // The refused transmit leaves the read-only file's content as it was.
    EXPECT_EQ(harness.folder.ReadFile("LOCKED.MID"), Text("x"));
  }
}

TEST(InstrumentSession, ABadBlockIsAnsweredWithAbortAndThePartialFileStays) {
  const Bytes content = testing::Pattern(500);
  // 500 bytes give three blocks; each case spoils the second one.
  const std::vector<Bytes> good = testing::BlocksOf(content);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> spoil;
  };
  const std::vector<Case> cases = {
      {"checksum", [](Bytes& b) { b[b.size() - 2] = (b[b.size() - 2] + 1) & 0x7F; }},
      {"block number", [](Bytes& b) { b[8] = 0; }},
      {"count", [](Bytes& b) { b[5] = (b[5] + 1) & 0x7F; }},
      {"cut short", [](Bytes& b) { b.erase(b.begin() + 20, b.end() - 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionHarness harness;
    harness.EnterRemoteMode();
    harness.Send(protocol::BuildTransmitRequest(0, 500, "0:\\NEW.MID"));
    EXPECT_TRUE(harness.Send(good[0]).empty());
    Bytes bad = good[1];
    c.spoil(bad);
    EXPECT_EQ(harness.Send(bad), std::vector<Bytes>{Handshake(MessageKind::HsAbort)});
    // After the abort the rest of the transfer is ignored, and the host file keeps the 210 bytes
    // of the first good block.
    EXPECT_TRUE(harness.Send(good[2]).empty());
    EXPECT_TRUE(harness.Send(Handshake(MessageKind::HsEnd)).empty());
    EXPECT_EQ(harness.folder.ReadFile("NEW.MID"), Bytes(content.begin(), content.begin() + 210));
  }
}

TEST(InstrumentSession, ATransmitEndsWellOnlyWithExactlyTheAnnouncedBytes) {
  const Bytes content = testing::Pattern(500);
  {
    SessionHarness harness;
    harness.EnterRemoteMode();
    // 501 announced but 500 sent: the total falls short, so HsEnd is answered with HsAbort instead
    // of HsComplete.
    harness.Send(protocol::BuildTransmitRequest(0, 501, "0:\\SHORT.MID"));
    for (const Bytes& block : testing::BlocksOf(content)) harness.Send(block);
    EXPECT_EQ(harness.Send(Handshake(MessageKind::HsEnd)), std::vector<Bytes>{Handshake(MessageKind::HsAbort)});
  }
  {
    SessionHarness harness;
    harness.EnterRemoteMode();
    // 300 announced: the second block would bring the total to 420, so the session aborts on that
    // block and keeps the first 210 bytes.
    harness.Send(protocol::BuildTransmitRequest(0, 300, "0:\\LONG.MID"));
    const std::vector<Bytes> blocks = testing::BlocksOf(content);
    EXPECT_TRUE(harness.Send(blocks[0]).empty());
    EXPECT_EQ(harness.Send(blocks[1]), std::vector<Bytes>{Handshake(MessageKind::HsAbort)});
    EXPECT_EQ(harness.folder.ReadFile("LONG.MID").size(), 210u);
  }
}

TEST(InstrumentSession, ACancelledTransmitLeavesThePartialFile) {
  SessionHarness harness;
  harness.EnterRemoteMode();
  const Bytes content = testing::Pattern(500);
  harness.Send(protocol::BuildTransmitRequest(0, 500, "0:\\PART.MID"));
  harness.Send(testing::BlocksOf(content)[0]);
  // Cancel is silent, keeps the 210 bytes already stored, and the later HsEnd draws nothing.
  EXPECT_TRUE(harness.Send(Handshake(MessageKind::HsCancel)).empty());
  EXPECT_TRUE(harness.Send(Handshake(MessageKind::HsEnd)).empty());
  EXPECT_EQ(harness.folder.ReadFile("PART.MID"), Bytes(content.begin(), content.begin() + 210));
}

TEST(InstrumentSession, AConnectionResetForgetsEverything) {
  SessionHarness harness;
  harness.folder.WriteFile("A.MID", testing::Pattern(1000));
  harness.EnterRemoteMode();
  harness.Send(protocol::BuildFileSizeRequest(0, "0:\\A.MID"));
  harness.session->Feed(Handshake(MessageKind::HsReady));
  harness.TakeDue(300);
  harness.session->Feed(Bytes{0xF0, 0x43, 0x50, 0x00});  // half a message when the line died
  // Reset drops the send in progress, remote mode and the half message, so the bytes fed next
  // start a new message.
  harness.session->Reset();
  EXPECT_FALSE(harness.session->NextOutputTime());
  EXPECT_FALSE(harness.session->InRemoteMode());
  // HsReady after the reset sends nothing, and FreeSpace is parsed as a message of its own and
  // refused outside remote mode.
  EXPECT_TRUE(harness.Send(Handshake(MessageKind::HsReady)).empty());
  EXPECT_TRUE(Is(MessageKind::CommandNak, harness.Send(protocol::BuildFreeSpaceRequest(0)).at(0)));

  harness.EnterRemoteMode();
  harness.Send(protocol::BuildTransmitRequest(0, 500, "0:\\B.MID"));
  const std::vector<Bytes> blocks = testing::BlocksOf(testing::Pattern(500));
  harness.Send(blocks[0]);
  // A reset mid-transmit ends it: after remote mode is set again, the second block and HsEnd are
  // ignored and B.MID keeps its first 210 bytes.
  harness.session->Reset();
  harness.EnterRemoteMode();
  EXPECT_TRUE(harness.Send(blocks[1]).empty());
  EXPECT_TRUE(harness.Send(Handshake(MessageKind::HsEnd)).empty());
  EXPECT_EQ(harness.folder.ReadFile("B.MID").size(), 210u);
}

TEST(InstrumentSession, MalformedRequestsAreRefusedOrIgnored) {
  struct Case {
    const char* what;
    Bytes message;
    std::optional<MessageKind> answer;
  };
  // Each message lacks a NUL, a path, a byte or a transfer to belong to, or is not this maker's;
  // nullopt means the session must stay silent.
  const std::vector<Case> cases = {
      {"path without its NUL", {0xF0, 0x43, 0x50, 0x00, 0x01, 0x00, 0x00, 0x30, 0x3A, 0x5C, 0x41, 0xF7}, MessageKind::CommandNak},
      {"rename with one path", {0xF0, 0x43, 0x50, 0x00, 0x01, 0x02, 0x00, 0x30, 0x3A, 0x5C, 0x41, 0x00, 0xF7}, MessageKind::CommandNak},
      {"empty path", {0xF0, 0x43, 0x50, 0x00, 0x01, 0x01, 0x00, 0x00, 0xF7}, MessageKind::CommandNak},
      {"list pattern without a backslash", {0xF0, 0x43, 0x50, 0x00, 0x01, 0x04, 0x00, 0x30, 0x2A, 0x00, 0xF7}, MessageKind::CommandNak},
      {"list with another selector", {0xF0, 0x43, 0x50, 0x00, 0x01, 0x04, 0x00, 0x31, 0x30, 0x3A, 0x5C, 0x2A, 0x00, 0xF7}, std::nullopt},
      {"transmit request cut in its size", {0xF0, 0x43, 0x50, 0x00, 0x02, 0x01, 0x00, 0x00, 0xF7}, std::nullopt},
      {"transmit request without a path", {0xF0, 0x43, 0x50, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0xF7}, MessageKind::HsCancel},
      {"remote mode without its byte", {0xF0, 0x43, 0x50, 0x00, 0x00, 0x01, 0x00, 0xF7}, std::nullopt},
      {"data block with no transfer", testing::BlocksOf({1, 2, 3}).at(0), std::nullopt},
      {"another maker", {0xF0, 0x41, 0x50, 0x00, 0x00, 0x00, 0x01, 0xF7}, std::nullopt},
      {"bare F0 F7", {0xF0, 0xF7}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionHarness harness;
    harness.EnterRemoteMode();
    const std::vector<Bytes> replies = harness.Send(c.message);
    if (c.answer) {
      ASSERT_EQ(replies.size(), 1u);
      EXPECT_TRUE(Is(*c.answer, replies[0]));
    } else {
      EXPECT_TRUE(replies.empty());
    }
    // A probe after each case must still be answered, so no bad message leaves the session stuck.
    EXPECT_EQ(harness.Send(protocol::BuildProbeRequest(0)).size(), 1u);
  }
}

// Random requests of every kind, cut and filled at random: the session answers or stays quiet,
// never touches anything outside the card, and keeps answering afterwards.
TEST(InstrumentSession, SurvivesRandomGarbage) {
  testing::TempFolder outside;
  outside.WriteFile("KEEP.TXT", "keep");
  SessionHarness harness;
  harness.folder.WriteFile("A.MID", testing::Pattern(700));
  harness.EnterRemoteMode();
  // A fixed seed feeds the same sequence on every run, so a failure can be replayed.
  std::mt19937 random(20261217);
  // Each prefix is a real request of one kind with empty paths, whose head gives a valid message
  // start.
  const std::vector<Bytes> prefixes = {
      protocol::BuildCreateFolderRequest(0, ""), protocol::BuildDeleteFileRequest(0, ""),
      protocol::BuildRenameRequest(0, "", ""),   protocol::BuildDeleteFolderRequest(0, ""),
      protocol::BuildListFirstRequest(0, ""),    protocol::BuildFileSizeRequest(0, ""),
      protocol::BuildTransmitRequest(0, 0, ""),  testing::BlocksOf({1}).at(0),
      Handshake(MessageKind::HsReady),           Handshake(MessageKind::HsEnd)};
  const std::string alphabet = "0:\\./*?AZaz~.";
  for (int round = 0; round < 3000; ++round) {
    const Bytes& prefix = prefixes[random() % prefixes.size()];
    // Keeps between 7 and 11 leading bytes but never the whole prefix, so its final F7 is always
    // dropped; a prefix of 8 bytes or fewer loses only its last byte.
    Bytes message(prefix.begin(), prefix.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(prefix.size() - 1, 7 + random() % 5)));
    const std::size_t extra = random() % 40;
    // Up to 39 filler bytes, a third of them random 7-bit values and the rest path characters, all
    // below 0x80, so none can start or end a message early.
    for (std::size_t i = 0; i < extra; ++i) {
      message.push_back(random() % 3 == 0 ? static_cast<std::uint8_t>(random() & 0x7F)
                                          : static_cast<std::uint8_t>(alphabet[random() % alphabet.size()]));
    }
    // An optional NUL, then F7, closes the message as one framed SysEx.
    if (random() % 2) message.push_back(0x00);
    message.push_back(0xF7);
    harness.session->Feed(message);
    // Ten milliseconds of run time after each message let any transfer the garbage started go on.
    harness.RunFor(std::chrono::milliseconds(10));
  }
  // The file beside the card must be untouched.
  EXPECT_EQ(outside.ReadFile("KEEP.TXT"), Text("keep"));
  // Remote mode is set again and any transfer still running is aborted before the final probe.
  harness.EnterRemoteMode();
  harness.Send(Handshake(MessageKind::HsAbort));
  EXPECT_EQ(harness.Send(protocol::BuildProbeRequest(0)).size(), 1u);
}

}  // namespace
}  // namespace vantrel::emulator

/*
 * Checks the message layer byte for byte: builders against fixed expected byte strings, 28-bit
 * numbers in both directions, and the matchers and parsers that recognise each message kind from
 * either sender. Builders and recognisers are checked together, so a message built for any device
 * number must come back as its own kind, with the same device, from Identify and DeviceOf. The
 * parsers for list replies, data blocks and request paths get built messages and also hand-made
 * byte strings that are cut short, overlong or of another kind, and must refuse the latter with an
 * empty optional. Each parameterised suite names its cases from their what field, so a failure
 * reports the case by name.
 */
#include "protocol/Messages.h"

#include "protocol/Codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::protocol {
namespace {

// Six handshake kinds; the recognition test builds each for every device and checks both sides,
// where only HsWait is unknown to the computer side.
constexpr MessageKind kHandshakes[] = {MessageKind::HsReady,    MessageKind::HsWait,
                                       MessageKind::HsEnd,      MessageKind::HsComplete,
                                       MessageKind::HsCancel,   MessageKind::HsAbort};

// Splices the bytes of text between head and tail, so expected messages can show their paths as
// strings; head is taken by value and returned grown, which lets the rename case nest one Concat
// inside another.
Bytes Concat(Bytes head, std::string_view text, Bytes tail) {
  head.insert(head.end(), text.begin(), text.end());
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// --- Builders: exact bytes ---

struct BuiltCase {
  // Also used as the gtest parameter name, so it must be unique within its suite and hold only
  // letters, digits and underscores.
  const char* what;
  // Computed once when the suite is instantiated, before any test body runs.
  Bytes built;
  // An empty expectation means the builder refuses its input, as for a handshake of another kind
  // and for an empty or oversized block.
  Bytes expected;
};

class BuilderTest : public testing::TestWithParam<BuiltCase> {};

TEST_P(BuilderTest, ProducesExactBytes) { EXPECT_EQ(GetParam().built, GetParam().expected); }

// The third byte carries the device in its low nibble over a 0x50 base: device 15 gives 0x5F,
// device 17 keeps 17 & 0x0F = 1 and gives 0x51. Sizes travel as four 7-bit bytes, so 1000 = 7 *
// 128 + 0x68 is written 00 00 07 68. In the block cases the checksum brings the covered sum to
// 0x80: 0x44 + 0x3C and 0x04 + 0x7C both give 0x80.
INSTANTIATE_TEST_SUITE_P(
    Messages, BuilderTest,
    testing::Values(
        BuiltCase{"ProbeRequestDevice15", BuildProbeRequest(15),
                  {0xF0, 0x43, 0x5F, 0x00, 0x00, 0x00, 0x01, 0xF7}},
        BuiltCase{"DeviceKeepsLowNibble", BuildProbeRequest(17),
                  {0xF0, 0x43, 0x51, 0x00, 0x00, 0x00, 0x01, 0xF7}},
        BuiltCase{"LeaveRemoteMode", BuildRemoteModeSet(0, 0),
                  {0xF0, 0x43, 0x50, 0x00, 0x00, 0x01, 0x00, 0x00, 0xF7}},
        BuiltCase{"EnterRemoteMode", BuildRemoteModeSet(3, 1),
                  {0xF0, 0x43, 0x53, 0x00, 0x00, 0x01, 0x00, 0x01, 0xF7}},
        BuiltCase{"ModeQuery", BuildModeQuery(1), {0xF0, 0x43, 0x51, 0x00, 0x00, 0x01, 0x01, 0xF7}},
        BuiltCase{"DeleteFileWithNul", BuildDeleteFileRequest(0, "0:\\A.MID"),
                  {0xF0, 0x43, 0x50, 0x00, 0x01, 0x01, 0x00, 0x30, 0x3A, 0x5C, 0x41, 0x2E, 0x4D,
                   0x49, 0x44, 0x00, 0xF7}},
        BuiltCase{"CreateFolder", BuildCreateFolderRequest(0, "0:\\D"),
                  Concat({0xF0, 0x43, 0x50, 0x00, 0x01, 0x00, 0x00}, "0:\\D", {0x00, 0xF7})},
        BuiltCase{"RenameCarriesTwoNuls", BuildRenameRequest(4, "0:\\A", "0:\\B"),
                  Concat(Concat({0xF0, 0x43, 0x54, 0x00, 0x01, 0x02, 0x00}, "0:\\A", {0x00}),
                         "0:\\B", {0x00, 0xF7})},
        BuiltCase{"DeleteFolder", BuildDeleteFolderRequest(0, "0:\\D"),
                  Concat({0xF0, 0x43, 0x50, 0x00, 0x01, 0x03, 0x00}, "0:\\D", {0x00, 0xF7})},
        BuiltCase{"ListFirstOfRoot", BuildListFirstRequest(2, "0:"),
                  {0xF0, 0x43, 0x52, 0x00, 0x01, 0x04, 0x00, 0x30, 0x30, 0x3A, 0x5C, 0x2A, 0x00,
                   0xF7}},
        BuiltCase{"ListFirstOfFolder", BuildListFirstRequest(0, "0:\\SONGS"),
                  Concat({0xF0, 0x43, 0x50, 0x00, 0x01, 0x04, 0x00, 0x30}, "0:\\SONGS\\*",
                         {0x00, 0xF7})},
        BuiltCase{"ListNext", BuildListNextRequest(0),
                  {0xF0, 0x43, 0x50, 0x00, 0x01, 0x05, 0x00, 0xF7}},
        BuiltCase{"FreeSpaceRequest", BuildFreeSpaceRequest(0),
                  {0xF0, 0x43, 0x50, 0x00, 0x01, 0x06, 0x00, 0x00, 0xF7}},
        BuiltCase{"FileSizeRequest", BuildFileSizeRequest(0, "0:\\A.MID"),
                  Concat({0xF0, 0x43, 0x50, 0x00, 0x02, 0x00, 0x01}, "0:\\A.MID", {0x00, 0xF7})},
        BuiltCase{"Transmit1000Bytes", BuildTransmitRequest(0, 1000, "0:\\A.MID"),
                  Concat({0xF0, 0x43, 0x50, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x07, 0x68},
                         "0:\\A.MID", {0x00, 0xF7})},
        BuiltCase{"ProbeReplyValuesKept7Bit", BuildProbeReply(5, 0x12, 0xFF),
                  {0xF0, 0x43, 0x55, 0x00, 0x00, 0x00, 0x02, 0x12, 0x7F, 0xF7}},
        BuiltCase{"ModeReady", BuildModeReadyReply(0),
                  {0xF0, 0x43, 0x50, 0x00, 0x00, 0x01, 0x02, 0x01, 0xF7}},
        BuiltCase{"ListFirstReply", BuildListReply(0, true, 0x10, 0, "SONGS"),
                  Concat({0xF0, 0x43, 0x50, 0x00, 0x01, 0x04, 0x01, 0x10, 0, 0, 0, 0}, "SONGS",
                         {0xF7})},
        BuiltCase{"ListNextReply", BuildListReply(0, false, 0x01, 1000, "A.MID"),
                  Concat({0xF0, 0x43, 0x50, 0x00, 0x01, 0x05, 0x01, 0x01, 0, 0, 0x07, 0x68},
                         "A.MID", {0xF7})},
        BuiltCase{"FreeSpaceReply", BuildFreeSpaceReply(0, 0x0FFFFFFF),
                  {0xF0, 0x43, 0x50, 0x00, 0x01, 0x06, 0x01, 0x7F, 0x7F, 0x7F, 0x7F, 0xF7}},
        BuiltCase{"Ack", BuildCommandAck(0),
                  {0xF0, 0x43, 0x50, 0x00, 0x01, 0x7F, 0x01, 0x00, 0xF7}},
        BuiltCase{"Nak", BuildCommandNak(0),
                  {0xF0, 0x43, 0x50, 0x00, 0x01, 0x7F, 0x01, 0x01, 0xF7}},
        BuiltCase{"FileSizeReply", BuildFileSizeReply(0, 1000),
                  {0xF0, 0x43, 0x50, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x07, 0x68, 0xF7}},
        BuiltCase{"HsReady", BuildHandshake(MessageKind::HsReady, 6),
                  {0xF0, 0x43, 0x56, 0x00, 0x03, 0x00, 0xF7}},
        BuiltCase{"HsAbort", BuildHandshake(MessageKind::HsAbort, 0),
                  {0xF0, 0x43, 0x50, 0x00, 0x03, 0x05, 0xF7}},
        BuiltCase{"HandshakeOfOtherKindIsEmpty", BuildHandshake(MessageKind::CommandAck, 0), {}},
        BuiltCase{"OneByteBlock", BuildDataBlock(1, 0, Bytes{0x80}),
                  // count = 2 + 3; sum 02 02 00 40 00 = 0x44, checksum 0x3C
                  {0xF0, 0x43, 0x51, 0x01, 0x00, 0x05, 0x02, 0x02, 0x00, 0x40, 0x00, 0x3C, 0xF7}},
        BuiltCase{"BlockNumberKept7Bit", BuildDataBlock(0, 0x80, Bytes{0x00}),
                  {0xF0, 0x43, 0x50, 0x01, 0x00, 0x05, 0x02, 0x02, 0x00, 0x00, 0x00, 0x7C, 0xF7}},
        BuiltCase{"EmptyBlockRefused", BuildDataBlock(0, 0, Bytes{}), {}},
        BuiltCase{"OversizedBlockRefused", BuildDataBlock(0, 0, Bytes(211, 0)), {}}),
    [](const testing::TestParamInfo<BuiltCase>& info) { return std::string(info.param.what); });

// A block of kMaxBlockFileBytes file bytes is the longest any builder makes, so its count and
// length fields reach their largest values here.
TEST(MessagesTest, FullDataBlockHasItsLargestCountAndLength) {
  const Bytes block = BuildDataBlock(0, 5, Bytes(kMaxBlockFileBytes, 0xFF));
  // A parser that checks against kMaxDataBlockLength must still accept this block, so the constant
  // has to equal its size.
  ASSERT_EQ(block.size(), kMaxDataBlockLength);
  EXPECT_EQ(block[4], 0x01);  // count 243 = 1 * 128 + 0x73
  EXPECT_EQ(block[5], 0x73);
  EXPECT_EQ(block.back(), kSysExEnd);
  // The receiver's check over offsets 6 ... L-3 finds the checksum the sender wrote.
  const auto covered = std::span(block).subspan(6, block.size() - 8);
  // The span leaves out the first six bytes and the last two (checksum and end byte), so its
  // length equals the count field, size minus 8; the receiver's checksum over it must match what
  // the builder wrote.
  EXPECT_EQ(ReceivedChecksum(covered), block[block.size() - 2]);
}

// --- 28-bit numbers ---

struct NumberCase {
  std::uint32_t value;
  Bytes wire;
  // Differs from value only when value uses bits above the low 28.
  std::uint32_t readBack;
};

TEST(MessagesTest, Number28WritesSevenBitsPerByteMostSignificantFirst) {
  // For 0x12345678 the top nibble 0x1 is lost, so it reads back as 0x02345678; 0x0FFFFFFF is the
  // largest value and fills all four bytes with 0x7F.
  const NumberCase cases[] = {
      {0, {0, 0, 0, 0}, 0},
      {1000, {0x00, 0x00, 0x07, 0x68}, 1000},
      {0x0FFFFFFF, {0x7F, 0x7F, 0x7F, 0x7F}, 0x0FFFFFFF},
      {0x12345678, {0x11, 0x51, 0x2C, 0x78}, 0x02345678},  // only the low 28 bits travel
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.value);
    // A leading 0xAA puts the number at offset 1, so the test proves AppendNumber28 appends rather
    // than overwrites and ReadNumber28 honours its offset.
    Bytes wire = {0xAA};
    AppendNumber28(wire, c.value);
    EXPECT_EQ(Bytes(wire.begin() + 1, wire.end()), c.wire);
    EXPECT_EQ(ReadNumber28(wire, 1), c.readBack);
  }
}

TEST(MessagesTest, Number28RefusesToReadPastTheMessage) {
  const Bytes wire = {1, 2, 3, 4, 5};
  // ReadNumber28 needs four bytes from the offset: in a 5-byte message offset 1 reads indices 1 to
  // 4, while offset 2 would need index 5.
  EXPECT_TRUE(ReadNumber28(wire, 1).has_value());
  EXPECT_FALSE(ReadNumber28(wire, 2).has_value());
  EXPECT_FALSE(ReadNumber28(wire, 5).has_value());
  // An offset near the size_t maximum must not wrap when four is added and so slip past the length
  // check.
  EXPECT_FALSE(ReadNumber28(wire, std::numeric_limits<std::size_t>::max() - 1).has_value());
  EXPECT_FALSE(ReadNumber28({}, 0).has_value());
}

// --- Recognising ---

// Every message a side builds is recognised as its own kind by the other side, whatever the
// device number, and by no other kind that side sends.
TEST(MessagesTest, EveryBuiltMessageIsIdentifiedAsItsOwnKind) {
  // Three 0x81 bytes serve as the file data of the block that both sides build.
  const Bytes block = Bytes(3, 0x81);
  // Every device number from 0 to kDeviceCount - 1 is tried, so the device encoding is checked
  // across its whole range.
  for (int device = 0; device < kDeviceCount; ++device) {
    SCOPED_TRACE(device);
    const std::vector<std::pair<MessageKind, Bytes>> fromComputer = {
        {MessageKind::ProbeRequest, BuildProbeRequest(device)},
        {MessageKind::RemoteModeSet, BuildRemoteModeSet(device, 1)},
        {MessageKind::ModeQuery, BuildModeQuery(device)},
        {MessageKind::CreateFolderRequest, BuildCreateFolderRequest(device, "0:\\D")},
        {MessageKind::DeleteFileRequest, BuildDeleteFileRequest(device, "0:\\F")},
        {MessageKind::RenameRequest, BuildRenameRequest(device, "0:\\F", "0:\\G")},
        {MessageKind::DeleteFolderRequest, BuildDeleteFolderRequest(device, "0:\\D")},
        {MessageKind::ListFirstRequest, BuildListFirstRequest(device, "0:")},
        {MessageKind::ListNextRequest, BuildListNextRequest(device)},
        {MessageKind::FreeSpaceRequest, BuildFreeSpaceRequest(device)},
        {MessageKind::FileSizeRequest, BuildFileSizeRequest(device, "0:\\F")},
        {MessageKind::TransmitRequest, BuildTransmitRequest(device, 5, "0:\\F")},
        {MessageKind::DataBlock, BuildDataBlock(device, 0, block)},
    };
    const std::vector<std::pair<MessageKind, Bytes>> fromInstrument = {
        {MessageKind::ProbeReply, BuildProbeReply(device)},
        {MessageKind::ModeReadyReply, BuildModeReadyReply(device)},
        {MessageKind::ListFirstReply, BuildListReply(device, true, 0, 1, "A")},
        {MessageKind::ListNextReply, BuildListReply(device, false, 0, 1, "A")},
        {MessageKind::FreeSpaceReply, BuildFreeSpaceReply(device, 1)},
        {MessageKind::CommandAck, BuildCommandAck(device)},
        {MessageKind::CommandNak, BuildCommandNak(device)},
        {MessageKind::FileSizeReply, BuildFileSizeReply(device, 1)},
        {MessageKind::DataBlock, BuildDataBlock(device, 0, block)},
    };
    // For each message, asserts that the kind belongs to that sender, that Identify as that sender
    // returns the kind, and that DeviceOf reads back the device it was built with.
    auto check = [&](Sender sender, const auto& messages) {
      for (const auto& [kind, message] : messages) {
        SCOPED_TRACE(KindName(kind));
        EXPECT_TRUE(IsSentBy(kind, sender));
        EXPECT_EQ(Identify(sender, message), kind);
        EXPECT_EQ(DeviceOf(message), device);
      }
    };
    check(Sender::Computer, fromComputer);
    // DataBlock is in both lists because either side sends blocks.
    check(Sender::Instrument, fromInstrument);
    for (const MessageKind kind : kHandshakes) {
      SCOPED_TRACE(KindName(kind));
      EXPECT_EQ(Identify(Sender::Instrument, BuildHandshake(kind, device)), kind);
      // HsWait is only an instrument message, so the computer side must not recognise it at all;
      // every other handshake is recognised from both sides.
      if (kind == MessageKind::HsWait) {
        EXPECT_FALSE(Identify(Sender::Computer, BuildHandshake(kind, device)).has_value());
      } else {
        EXPECT_EQ(Identify(Sender::Computer, BuildHandshake(kind, device)), kind);
      }
    }
  }
}

struct MatchCase {
  const char* what;
  MessageKind kind;
  // Fed to Matches as is, not built, so the cases can bend single bytes.
  Bytes message;
  bool matches;
};

class MatcherTest : public testing::TestWithParam<MatchCase> {};

// Matches ignores the device nibble and value fields such as sizes and counts, but checks the
// fixed bytes; probe replies must also have their exact length, while handshakes and data blocks
// only need their leading bytes.
TEST_P(MatcherTest, AppliesTemplateAndMask) {
  EXPECT_EQ(Matches(GetParam().kind, GetParam().message), GetParam().matches);
}

// A probe reply with 0x55 matches but one with 0x40 does not, as only the low nibble of the third
// byte is free. An eight-byte HsReady still matches, while a probe reply with one extra byte
// before F7 does not.
INSTANTIATE_TEST_SUITE_P(
    Messages, MatcherTest,
    testing::Values(
        MatchCase{"ProbeReplyDevice5", MessageKind::ProbeReply,
                  {0xF0, 0x43, 0x55, 0x00, 0x00, 0x00, 0x02, 0x11, 0x22, 0xF7}, true},
        MatchCase{"ProbeReplyByte2Is40", MessageKind::ProbeReply,
                  {0xF0, 0x43, 0x40, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0xF7}, false},
        MatchCase{"ProbeReplyTooShort", MessageKind::ProbeReply,
                  {0xF0, 0x43, 0x50, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00}, false},
        MatchCase{"ProbeReplyEndsLate", MessageKind::ProbeReply,
                  {0xF0, 0x43, 0x50, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xF7}, false},
        MatchCase{"HsReadyOfEightBytes", MessageKind::HsReady,
                  {0xF0, 0x43, 0x50, 0x00, 0x03, 0x00, 0xF7, 0x00}, true},
        MatchCase{"HsReadyIsNotHsWait", MessageKind::HsWait,
                  {0xF0, 0x43, 0x50, 0x00, 0x03, 0x00, 0xF7}, false},
        MatchCase{"HsEndTooShort", MessageKind::HsEnd, {0xF0, 0x43, 0x50, 0x00, 0x03, 0x02}, false},
        MatchCase{"FreeSpaceSizeBytesNotCompared", MessageKind::FreeSpaceReply,
                  {0xF0, 0x43, 0x5A, 0x00, 0x01, 0x06, 0x01, 0x7F, 0x00, 0x7F, 0x00, 0xF7}, true},
        MatchCase{"FreeSpaceWithoutEnd", MessageKind::FreeSpaceReply,
                  {0xF0, 0x43, 0x50, 0x00, 0x01, 0x06, 0x01, 0x00, 0x00, 0x00, 0x00}, false},
        MatchCase{"DataBlockCountNotCompared", MessageKind::DataBlock,
                  {0xF0, 0x43, 0x50, 0x01, 0x7F, 0x7F, 0x02, 0x02}, true},
        MatchCase{"DataBlockWrongMarker", MessageKind::DataBlock,
                  {0xF0, 0x43, 0x50, 0x01, 0x00, 0x05, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0xF7},
                  false},
        MatchCase{"AckIsNotNak", MessageKind::CommandNak,
                  {0xF0, 0x43, 0x50, 0x00, 0x01, 0x7F, 0x01, 0x00, 0xF7}, false},
        MatchCase{"OtherManufacturer", MessageKind::CommandAck,
                  {0xF0, 0x41, 0x50, 0x00, 0x01, 0x7F, 0x01, 0x00, 0xF7}, false},
        MatchCase{"ListFirstReplyIsNotNext", MessageKind::ListNextReply,
                  {0xF0, 0x43, 0x50, 0x00, 0x01, 0x04, 0x01, 0x00, 0, 0, 0, 0, 0xF7}, false},
        MatchCase{"RemoteModeAnyMode", MessageKind::RemoteModeSet,
                  {0xF0, 0x43, 0x50, 0x00, 0x00, 0x01, 0x00, 0x05, 0xF7}, true},
        MatchCase{"ListFirstRequestOtherSelector", MessageKind::ListFirstRequest,
                  {0xF0, 0x43, 0x50, 0x00, 0x01, 0x04, 0x00, 0x31, 0x00, 0xF7}, false},
        // The two kinds share their first seven bytes; the receiving side decides.
        MatchCase{"TransmitRequestAsFileSizeReply", MessageKind::FileSizeReply,
                  {0xF0, 0x43, 0x50, 0x00, 0x02, 0x01, 0x00, 0, 0, 0, 1, 0x41, 0x00, 0xF7}, true},
        MatchCase{"ShortFileSizeReplyIsNoTransmitRequest", MessageKind::TransmitRequest,
                  {0xF0, 0x43, 0x50, 0x00, 0x02, 0x01, 0x00, 0xF7}, false},
        MatchCase{"Empty", MessageKind::HsReady, {}, false}),
    [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.what); });

TEST(MessagesTest, DeviceOfNeedsThreeBytes) {
  // DeviceOf reads the third byte, so two bytes give nothing, and 0x5C gives 12 from its low
  // nibble.
  EXPECT_FALSE(DeviceOf(Bytes{0xF0, 0x43}).has_value());
  EXPECT_EQ(DeviceOf(Bytes{0xF0, 0x43, 0x5C}), 12);
}

// --- List replies ---

struct ListCase {
  const char* what;
  Bytes message;
  bool first;
  // Also decides the test's outcome: the other fields are compared only when a name is expected.
  std::optional<std::string> name;  // nullopt: refused
  std::uint8_t attribute;
  std::uint32_t size;
};

class ListReplyTest : public testing::TestWithParam<ListCase> {};

TEST_P(ListReplyTest, ExtractsFields) {
  const ListCase& c = GetParam();
  const std::optional<ListEntry> entry = ParseListReply(c.message, c.first);
  ASSERT_EQ(entry.has_value(), c.name.has_value());
  // A refused parse leaves nothing else to compare.
  if (!entry) return;
  EXPECT_EQ(entry->name, *c.name);
  EXPECT_EQ(entry->attribute, c.attribute);
  EXPECT_EQ(entry->size, c.size);
}

// The first seven bytes of a first list reply for device 0, used to build replies by hand whose
// bodies no builder would produce.
const Bytes kFirstHead = {0xF0, 0x43, 0x50, 0x00, 0x01, 0x04, 0x01};

// The name keeps only what follows the last backslash, so a trailing backslash leaves an empty
// name. In the F7 case the last size byte is read as 0xF7 & 0x7F = 0x77. Three size bytes are
// refused, as is a next reply parsed as a first one.
INSTANTIATE_TEST_SUITE_P(
    Messages, ListReplyTest,
    testing::Values(
        ListCase{"BareName", BuildListReply(0, true, 0x01, 1000, "A.MID"), true, "A.MID", 0x01,
                 1000},
        ListCase{"PathCutAtLastBackslash", BuildListReply(3, false, 0x10, 0, "0:\\SONGS\\OLD"),
                 false, "OLD", 0x10, 0},
        ListCase{"TrailingBackslashLeavesNothing", BuildListReply(0, true, 0x10, 0, "0:\\D\\"),
                 true, "", 0x10, 0},
        ListCase{"NulEndsTheName",
                 Concat(kFirstHead, std::string_view("\x00\x00\x00\x00\x01" "AB\0C", 9), {0xF7}),
                 true, "AB", 0x00, 1},
        ListCase{"BytesAbove7FKept", BuildListReply(0, true, 0, 0, "\xB1\xB2.MID"), true,
                 "\xB1\xB2.MID", 0, 0},
        ListCase{"NoNameNoEnd", Concat(kFirstHead, std::string_view("\x00\x00\x00\x00\x05", 5), {}),
                 true, "", 0x00, 5},
        // Twelve bytes whose last size byte happens to be F7: no name, nothing read before it.
        ListCase{"SizeByteLooksLikeEnd",
                 Concat(kFirstHead, std::string_view("\x00\x00\x00\x00", 4), {0xF7}), true, "",
                 0x00, 0x77},
        ListCase{"SizeCutShort", Concat(kFirstHead, std::string_view("\x00\x00\x00", 3), {0xF7}),
                 true, std::nullopt, 0, 0},
        ListCase{"NextReplyAskedAsFirst", BuildListReply(0, false, 0, 0, "A"), true, std::nullopt,
                 0, 0},
        ListCase{"NotAListReply", BuildCommandNak(0), true, std::nullopt, 0, 0}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.what); });

// --- Data blocks ---

TEST(MessagesTest, ParsedDataBlockGivesBackTheFileBytes) {
  // The smallest, a middle and the largest payload length.
  for (const std::size_t length : {std::size_t{1}, std::size_t{8}, kMaxBlockFileBytes}) {
    SCOPED_TRACE(length);
    Bytes plain(length);
    // i * 37 + 200 passes through values above 0x7F, so their high bit must survive the block's
    // encoding: i = 0 gives 200, i = 2 gives 274 mod 256 = 18.
    for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<std::uint8_t>(i * 37 + 200);
    // Block number 127 is the largest that stays within 7 bits, as the BlockNumberKept7Bit case
    // shows 0x80 turning into 0.
    const Bytes block = BuildDataBlock(9, 127, plain);
    const std::optional<DataBlockView> view = ParseDataBlock(block);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->count, static_cast<std::uint8_t>(block.size() - 8));
    EXPECT_EQ(view->blockNumber, 127);
    EXPECT_EQ(view->checksum, block[block.size() - 2]);
    // The buffer is sized for a full block and trimmed afterwards to the count DecodeBlock
    // returns.
    Bytes decoded(kMaxBlockFileBytes);
    ASSERT_EQ(DecodeBlock(view->encoded, decoded), length);
    decoded.resize(length);
    EXPECT_EQ(decoded, plain);
  }
}

TEST(MessagesTest, ParseDataBlockRefusesWhatNoSenderBuilds) {
  const Bytes good = BuildDataBlock(0, 0, Bytes{1, 2, 3});
  ASSERT_TRUE(ParseDataBlock(good).has_value());

  Bytes noEnd = good;
  // Overwriting the final F7 leaves a block without its end byte.
  noEnd.back() = 0x00;
  Bytes tooLong = BuildDataBlock(0, 0, Bytes(kMaxBlockFileBytes, 0));
  // One byte inserted into the longest block makes it longer than any builder sends.
  tooLong.insert(tooLong.begin() + 9, 0x00);
  // Its covered bytes 02 02 00 plus the checksum 0x7C sum to 0x80, so only the missing file data
  // makes it wrong.
  const Bytes noData = {0xF0, 0x43, 0x50, 0x01, 0x00, 0x03, 0x02, 0x02, 0x00, 0x7C, 0xF7};
  // Also refused: the good block cut to its first eight bytes, a handshake and an empty message.
  const Bytes cases[] = {noEnd, tooLong, noData, Bytes(good.begin(), good.begin() + 8),
                         BuildHandshake(MessageKind::HsEnd, 0), Bytes{}};
  for (const Bytes& message : cases) {
    SCOPED_TRACE(testing::PrintToString(message));
    EXPECT_FALSE(ParseDataBlock(message).has_value());
  }
}

// --- Request paths, the instrument's side ---

TEST(MessagesTest, RequestPathsReturnWhatTheProgramSent) {
  // Bytes above 0x7F in a path must come back unchanged.
  const std::string high = "0:\\\xB1\xB2.MID";
  struct Case {
    MessageKind kind;
    Bytes message;
    std::vector<std::string> paths;
  };
  // The list-first request returns the path as sent, with the wildcard added to the folder;
  // list-next has no path and gives an empty list, not nullopt.
  const Case cases[] = {
      {MessageKind::CreateFolderRequest, BuildCreateFolderRequest(0, "0:\\NEW"), {"0:\\NEW"}},
      {MessageKind::DeleteFileRequest, BuildDeleteFileRequest(1, high), {high}},
      {MessageKind::RenameRequest, BuildRenameRequest(2, "0:\\A", "0:\\B"), {"0:\\A", "0:\\B"}},
      {MessageKind::DeleteFolderRequest, BuildDeleteFolderRequest(3, "0:\\D"), {"0:\\D"}},
      {MessageKind::ListFirstRequest, BuildListFirstRequest(4, "0:"), {"0:\\*"}},
      {MessageKind::FileSizeRequest, BuildFileSizeRequest(5, "0:\\A.MID"), {"0:\\A.MID"}},
      {MessageKind::TransmitRequest, BuildTransmitRequest(6, 77, "0:\\B.MID"), {"0:\\B.MID"}},
      {MessageKind::ListNextRequest, BuildListNextRequest(7), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KindName(c.kind));
    EXPECT_EQ(RequestPaths(c.kind, c.message), c.paths);
  }
}

TEST(MessagesTest, RequestPathsRefuseAMissingNulOrAnotherKind) {
  Bytes noNul = BuildDeleteFileRequest(0, "0:\\A.MID");
  noNul.erase(noNul.end() - 2);  // drop the NUL, keep F7
  Bytes renameOneNul = BuildRenameRequest(0, "0:\\A", "0:\\B");
  // Dropping the second NUL leaves the rename with only one terminated path.
  renameOneNul.erase(renameOneNul.end() - 2);
  // A transmit request with its size but no path before F7.
  const Bytes transmitWithoutPath = {0xF0, 0x43, 0x50, 0x00, 0x02, 0x01, 0x00, 0, 0, 0, 1, 0xF7};

  EXPECT_FALSE(RequestPaths(MessageKind::DeleteFileRequest, noNul).has_value());
  EXPECT_FALSE(RequestPaths(MessageKind::RenameRequest, renameOneNul).has_value());
  EXPECT_FALSE(RequestPaths(MessageKind::TransmitRequest, transmitWithoutPath).has_value());
  const Bytes deleteFile = BuildDeleteFileRequest(0, "0:\\A");
  // A well-formed delete-file request is still refused when parsed as a delete-folder request.
  EXPECT_FALSE(RequestPaths(MessageKind::DeleteFolderRequest, deleteFile).has_value());
}

}  // namespace
}  // namespace vantrel::protocol

// The ports against the recording device layer: which device calls each operation makes, in
// which order, what the operation returns and what it leaves in lastResult.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "RecordingDeviceLayer.h"
#include "portlink/PortlinkLibrary.h"

namespace vantrel::portlink {
namespace {

using testing::RecordingDeviceLayer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Bytes = std::vector<std::uint8_t>;

// Global because the callback is a plain function without context; the fixture constructor clears
// it.
std::vector<Bytes> gReceived;
void Receive(const std::uint8_t* bytes, std::uint32_t count) {
  gReceived.emplace_back(bytes, bytes + count);
}
// A second callback, different from Receive, lets a test check which one the port kept.
void ReceiveElsewhere(const std::uint8_t*, std::uint32_t) {}

std::vector<std::string> Repeated(std::vector<std::string> group, int times) {
  std::vector<std::string> all;
  for (int i = 0; i < times; ++i) {
    all.insert(all.end(), group.begin(), group.end());
  }
  return all;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// For a length of two or more: 0xF0, filler bytes of 0x11, then 0xF7.
Bytes SysEx(std::size_t length) {
  Bytes bytes(length, 0x11);
  bytes.front() = 0xF0;
  bytes.back() = 0xF7;
  return bytes;
}

// The library owns the layer; devices_ is a raw view of it, valid while library_ lives. With the
// input thread off, filled buffers reach the callback only through DeliverReturnedBuffers.
class PortsTest : public ::testing::Test {
 protected:
  PortsTest() {
    auto layer = std::make_unique<RecordingDeviceLayer>();
    devices_ = layer.get();
    library_ = std::make_unique<PortlinkLibrary>(std::move(layer), /*startInputThread=*/false);
    gReceived.clear();
  }

  CMidiInPort& In() { return library_->Input(); }
  CMidiOutPort& Out() { return library_->Output(); }
  // Clearing while taking lets each check see only the calls made since the previous TakeCalls.
  std::vector<std::string> TakeCalls() { return std::exchange(devices_->calls, {}); }

  RecordingDeviceLayer* devices_;
  std::unique_ptr<PortlinkLibrary> library_;
};

// Opening input prepares and queues sixteen buffers, one pair of calls each.
const std::vector<std::string> kQueueAll = Repeated({"InPrepare", "InAddBuffer"}, 16);
// A full input close: stop, reset, unprepare all sixteen buffers, close.
const std::vector<std::string> kCloseInput =
    Joined({{"InStop", "InReset"}, Repeated({"InUnprepare"}, 16), {"InClose"}});

TEST_F(PortsTest, OpeningInputOpensTheDeviceThenQueuesSixteenBuffers) {
  ASSERT_TRUE(In().Open(Receive, 1));
  EXPECT_EQ(TakeCalls(), Joined({{"InOpen(1)"}, kQueueAll}));
  EXPECT_EQ(In().GetDeviceID(), 1u);
  EXPECT_EQ(In().GetLastResult(), kMidiNoError);
}

// A second Open on an open port returns true with no device call; the data arriving at Receive
// shows the first callback was kept.
TEST_F(PortsTest, OpeningAnOpenInputKeepsCallbackAndDeviceAndCallsNothing) {
  ASSERT_TRUE(In().Open(Receive, 0));
  TakeCalls();
  EXPECT_TRUE(In().Open(ReceiveElsewhere, 1));
  EXPECT_THAT(TakeCalls(), IsEmpty());
  EXPECT_EQ(In().GetDeviceID(), 0u);

  ASSERT_TRUE(In().Start());
  devices_->FillInput(SysEx(10));
  In().DeliverReturnedBuffers();
  EXPECT_EQ(gReceived, std::vector<Bytes>{SysEx(10)});
}

TEST_F(PortsTest, OperationsOnClosedPortsSucceedWithoutAnyDeviceCall) {
  for (auto& [name, operation] : std::vector<std::pair<std::string, std::function<bool()>>>{
           {"inStart", [&] { return In().Start(); }},
           {"inStop", [&] { return In().Stop(); }},
           {"inClose", [&] { return In().Close(); }},
           {"outClose", [&] { return Out().Close(); }}}) {
    EXPECT_TRUE(operation()) << name;
    EXPECT_THAT(TakeCalls(), IsEmpty()) << name;
  }
}

// Every open, close, start, stop and write begins by clearing lastResult, also when it has
// nothing to do: an earlier failure's code must not look like this call's.
TEST_F(PortsTest, EveryPortOperationClearsTheCodeOfAnEarlierFailure) {
  struct Case {
    std::string name;
    std::function<void()> leaveAFailure;  // leaves its code in lastResult
    std::function<bool()> operation;
    std::function<MidiResult()> lastResult;
  };
  // The first InOpen fails, so the input stays closed with kMidiAllocated in lastResult.
  auto failedInputOpen = [&] {
    devices_->Script("InOpen", 1, kMidiAllocated);
    ASSERT_FALSE(In().Open(Receive, 0));
  };
  auto failedStopOfAnOpenInput = [&] {
    ASSERT_TRUE(In().Open(Receive, 0));
    devices_->Script("InStop", 1, kMidiNotReady);
    ASSERT_FALSE(In().Stop());
  };
  // Dump on the closed output opens it implicitly; the scripted open failure leaves the port
  // closed with the code.
  auto failedOutputOpen = [&] {
    devices_->Script("OutOpen", 1, kMidiAllocated);
    ASSERT_FALSE(Out().Dump(SysEx(5)));
  };
  // The port stays open here, so the later Open finds an open port that still holds kMidiNotReady.
  auto failedSendOnAnOpenOutput = [&] {
    ASSERT_TRUE(Out().Open(0));
    devices_->Script("OutLong", 1, kMidiNotReady);
    ASSERT_FALSE(Out().Dump(SysEx(5)));
  };
  auto in = [&] { return In().GetLastResult(); };
  auto out = [&] { return Out().GetLastResult(); };
  for (const Case& test : std::vector<Case>{
           {"inStart on a closed port", failedInputOpen, [&] { return In().Start(); }, in},
           {"inStop on a closed port", failedInputOpen, [&] { return In().Stop(); }, in},
           {"inClose on a closed port", failedInputOpen, [&] { return In().Close(); }, in},
           {"inOpen on an open port", failedStopOfAnOpenInput, [&] { return In().Open(Receive, 0); }, in},
           {"outClose on a closed port", failedOutputOpen, [&] { return Out().Close(); }, out},
           {"outOpen on an open port", failedSendOnAnOpenOutput, [&] { return Out().Open(0); }, out},
       }) {
    SCOPED_TRACE(test.name);
    // The old library goes first, then a new one with a fresh layer, so each case starts with
    // closed ports and call counts at zero, which makes the scripted "1st call" its own; devices_
    // is repointed to the new layer.
    library_.reset();
    auto layer = std::make_unique<RecordingDeviceLayer>();
    devices_ = layer.get();
    library_ = std::make_unique<PortlinkLibrary>(std::move(layer), /*startInputThread=*/false);
    test.leaveAFailure();
    // This guards the precondition: without an earlier failure the check below would prove
    // nothing.
    ASSERT_NE(test.lastResult(), kMidiNoError);
    EXPECT_TRUE(test.operation());
    EXPECT_EQ(test.lastResult(), kMidiNoError);
  }
}

TEST_F(PortsTest, FailedDeviceOpenLeavesThePortClosedWithTheCode) {
  devices_->Script("InOpen", 1, kMidiAllocated);
  EXPECT_FALSE(In().Open(Receive, 0));
  EXPECT_EQ(In().GetLastResult(), kMidiAllocated);
  EXPECT_FALSE(In().IsOpen());
  EXPECT_THAT(TakeCalls(), ElementsAre("InOpen(0)"));
}

// A buffer that cannot be queued ends the open: what was set up is released and the device
// closed again, so that a later open starts afresh instead of reporting success without
// buffers; lastResult keeps the code of the call that failed.
TEST_F(PortsTest, FailedBufferQueueingReleasesEverythingAndKeepsTheFailingCode) {
  // Trace: five prepare/add pairs, the fifth add fails, then the full close sequence runs,
  // including sixteen unprepares, although only five buffers were queued.
  devices_->Script("InAddBuffer", 5, kMidiInvalidParameter);
  EXPECT_FALSE(In().Open(Receive, 0));
  EXPECT_EQ(In().GetLastResult(), kMidiInvalidParameter);
  EXPECT_FALSE(In().IsOpen());
  EXPECT_EQ(TakeCalls(),
            Joined({{"InOpen(0)"}, Repeated({"InPrepare", "InAddBuffer"}, 5), kCloseInput}));

  // -1 opens the device already stored in the port, here 0, and the sixteen buffers are queued
  // again from the start.
  EXPECT_TRUE(In().Open(Receive, -1));
  EXPECT_EQ(TakeCalls(), Joined({{"InOpen(0)"}, kQueueAll}));
}

// InClose calls are counted across the test: the first close uses call 1; in the second, call 2
// fails and the retry after a reset (call 3) succeeds; in the third, calls 4 and 5 both fail, so
// Close returns false.
TEST_F(PortsTest, CloseStopsResetsReleasesAndClosesAndRetriesAFailedCloseOnce) {
  ASSERT_TRUE(In().Open(Receive, 0));
  TakeCalls();
  EXPECT_TRUE(In().Close());
  EXPECT_EQ(TakeCalls(), kCloseInput);

  ASSERT_TRUE(In().Open(Receive, 0));
  TakeCalls();
  devices_->Script("InClose", 2, kMidiNotReady);
  EXPECT_TRUE(In().Close());
  EXPECT_EQ(TakeCalls(), Joined({kCloseInput, {"InReset", "InClose"}}));

  ASSERT_TRUE(In().Open(Receive, 0));
  TakeCalls();
  devices_->Script("InClose", 4, kMidiNotReady);
  devices_->Script("InClose", 5, kMidiNotReady);
  EXPECT_FALSE(In().Close());
  EXPECT_EQ(In().GetLastResult(), kMidiNotReady);
  EXPECT_FALSE(In().IsOpen()) << "closed whatever the device said";
}

// The second InStop is scripted to fail, so InReset is not called and the code stays in
// lastResult.
TEST_F(PortsTest, StopResetsOnlyWhenStoppingSucceeded) {
  ASSERT_TRUE(In().Open(Receive, 0));
  TakeCalls();
  EXPECT_TRUE(In().Stop());
  EXPECT_THAT(TakeCalls(), ElementsAre("InStop", "InReset"));

  devices_->Script("InStop", 2, kMidiNotReady);
  EXPECT_FALSE(In().Stop());
  EXPECT_THAT(TakeCalls(), ElementsAre("InStop"));
  EXPECT_EQ(In().GetLastResult(), kMidiNotReady);
}

// The 600-byte message comes as pieces of 256, 256 and 88 bytes (600 − 512), each in its own
// buffer, and each buffer is prepared and queued again once delivered.
TEST_F(PortsTest, EachFilledBufferReachesTheCallbackAndIsQueuedAgain) {
  ASSERT_TRUE(In().Open(Receive, 0));
  ASSERT_TRUE(In().Start());
  TakeCalls();
  const Bytes message = SysEx(600);
  devices_->FillInput(Bytes(message.begin(), message.begin() + 256));
  devices_->FillInput(Bytes(message.begin() + 256, message.begin() + 512));
  devices_->FillInput(Bytes(message.begin() + 512, message.end()));
  EXPECT_EQ(In().DeliverReturnedBuffers(), 3u);

  ASSERT_EQ(gReceived.size(), 3u);
  EXPECT_EQ(gReceived[0], Bytes(message.begin(), message.begin() + 256));
  EXPECT_EQ(gReceived[2].size(), 88u);
  EXPECT_EQ(TakeCalls(), Repeated({"InPrepare", "InAddBuffer"}, 3));
}

// Forty pieces need more than the sixteen buffers, so this only works if each buffer goes back to
// the device even though no callback gets its data.
TEST_F(PortsTest, NullCallbackDiscardsDataButKeepsTheBuffersInUse) {
  ASSERT_TRUE(In().Open(nullptr, 0));
  ASSERT_TRUE(In().Start());
  for (int i = 0; i < 40; ++i) {
    devices_->FillInput(SysEx(20));
    In().DeliverReturnedBuffers();
  }
  EXPECT_THAT(gReceived, IsEmpty());
  TakeCalls();
  ASSERT_TRUE(In().Stop());
  // The reset in Stop returned all sixteen queued buffers, and this delivery queues each one
  // again.
  In().DeliverReturnedBuffers();
  // All sixteen came back with the reset and were queued again.
  EXPECT_EQ(TakeCalls(), Joined({{"InStop", "InReset"}, kQueueAll}));
}

// The piece filled before Close must be dropped, not handed to the callback after the port is
// closed.
TEST_F(PortsTest, BufferReturnedBeforeCloseIsNotDeliveredAfterIt) {
  ASSERT_TRUE(In().Open(Receive, 0));
  ASSERT_TRUE(In().Start());
  devices_->FillInput(SysEx(30));
  ASSERT_TRUE(In().Close());
  In().DeliverReturnedBuffers();
  EXPECT_THAT(gReceived, IsEmpty());
}

// A callback may close the port and open it again. The buffer it was handed belongs to the
// old opening: the new one has queued it afresh, and it must stay queued once, not twice.
std::function<void()> gOnFirstChunk;
void ReceiveThenReopen(const std::uint8_t* bytes, std::uint32_t count) {
  Receive(bytes, count);
  // std::exchange empties gOnFirstChunk before the action runs, so the reopen happens only for the
  // first chunk.
  if (auto action = std::exchange(gOnFirstChunk, {})) {
    action();
  }
}

TEST_F(PortsTest, CallbackThatReopensThePortLeavesEachBufferQueuedOnce) {
  ASSERT_TRUE(In().Open(ReceiveThenReopen, 0));
  ASSERT_TRUE(In().Start());
  gOnFirstChunk = [&] {
    ASSERT_TRUE(In().Close());
    ASSERT_TRUE(In().Open(ReceiveThenReopen, 0));
    ASSERT_TRUE(In().Start());
  };
  devices_->FillInput(SysEx(10));
  // Only the first piece is counted; the callback has closed and reopened the port during its
  // delivery.
  ASSERT_EQ(In().DeliverReturnedBuffers(), 1u);
  gReceived.clear();

  // Seventeen pieces for sixteen buffers: each of the first sixteen arrives once, in order.
  for (std::uint8_t i = 0; i < 17; ++i) {
    // The seventeenth piece finds no queued buffer; a buffer queued twice would show up as a
    // duplicated or reordered piece below.
    devices_->FillInput({0xF0, i, 0xF7});
  }
  In().DeliverReturnedBuffers();
  ASSERT_EQ(gReceived.size(), 16u);
  for (std::uint8_t i = 0; i < 16; ++i) {
    EXPECT_EQ(gReceived[i], Bytes({0xF0, i, 0xF7})) << "piece " << int(i);
  }
}

// Kind 1 and kPortKindInput both address the input port; with two input devices ID 2 is rejected
// and the previous ID 1 is returned unchanged, while 0 is taken and 1 returned.
TEST_F(PortsTest, SetDeviceIdTakesOnlyExistingDevicesAndReturnsThePreviousId) {
  library_->Port(kPortKindInput).SetDeviceID(1);
  EXPECT_EQ(library_->Port(1).SetDeviceID(2), 1u) << "two input devices: 2 is out of range";
  EXPECT_EQ(library_->Port(1).GetDeviceID(), 1u);
  EXPECT_EQ(library_->Port(1).SetDeviceID(0), 1u);
  EXPECT_EQ(library_->Port(1).GetDeviceID(), 0u);
  EXPECT_THAT(TakeCalls(), IsEmpty());
}

// Only kind 1 addresses the input; 0, 2, negative and larger values all give the output port.
TEST_F(PortsTest, EveryKindButOneAddressesTheOutputPort) {
  for (const std::int32_t kind : {0, 2, -1, 7}) {
    EXPECT_EQ(&library_->Port(kind), static_cast<CMidiPort*>(&Out())) << kind;
  }
  library_->Port(2).SetDeviceID(2);
  EXPECT_EQ(Out().GetDeviceID(), 2u);
  EXPECT_EQ(In().GetDeviceID(), 0u);
}

// Changing the ID of an open port does not reopen it: Open(-1) returns at once, and only after
// Close does Open(-1) use the new ID 1.
TEST_F(PortsTest, SetDeviceIdOnAnOpenPortTakesEffectAtTheNextOpen) {
  ASSERT_TRUE(Out().Open(0));
  Out().SetDeviceID(1);
  EXPECT_TRUE(Out().Open(-1));
  EXPECT_THAT(TakeCalls(), ElementsAre("OutOpen(0)"));
  ASSERT_TRUE(Out().Close());
  TakeCalls();
  ASSERT_TRUE(Out().Open(-1));
  EXPECT_THAT(TakeCalls(), ElementsAre("OutOpen(1)"));
}

struct WriteCase {
  Bytes bytes;
  // The first recorded call is always OutOpen(0) from the implicit open, so the cases list only
  // what comes after it.
  std::vector<std::string> calls;  // after the implicit open
};

void PrintTo(const WriteCase& c, std::ostream* out) {
  for (std::uint8_t byte : c.bytes) {
    char hex[4];
    std::snprintf(hex, sizeof(hex), "%02X ", byte);
    *out << hex;
  }
}

class WriteTest : public PortsTest, public ::testing::WithParamInterface<WriteCase> {};

// Short messages are packed with the first byte lowest: {0x90,0x40,0x7F} gives 0x7F4090 and
// {0xC0,0x05} gives 0x0005C0. Four bytes, and a first byte of 0xF0 or 0xF8, go the long way, where
// the slot is unprepared before it is prepared again.
TEST_P(WriteTest, ShortOrLongByLengthAndFirstByte) {
  ASSERT_TRUE(Out().Write(GetParam().bytes));
  std::vector<std::string> calls = TakeCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "OutOpen(0)") << "a send opens the closed port first";
  calls.erase(calls.begin());
  EXPECT_EQ(calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, WriteTest,
    ::testing::Values(
        WriteCase{{0xC0, 0x05}, {"OutShort(0x0005C0)"}},
        WriteCase{{0x90, 0x40, 0x7F}, {"OutShort(0x7F4090)"}},
        WriteCase{{0x7F}, {"OutShort(0x00007F)"}},
        WriteCase{{0xF0, 0x7E, 0xF7}, {"OutUnprepare", "OutPrepare", "OutLong(3)"}},
        WriteCase{{0x90, 0x40, 0x7F, 0x00}, {"OutUnprepare", "OutPrepare", "OutLong(4)"}},
        WriteCase{{0xF8}, {"OutUnprepare", "OutPrepare", "OutLong(1)"}}),
    [](const auto& info) {
      // Bytes in hex joined by underscores, e.g. {0xC0,0x05} becomes "C0_05", since test names
      // need letters, digits and underscores.
      std::string name;
      for (std::uint8_t byte : info.param.bytes) {
        char hex[4];
        std::snprintf(hex, sizeof(hex), "%s%02X", name.empty() ? "" : "_", byte);
        name += hex;
      }
      return name;
    });

// Dump skips the short-message path: two bytes that Write would pack still go out as OutLong(2).
TEST_F(PortsTest, DumpSendsEvenShortBytesAsOneLongMessage) {
  ASSERT_TRUE(Out().Open(0));
  TakeCalls();
  const Bytes block = SysEx(251);
  EXPECT_TRUE(Out().Dump(Bytes{0xC0, 0x05}));
  EXPECT_TRUE(Out().Dump(block));
  EXPECT_EQ(TakeCalls(), Joined({{"OutUnprepare", "OutPrepare", "OutLong(2)"},
                                 {"OutUnprepare", "OutPrepare", "OutLong(251)"}}));
}

// An empty span, null or not, is refused before the implicit open, so there is no device call and
// lastResult stays kMidiNoError.
TEST_F(PortsTest, EmptyOrNullSendFailsBeforeAnyDeviceCall) {
  const std::uint8_t byte = 0xF0;
  EXPECT_FALSE(Out().Dump(std::span<const std::uint8_t>(&byte, std::size_t{0})));
  EXPECT_FALSE(Out().Write(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(nullptr),
                                                         std::size_t{0})));
  EXPECT_EQ(Out().GetLastResult(), kMidiNoError);
  EXPECT_THAT(TakeCalls(), IsEmpty());
}

TEST_F(PortsTest, SendOnAClosedPortThatCannotOpenFailsWithTheOpenCode) {
  devices_->Script("OutOpen", 1, kMidiAllocated);
  EXPECT_FALSE(Out().Dump(SysEx(5)));
  EXPECT_EQ(Out().GetLastResult(), kMidiAllocated);
  EXPECT_THAT(TakeCalls(), ElementsAre("OutOpen(0)"));
}

// The output has sixteen long-message slots: the seventeenth Dump fails with no device call and no
// error code until the device completes one message.
TEST_F(PortsTest, SeventeenthLongMessageFailsAtOnceUntilASlotIsFree) {
  for (int i = 0; i < 16; ++i) {
    ASSERT_TRUE(Out().Dump(SysEx(10))) << i;
  }
  TakeCalls();
  EXPECT_FALSE(Out().Dump(SysEx(10)));
  EXPECT_EQ(Out().GetLastResult(), kMidiNoError);
  EXPECT_THAT(TakeCalls(), IsEmpty());

  ASSERT_TRUE(devices_->CompleteOldest());
  EXPECT_TRUE(Out().Dump(SysEx(12)));
  EXPECT_THAT(TakeCalls(), ElementsAre("OutUnprepare", "OutPrepare", "OutLong(12)"));
}

// After the failed OutLong, sixteen further Dumps succeed, so the failure did not keep a slot.
TEST_F(PortsTest, FailedLongMessageLeavesItsSlotFree) {
  devices_->Script("OutLong", 1, kMidiNotReady);
  EXPECT_FALSE(Out().Dump(SysEx(10)));
  EXPECT_EQ(Out().GetLastResult(), kMidiNotReady);
  for (int i = 0; i < 16; ++i) {
    EXPECT_TRUE(Out().Dump(SysEx(10))) << i;
  }
}

// Close gives every slot back: sixteen unprepares, then the device close, after which the layer
// holds no message and all sixteen slots take new Dumps.
TEST_F(PortsTest, CloseWhileSlotsAreBusyReleasesAllSlotsAndClosesTheDevice) {
  for (int i = 0; i < 16; ++i) {
    ASSERT_TRUE(Out().Dump(SysEx(10)));
  }
  TakeCalls();
  EXPECT_TRUE(Out().Close());
  EXPECT_EQ(TakeCalls(), Joined({Repeated({"OutUnprepare"}, 16), {"OutClose"}}));
  EXPECT_EQ(devices_->PendingLongMessages(), 0u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_TRUE(Out().Dump(SysEx(10))) << "every slot is free again";
  }
}

// Write opened device 0 implicitly, so the later Open(1) finds the port open and does nothing.
TEST_F(PortsTest, ImplicitOpenMakesALaterOpenReturnAtOnce) {
  ASSERT_TRUE(Out().Write(Bytes{0x90, 0x40, 0x7F}));
  TakeCalls();
  EXPECT_TRUE(Out().Open(1));
  EXPECT_THAT(TakeCalls(), IsEmpty());
}

// Each kind has its own lastResult: the input holds the failed open's code, while the output still
// has kMidiNoError and returns that text; a null string is refused with kMidiInvalidParameter.
TEST_F(PortsTest, ErrorTextDescribesTheLastResultOfThePortsKind) {
  devices_->Script("InOpen", 1, kMidiAllocated);
  ASSERT_FALSE(In().Open(Receive, 0));
  char buffer[256];
  PortlinkString text{buffer, sizeof(buffer), 0};
  EXPECT_EQ(library_->GetErrorText(kPortKindInput, &text), kMidiNoError);
  EXPECT_EQ(std::string(buffer, text.length), std::string(MidiErrorText(kMidiAllocated)));
  EXPECT_EQ(library_->GetErrorText(kPortKindOutput, &text), kMidiNoError);
  EXPECT_EQ(std::string(buffer, text.length), std::string(MidiErrorText(kMidiNoError)));
  EXPECT_EQ(library_->GetErrorText(kPortKindInput, nullptr), kMidiInvalidParameter);
}

// "abcdeあ" is 8 bytes, and with the terminating zero only 7 fit in 8 bytes; cutting at 7 would
// split the 3-byte "あ", so 5 bytes stay and length goes from 99 to 5. A null buffer or zero
// capacity fails.
TEST(AssignText, CutsToTheCapacityAtACharacterBoundary) {
  char buffer[8];
  PortlinkString text{buffer, sizeof(buffer), 99};
  ASSERT_TRUE(AssignText(&text, "abcdeあ"));  // "あ" is three bytes and does not fit
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(text.length, 5u);
  ASSERT_TRUE(AssignText(&text, "abc"));
  EXPECT_STREQ(buffer, "abc");
  PortlinkString none{nullptr, 10, 0};
  EXPECT_FALSE(AssignText(&none, "x"));
  PortlinkString empty{buffer, 0, 0};
  EXPECT_FALSE(AssignText(&empty, "x"));
}

// Without a running application no dialog is shown: the call returns 1, leaves output ID 2 and
// makes no device call.
TEST(SelectDevice, WithoutARunningApplicationShowsNothingAndReturnsOne) {
  auto layer = std::make_unique<RecordingDeviceLayer>();
  RecordingDeviceLayer* devices = layer.get();
  PortlinkLibrary library(std::move(layer), false);
  library.Output().SetDeviceID(2);
  EXPECT_EQ(library.SelectDevice("Title", nullptr, ""), 1);
  EXPECT_EQ(library.Output().GetDeviceID(), 2u);
  EXPECT_THAT(devices->calls, IsEmpty());
}

}  // namespace
}  // namespace vantrel::portlink

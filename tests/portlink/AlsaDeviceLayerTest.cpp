// The ALSA backend over a model of the kernel's sequencer: what is listed, what a cable's pace
// does to completions, what an unplugged device, an input overrun and lost output do to the
// ports. The integration cases run the backend's own threads (and the library's input thread);
// time on the cable passes by the test's clock.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "LibraryPort.h"
#include "ManualDeviceClock.h"
#include "ReceivedChunks.h"
#include "SysExBytes.h"
#include "SequencerModel.h"
#include "portlink/AlsaDeviceLayer.h"
#include "portlink/PortlinkLibrary.h"
#include "protocol/Clock.h"
#include "protocol/PortBinding.h"
#include "protocol/TransactionEngine.h"
#include "tests/support/ScriptedInstrument.h"

namespace vantrel::portlink {
namespace {

using testing::LibraryPort;
using testing::ManualDeviceClock;
using testing::ReceivedChunks;
using testing::SequencerModel;
using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;
using Address = SequencerModel::Address;

constexpr int kDeviceClient = 20;
constexpr int kThroughClient = 14;
constexpr std::size_t kBlockBytes = 251;
constexpr auto kBlockTime = kBlockBytes * SequencerModel::kCableByteTime;
constexpr std::chrono::seconds kDeadline{10};

using testing::SysEx;

// The |count|th chunk the program's callback got, once it has come; empty if it never does.
Bytes LastChunk(std::size_t count) {
  const std::vector<Bytes> chunks = ReceivedChunks::Instance().WaitFor(count);
  return chunks.size() >= count ? chunks[count - 1] : Bytes{};
}

std::vector<std::string> Names(MidiDeviceLayer& devices, PortKind kind) {
  std::vector<std::string> names;
  for (std::uint32_t id = 0; id < devices.DeviceCount(kind); ++id) {
    std::string name;
    EXPECT_EQ(devices.ProductName(kind, id, name), kMidiNoError);
    names.push_back(name);
  }
  return names;
}

class AlsaDeviceListingTest : public ::testing::Test {
 protected:
  AlsaDeviceListingTest() { model_.AddCableDevice(kDeviceClient, "Cable Interface"); }

  ManualDeviceClock clock_;
  SequencerModel model_{clock_};
  AlsaDeviceLayer devices_{model_, clock_};
};

// The kernel's loopback would otherwise be device 0, and a program without a chosen device
// would talk to itself; ports a legacy program cannot use are left out.
TEST_F(AlsaDeviceListingTest, RealDevicesComeFirstAndUnusablePortsAreLeftOut) {
  model_.AddKernelClient(kThroughClient, "Midi Through");
  model_.AddPort({kThroughClient, 0}, "Midi Through Port-0", SequencerModel::kDeviceCapabilities,
                 SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SOFTWARE);
  model_.AddKernelClient(24, "Two Point Oh");
  model_.AddPort({24, 0}, "MIDI 2.0", SequencerModel::kDeviceCapabilities | (1u << 9));
  model_.AddPort({24, 1}, "Group 1", SequencerModel::kDeviceCapabilities);
  model_.AddPort({24, 2}, "Group 2", SequencerModel::kDeviceCapabilities | (1u << 8));
  model_.AddKernelClient(30, "Sound Module");
  const unsigned writable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
  model_.AddPort({30, 0}, "Sound Module Synth", writable);
  // 29 bytes, then a character of three bytes that would not fit whole.
  model_.AddPort({30, 1}, "Sound Module Synth Expansion \u3042", writable);

  EXPECT_THAT(Names(devices_, PortKind::Input),
              ElementsAre("Cable Interface MIDI 1", "Group 1", "Midi Through Port-0"));
  EXPECT_THAT(Names(devices_, PortKind::Output),
              ElementsAre("Cable Interface MIDI 1", "Group 1", "Sound Module Synth",
                          "Sound Module Synth Expansion ", "Midi Through Port-0"));
}

TEST_F(AlsaDeviceListingTest, ListingAgainAndAgainKeepsToOneClient) {
  for (int i = 0; i < 3; ++i) {
    Names(devices_, PortKind::Input);
    Names(devices_, PortKind::Output);
  }
  EXPECT_LE(model_.ClientsEverOpened(), 1u);
}

TEST_F(AlsaDeviceListingTest, NoSequencerClientIsLeftBehindWhenNoThreadCanStart) {
  ASSERT_EQ(devices_.DeviceCount(PortKind::Input), 1u);
  const std::size_t before = model_.OpenClients();
  model_.FailThreadStarts(true);

  struct : InputNotifications, OutputNotifications {
    void OnLongData(MidiHeader&) override {}
    void OnDone(MidiHeader&) override {}
  } receiver;
  std::unique_ptr<MidiInputDevice> input;
  std::unique_ptr<MidiOutputDevice> output;
  MidiResult result = kMidiNoError;
  EXPECT_NO_THROW(result = devices_.OpenInput(0, receiver, input));
  EXPECT_EQ(result, kMidiNoMemory);
  EXPECT_NO_THROW(result = devices_.OpenOutput(0, receiver, output));
  EXPECT_EQ(result, kMidiNoMemory);
  EXPECT_EQ(input, nullptr);
  EXPECT_EQ(output, nullptr);
  EXPECT_EQ(model_.OpenClients(), before);
}

// Closes both ports when it goes, before the engine declared ahead of it: the input thread may
// still be passing the device's notice on to the engine when a test ends.
class PortsClosedFirst {
 public:
  explicit PortsClosedFirst(LibraryPort& port) : port_(port) {}
  ~PortsClosedFirst() {
    port_.StopInput();
    port_.CloseInput();
    port_.CloseOutput();
  }
  PortsClosedFirst(const PortsClosedFirst&) = delete;
  PortsClosedFirst& operator=(const PortsClosedFirst&) = delete;

 private:
  LibraryPort& port_;
};

class AlsaDeviceIntegrationTest : public ::testing::Test {
 protected:
  AlsaDeviceIntegrationTest() {
    device_ = model_.AddCableDevice(kDeviceClient, "Cable Interface");
    library_ = std::make_unique<PortlinkLibrary>(std::make_unique<AlsaDeviceLayer>(model_, clock_));
    ReceivedChunks::Instance().Clear();
  }
  ~AlsaDeviceIntegrationTest() override {
    // Whatever is still queued goes out at once instead of waiting for the test to move time.
    clock_.SetFreeRunning(true);
    library_.reset();
  }

  CMidiInPort& In() { return library_->Input(); }
  CMidiOutPort& Out() { return library_->Output(); }

  void OpenStartedInput() {
    ASSERT_TRUE(In().Open(ReceivedChunks::Callback, 0));
    ASSERT_TRUE(In().Start());
  }

  // Sends |block|, letting cable time pass while all sixteen slots are busy. Sixteen blocks
  // fit the driver's buffer, so time moves only once the writer has written all it was given
  // (|offered| bytes): moved earlier, it would find the writer behind.
  void DumpPaced(const Bytes& block, std::size_t offered) {
    while (!Out().Dump(block)) {
      ASSERT_EQ(Out().GetLastResult(), kMidiNoError);
      ASSERT_TRUE(model_.WaitForCableBytes(device_, offered));
      clock_.Advance(kBlockTime);
      ASSERT_TRUE(Out().WaitForFreeSlot(kDeadline));
    }
  }

  ManualDeviceClock clock_;
  SequencerModel model_{clock_};
  Address device_;
  std::unique_ptr<PortlinkLibrary> library_;
};

TEST_F(AlsaDeviceIntegrationTest, OwnPortsDoNotShiftTheDeviceNumbers) {
  AlsaDeviceLayer devices(model_, clock_);
  const std::vector<std::string> inputs = Names(devices, PortKind::Input);
  const std::vector<std::string> outputs = Names(devices, PortKind::Output);
  ASSERT_TRUE(In().Open(ReceivedChunks::Callback, 0));
  ASSERT_TRUE(Out().Open(0));
  EXPECT_EQ(Names(devices, PortKind::Input), inputs);
  EXPECT_EQ(Names(devices, PortKind::Output), outputs);
}

// Sixteen blocks fill the slots for 1.3 s of cable time; a block counts as sent only once its
// last byte is on the cable, so the seventeenth waits, and nothing is lost in the device's
// 4096-byte buffer however fast the sender offers.
TEST_F(AlsaDeviceIntegrationTest, BlocksCompleteAtTheCablesPace) {
  ASSERT_TRUE(Out().Open(0));
  const Bytes block = SysEx(kBlockBytes);
  for (std::size_t i = 0; i < CMidiOutPort::kSlotCount; ++i) {
    ASSERT_TRUE(Out().Dump(block)) << i;
  }
  ASSERT_TRUE(model_.WaitForCableBytes(device_, CMidiOutPort::kSlotCount * kBlockBytes));
  EXPECT_FALSE(Out().Dump(block));
  EXPECT_EQ(Out().GetLastResult(), kMidiNoError);

  clock_.Advance(kBlockTime);
  ASSERT_TRUE(Out().WaitForFreeSlot(kDeadline));
  EXPECT_TRUE(Out().Dump(block));
}

TEST_F(AlsaDeviceIntegrationTest, SenderAsFastAsTheSlotsAllowLosesNothing) {
  ASSERT_TRUE(Out().Open(0));
  Bytes sent;
  for (std::uint8_t i = 0; i < 48; ++i) {
    const Bytes block = SysEx(kBlockBytes, i);
    DumpPaced(block, sent.size());
    sent.insert(sent.end(), block.begin(), block.end());
  }
  clock_.SetFreeRunning(true);
  ASSERT_TRUE(model_.WaitForCableBytes(device_, sent.size()));
  EXPECT_EQ(model_.DroppedCableBytes(device_), 0u);
  EXPECT_EQ(model_.CableBytes(device_), sent);
}

// A device that goes away fails every later send with the no-device result, ends the input side
// with the piece it was receiving (without its end byte, so it is not taken for whole) and then
// a call without bytes, which tells the program at once, and leaves the ports to close cleanly;
// once the device is back it opens again.
TEST_F(AlsaDeviceIntegrationTest, UnpluggedDeviceFailsSendsAndEndsInputUntilItIsBack) {
  OpenStartedInput();
  ASSERT_TRUE(Out().Open(0));
  const Bytes message = SysEx(300);
  const Bytes head(message.begin(), message.begin() + 100);
  model_.ReceiveOnCable(device_, head);
  ASSERT_TRUE(model_.WaitUntilInputTaken());

  model_.RemoveClient(kDeviceClient);
  EXPECT_EQ(ReceivedChunks::Instance().WaitFor(2), (std::vector<Bytes>{head, Bytes{}}));
  EXPECT_FALSE(Out().Dump(SysEx(10)));
  EXPECT_EQ(Out().GetLastResult(), kMidiNoDevice);
  EXPECT_FALSE(Out().Dump(SysEx(10)));
  EXPECT_EQ(Out().GetLastResult(), kMidiNoDevice);
  EXPECT_FALSE(In().Start());
  EXPECT_EQ(In().GetLastResult(), kMidiNoDevice);
  EXPECT_TRUE(In().Stop());
  EXPECT_TRUE(In().Close());
  EXPECT_TRUE(Out().Close());

  device_ = model_.AddCableDevice(kDeviceClient, "Cable Interface");
  OpenStartedInput();
  ASSERT_TRUE(Out().Open(0));
  clock_.SetFreeRunning(true);
  ASSERT_TRUE(Out().Dump(SysEx(10)));
  EXPECT_TRUE(model_.WaitForCableBytes(device_, 10));
  model_.ReceiveOnCable(device_, SysEx(20));
  EXPECT_EQ(LastChunk(3), SysEx(20));
}

// The kernel empties the input pool when it overflows: what came before the loss and what comes
// after it belong to different messages and must not be joined into one that looks whole.
TEST_F(AlsaDeviceIntegrationTest, InputOverrunEndsTheMessageInProgress) {
  OpenStartedInput();
  const Bytes first = SysEx(600, 1);
  const Bytes second = SysEx(600, 2);
  model_.ReceiveOnCable(device_, Bytes(first.begin(), first.begin() + 256));
  ASSERT_TRUE(model_.WaitUntilInputTaken());
  model_.DropInput();
  ASSERT_TRUE(model_.WaitUntilInputTaken());
  model_.ReceiveOnCable(device_, Bytes(second.begin() + 512, second.end()));
  model_.ReceiveOnCable(device_, SysEx(30, 3));

  const std::vector<Bytes> chunks = ReceivedChunks::Instance().WaitFor(2);
  EXPECT_EQ(chunks, (std::vector<Bytes>{Bytes(first.begin(), first.begin() + 256), SysEx(30, 3)}));
}

// An event the sound library cannot read in one go must neither hold the reader at full speed
// nor keep what follows from arriving.
TEST_F(AlsaDeviceIntegrationTest, EventTooLargeToReadDoesNotHoldTheReader) {
  model_.SetDefaultInputPool(1000);
  OpenStartedInput();
  model_.SendSysExEvent(device_, SysEx(20000));
  ASSERT_TRUE(model_.WaitUntilInputTaken());
  model_.ReceiveOnCable(device_, SysEx(30));
  EXPECT_EQ(LastChunk(1), SysEx(30));
  EXPECT_FALSE(model_.WaitForStuckReads(100, std::chrono::milliseconds(0)));
}

// Once the instrument's interface is gone, the next transaction ends as a failed send, which the
// program reports as a lost instrument, rather than waiting out its time limit for a reply.
TEST_F(AlsaDeviceIntegrationTest, TransactionAfterTheDeviceIsGoneEndsAsSendFailed) {
  LibraryPort port(*library_);
  FakeClock clock;
  TransactionEngine engine(port, clock);
  const PortsClosedFirst closed(port);
  ASSERT_TRUE(port.OpenInput(&TransactionEngine::OnMidiInput, 0));
  ASSERT_TRUE(port.OpenOutput(0));
  ASSERT_TRUE(port.StartInput());
  model_.RemoveClient(kDeviceClient);
  EXPECT_EQ(engine.DeleteFileOnCard("0:\\A.MID"), TxSendFailed);
  EXPECT_EQ(engine.ListFirst("0:"), TxSendFailed);
}

// Unplugged while the engine waits for the next data block: the input port's notice ends the
// receive as a lost link, not as the silence that the time limit (on the real clock) would
// find, and nothing more is offered to the device.
TEST_F(AlsaDeviceIntegrationTest, UnplugDuringAReceiveEndsItByTheNoticeNotTheTimeLimit) {
  LibraryPort port(*library_);
  SystemClock clock;
  TransactionEngine engine(port, clock);
  const PortsClosedFirst closed(port);
  ASSERT_TRUE(port.OpenInput(&TransactionEngine::OnMidiInput, 0));
  ASSERT_TRUE(port.OpenOutput(0));
  ASSERT_TRUE(port.StartInput());
  clock_.SetFreeRunning(true);
  const Bytes file = vantrel::testing::SampleFile(1000);
  const std::vector<Bytes> blocks = vantrel::testing::DataBlocksOf(file);
  std::thread card([&] {
    // The HsReady that starts the blocks, then two of them, then the interface is gone.
    ASSERT_TRUE(model_.WaitForCableBytes(device_, 1));
    model_.ReceiveOnCable(device_, blocks[0]);
    model_.ReceiveOnCable(device_, blocks[1]);
    ASSERT_TRUE(model_.WaitUntilInputTaken());
    model_.RemoveClient(kDeviceClient);
  });
  Bytes destination(file.size());
  EXPECT_EQ(engine.ReceiveFileData(destination), TxSendFailed);
  card.join();
  EXPECT_TRUE(engine.DeviceGone());
}

struct LostOutputCase {
  std::string name;
  Bytes message;
  bool encoderFails;
  MidiResult expected;
};

class AlsaLostOutputIntegrationTest : public AlsaDeviceIntegrationTest,
                           public ::testing::WithParamInterface<LostOutputCase> {};

// A message the device cannot send whole is refused, not reported as sent.
TEST_P(AlsaLostOutputIntegrationTest, MessageThatCannotGoOutWholeFails) {
  const LostOutputCase& lost = GetParam();
  ASSERT_TRUE(Out().Open(0));
  model_.FailEncoding(lost.encoderFails);
  EXPECT_FALSE(Out().Dump(lost.message));
  EXPECT_EQ(Out().GetLastResult(), lost.expected);
  model_.FailEncoding(false);
  clock_.SetFreeRunning(true);
  ASSERT_TRUE(Out().Dump(SysEx(12)));
  ASSERT_TRUE(model_.WaitForCableBytes(device_, 12));
  EXPECT_EQ(model_.CableBytes(device_), SysEx(12));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlsaLostOutputIntegrationTest,
    ::testing::Values(
        LostOutputCase{"SysExWithoutEnd", {0xF0, 0x43, 0x10, 0x4C}, false, kMidiInvalidParameter},
        LostOutputCase{"SysExFillingTheEncoderWithoutEnd",
                       [] {
                         Bytes unended(1024, 0x11);
                         unended.front() = 0xF0;
                         return unended;
                       }(),
                       false, kMidiInvalidParameter},
        LostOutputCase{"ChannelMessageCutShort", {0x90, 0x40}, false, kMidiInvalidParameter},
        LostOutputCase{"EncoderError", SysEx(20), true, kMidiError}),
    [](const auto& info) { return info.param.name; });

// The kernel has no room for an event while its receiver has not taken what came before: the
// event goes again a moment later, and nothing is lost or failed.
TEST_F(AlsaDeviceIntegrationTest, WriteTheKernelHasNoRoomForIsTriedAgain) {
  ASSERT_TRUE(Out().Open(0));
  clock_.SetFreeRunning(true);
  model_.FailWrites(-EAGAIN, 3);
  const Bytes block = SysEx(kBlockBytes);
  ASSERT_TRUE(Out().Dump(block));
  ASSERT_TRUE(model_.WaitForCableBytes(device_, block.size()));
  EXPECT_EQ(model_.CableBytes(device_), block);
  EXPECT_TRUE(Out().WaitForFreeSlot(kDeadline));
  EXPECT_TRUE(Out().Dump(SysEx(12)));
}

// A write the kernel refuses is lost data: the device reports it at the next send.
TEST_F(AlsaDeviceIntegrationTest, RefusedWriteFailsTheNextSend) {
  ASSERT_TRUE(Out().Open(0));
  model_.FailWrites(-EIO);
  ASSERT_TRUE(Out().Dump(SysEx(12)));
  ASSERT_TRUE(model_.WaitForWrites(1));
  ASSERT_TRUE(Out().WaitForFreeSlot(kDeadline));
  EXPECT_FALSE(Out().Dump(SysEx(12)));
  EXPECT_EQ(Out().GetLastResult(), kMidiError);
}

}  // namespace
}  // namespace vantrel::portlink

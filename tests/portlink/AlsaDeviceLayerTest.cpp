// The ALSA backend over a model of the kernel's sequencer: what is listed, what a cable's pace
// does to completions, what an unplugged device, an input overrun and lost output do to the
// ports. The integration cases run the backend's own threads (and the library's input thread);
// time on the cable passes by the test's clock.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ManualDeviceClock.h"
#include "ReceivedChunks.h"
#include "SequencerModel.h"
#include "portlink/AlsaDeviceLayer.h"
#include "portlink/PortlinkLibrary.h"

namespace vantrel::portlink {
namespace {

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
  model_.AddPort({30, 0}, "Sound Module Synth", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);

  EXPECT_THAT(Names(devices_, PortKind::Input),
              ElementsAre("Cable Interface MIDI 1", "Group 1", "Midi Through Port-0"));
  EXPECT_THAT(Names(devices_, PortKind::Output),
              ElementsAre("Cable Interface MIDI 1", "Group 1", "Sound Module Synth",
                          "Midi Through Port-0"));
}

TEST_F(AlsaDeviceListingTest, ListingAgainAndAgainKeepsToOneClient) {
  for (int i = 0; i < 3; ++i) {
    Names(devices_, PortKind::Input);
    Names(devices_, PortKind::Output);
  }
  EXPECT_LE(model_.ClientsEverOpened(), 1u);
}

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

}  // namespace
}  // namespace vantrel::portlink

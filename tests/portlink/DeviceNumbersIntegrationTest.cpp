// The tool's device numbers are the library's own. The library moves the kernel's loopback to
// the end of its list and leaves out ports it cannot use, so a list made any other way numbers
// the devices differently: `devices`, the marks of the stored devices, --port, the numbers
// opened and the check for a missing device all follow the list read from the library.

#include <gtest/gtest.h>

#include <sstream>

#include "LibraryPort.h"
#include "ManualDeviceClock.h"
#include "SequencerModel.h"
#include "cli/card/CardTool.h"
#include "cli/ports/LibraryDevices.h"
#include "portlink/AlsaDeviceLayer.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"

namespace vantrel::portlink {
namespace {

using testing::LibraryPort;
using testing::ManualDeviceClock;
using testing::SequencerModel;
using Address = SequencerModel::Address;

constexpr int kThroughClient = 14;

class DeviceNumbersIntegrationTest : public ::testing::Test {
 protected:
  DeviceNumbersIntegrationTest() {
    SetLanguage(kLanguageEnglish);
    // Nothing here waits for cable time.
    clock_.SetFreeRunning(true);
    // The loopback comes first in the kernel's order of clients.
    model_.AddKernelClient(kThroughClient, "Midi Through");
    model_.AddPort({kThroughClient, 0}, "Midi Through Port-0", SequencerModel::kDeviceCapabilities,
                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SOFTWARE);
    first_ = model_.AddCableDevice(20, "VirMIDI 0-0");
    second_ = model_.AddCableDevice(21, "VirMIDI 0-1");
    // A port only for reading: an input device and no output device.
    model_.AddKernelClient(22, "Keys");
    model_.AddPort({22, 0}, "Keys Out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
    library_ = std::make_unique<PortlinkLibrary>(std::make_unique<AlsaDeviceLayer>(model_, clock_));
    port_ = std::make_unique<LibraryPort>(*library_);
    io_ = std::make_unique<cli::CardToolIo>(cli::CardToolIo{
        *port_, engineClock_, ui_, out_, err_, nullptr, false, {}, {},
        [this] { return cli::ReadLibraryDevices(*port_); }});
  }
  ~DeviceNumbersIntegrationTest() override { library_.reset(); }

  int Run(std::vector<std::string> words) {
    out_.str("");
    err_.str("");
    std::vector<std::string_view> arguments(words.begin() + 1, words.end());
    return cli::RunCardCommand(words.front(), arguments, *io_);
  }

  ManualDeviceClock clock_;
  SequencerModel model_{clock_};
  Address first_;
  Address second_;
  std::unique_ptr<PortlinkLibrary> library_;
  std::unique_ptr<LibraryPort> port_;
  FakeClock engineClock_;
  ScriptedUserInterface scripted_;
  UserInterface ui_ = scripted_.Interface();
  std::ostringstream out_;
  std::ostringstream err_;
  std::unique_ptr<cli::CardToolIo> io_;
};

TEST_F(DeviceNumbersIntegrationTest, DevicesListsAndMarksTheLibrarysNumbers) {
  io_->settings.inId = 3;
  io_->settings.outId = 1;
  EXPECT_EQ(Run({"devices"}), cli::kCardExitOk);
  EXPECT_EQ(out_.str(),
            "Input devices:\n"
            "  0  VirMIDI 0-0 MIDI 1\n"
            "  1  VirMIDI 0-1 MIDI 1\n"
            "  2  Keys Out\n"
            "* 3  Midi Through Port-0\n"
            "Output devices:\n"
            "  0  VirMIDI 0-0 MIDI 1\n"
            "* 1  VirMIDI 0-1 MIDI 1\n"
            "  2  Midi Through Port-0\n");
  // Reading the list is a cancelled setup dialog: the ports keep their devices.
  EXPECT_EQ(port_->GetDeviceId(PORTLINK_KIND_INPUT), 0u);
  EXPECT_EQ(port_->GetDeviceId(PORTLINK_KIND_OUTPUT), 0u);
}

// No instrument answers, but the connections and the requests show which device the numbers
// opened. (The requests may not reach a cable at all: on the test's clock nobody waits for an
// answer, and closing the port abandons what it has not sent yet.)
TEST_F(DeviceNumbersIntegrationTest, TheNumbersShownAreTheDevicesOpened) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"free", "--in", "1", "--out", "1"},
        std::vector<std::string>{"free", "--port", "VirMIDI 0-1 MIDI 1"}}) {
    const std::size_t before = model_.ConnectionsEverMade(second_);
    EXPECT_EQ(Run(words), cli::kCardExitNoAnswer) << words[1] << err_.str();
    EXPECT_EQ(port_->GetDeviceId(PORTLINK_KIND_INPUT), 1u) << words[1];
    EXPECT_EQ(port_->GetDeviceId(PORTLINK_KIND_OUTPUT), 1u) << words[1];
    // Both ports of the tool, its input and its output, were connected to the second device.
    EXPECT_GE(model_.ConnectionsEverMade(second_) - before, 2u) << words[1];
    EXPECT_EQ(model_.ConnectionsEverMade(first_), 0u) << words[1];
    EXPECT_TRUE(model_.CableBytes(first_).empty()) << words[1];
  }
}

TEST_F(DeviceNumbersIntegrationTest, TheLastNumberIsTheLibrarysLast) {
  EXPECT_EQ(Run({"free", "--in", "4", "--out", "2"}), cli::kCardExitFailed);
  EXPECT_EQ(err_.str().find("output"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("there is no MIDI input device 4 (--in 4); the input devices are 0 to 3"),
            std::string::npos)
      << err_.str();
}

}  // namespace
}  // namespace vantrel::portlink

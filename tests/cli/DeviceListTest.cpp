// The tool's device lists end with the virtual devices, numbered as the port library numbers
// them, so that a device chosen by name is the device the library opens.

#include "cli/card/DeviceList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/DeviceSocket.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace vantrel::cli {
namespace {

// "Synth 2.midi" sorts before "Synth.midi" as a file name, but the library orders by the device
// names; names are cut to 31 bytes; a plain file with the suffix is no device.
TEST(DeviceListTest, VirtualDevicesComeLastInTheLibrarysOrder) {
  vantrel::testing::TemporaryFolder folder;
  vantrel::portlink::testing::ScopedEnvironment midiDir("VANTREL_MIDI_DIR", folder.Path().string());
  const std::string longName(40, 'L');
  for (const std::string& name : {std::string("Synth 2"), std::string("Synth"), longName}) {
    ASSERT_TRUE(vantrel::testing::MakeDeviceSocket(folder.Path() / (name + ".midi")));
  }
  std::ofstream(folder.Path() / "Notes.midi") << "not a device";

  const MidiDevices devices = ListMidiDevices();
  const std::vector<std::string> expected{std::string(31, 'L'), "Synth", "Synth 2"};
  for (const std::vector<std::string>* list : {&devices.inputs, &devices.outputs}) {
    ASSERT_GE(list->size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(list->end() - 3, list->end()), expected);
  }
  EXPECT_EQ(FindDevice(devices.inputs, "Synth"), static_cast<int>(devices.inputs.size()) - 2);
}

}  // namespace
}  // namespace vantrel::cli

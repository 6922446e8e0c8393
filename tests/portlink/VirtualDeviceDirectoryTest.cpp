// The virtual devices in the order the library numbers them, which the program also reads to
// tell a virtual device from a cable.

#include "portlink/VirtualDeviceDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/DeviceSocket.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace vantrel::virtualmidi {
namespace {

// "Synth 2.midi" sorts before "Synth.midi" as a file name, but the library orders by the device
// names; a plain file with the suffix is no device.
TEST(VirtualDeviceDirectoryTest, DevicesComeInTheOrderOfTheirNames) {
  vantrel::testing::TemporaryFolder folder;
  vantrel::portlink::testing::ScopedEnvironment midiDir("VANTREL_MIDI_DIR", folder.Path().string());
  const std::string longName(40, 'L');
  for (const std::string& name : {std::string("Synth 2"), std::string("Synth"), longName}) {
    ASSERT_TRUE(vantrel::testing::MakeDeviceSocket(folder.Path() / (name + ".midi")));
  }
  std::ofstream(folder.Path() / "Notes.midi") << "not a device";

  std::vector<std::string> names;
  for (const std::string& file : DeviceFiles(folder.Path().string())) names.emplace_back(DeviceName(file));
  EXPECT_EQ(names, (std::vector<std::string>{longName, "Synth", "Synth 2"}));
}

}  // namespace
}  // namespace vantrel::virtualmidi

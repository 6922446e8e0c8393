// Telling a virtual device from a cable through the library's own device ids: virtual devices
// are the last ids of the list, and an id moves only to a place inside the list.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "portlink/VirtualDeviceDirectory.h"
#include "protocol/PortBinding.h"
#include "tests/support/DeviceSocket.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace vantrel {
namespace {

extern "C" std::int32_t OtherEntry() { return 1; }

// The library's device lists as its com entries see them: the system's own devices, then one
// for each virtual device in the device folder; a device id moves only to a place in the list.
struct DeviceLists {
  std::uint32_t systemDevices = 0;
  std::uint32_t input = 0;
  std::uint32_t output = 0;
} deviceLists;

extern "C" {
std::uint32_t ListSetDeviceId(std::int32_t kind, std::uint32_t id) {
  std::uint32_t& device = kind == PORTLINK_KIND_INPUT ? deviceLists.input : deviceLists.output;
  const std::uint32_t previous = device;
  const std::size_t count =
      deviceLists.systemDevices + virtualmidi::DeviceFiles(virtualmidi::DeviceDirectory()).size();
  if (id < count) device = id;
  return previous;
}
std::uint32_t ListGetDeviceId(std::int32_t kind) {
  return kind == PORTLINK_KIND_INPUT ? deviceLists.input : deviceLists.output;
}
}

class DeviceListModule final : public ModuleLoader {
 public:
  explicit DeviceListModule(bool loads = true) : loads_(loads) {}
  bool Load(const std::string&) override { return loaded_ = loads_; }
  bool Loaded() const override { return loaded_; }
  void* Find(const char* name) override {
    const std::string n(name);
    if (n == "_ENTRYcomSetDeviceID") return reinterpret_cast<void*>(&ListSetDeviceId);
    if (n == "_ENTRYcomGetDeviceID") return reinterpret_cast<void*>(&ListGetDeviceId);
    return reinterpret_cast<void*>(&OtherEntry);
  }
  void Unload() override { loaded_ = false; }

 private:
  bool loads_;
  bool loaded_ = false;
};

struct VirtualCase {
  const char* name;
  std::uint32_t systemDevices;
  std::vector<std::string> virtualDevices;  // sockets in the device folder
  std::uint32_t device;                     // the input port's
  bool isVirtual;
};

void PrintTo(const VirtualCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class VirtualDeviceTest : public ::testing::TestWithParam<VirtualCase> {
 protected:
  VirtualDeviceTest() { deviceLists = {}; }

  testing::TemporaryFolder folder;
  portlink::testing::ScopedEnvironment midiDir{"VANTREL_MIDI_DIR", folder.Path().string()};
};

// Files that are not devices count for nothing: a plain file with the suffix, a socket without.
TEST_P(VirtualDeviceTest, TheLastDevicesOfTheListAreVirtualAndIdsStayPut) {
  const VirtualCase& c = GetParam();
  for (const std::string& name : c.virtualDevices) {
    ASSERT_TRUE(testing::MakeDeviceSocket(folder.Path() / (name + ".midi")));
  }
  ASSERT_TRUE(testing::MakeDeviceSocket(folder.Path() / "Bridge.sock"));
  std::ofstream(folder.Path() / "Notes.midi") << "not a device";
  deviceLists.systemDevices = c.systemDevices;
  deviceLists.input = c.device;
  deviceLists.output = 1;
  CPortBinding binding(std::make_unique<DeviceListModule>());
  ASSERT_TRUE(binding.BindPath("lib"));

  EXPECT_EQ(binding.OnVirtualDevice(PORTLINK_KIND_INPUT), c.isVirtual);
  EXPECT_EQ(binding.GetDeviceId(PORTLINK_KIND_INPUT), c.device);
  EXPECT_EQ(binding.GetDeviceId(PORTLINK_KIND_OUTPUT), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, VirtualDeviceTest,
    ::testing::Values(VirtualCase{"NoVirtualDevices", 3, {}, 2, false},
                      VirtualCase{"FirstSystemDevice", 3, {"Demo", "Synth"}, 0, false},
                      VirtualCase{"LastSystemDevice", 3, {"Demo", "Synth"}, 2, false},
                      VirtualCase{"FirstVirtualDevice", 3, {"Demo", "Synth"}, 3, true},
                      VirtualCase{"LastVirtualDevice", 3, {"Demo", "Synth"}, 4, true},
                      VirtualCase{"OnlyVirtualDevices", 0, {"Demo"}, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VirtualDeviceBindingTest, AnUnboundLibraryHasNoVirtualDevice) {
  testing::TemporaryFolder folder;
  portlink::testing::ScopedEnvironment midiDir{"VANTREL_MIDI_DIR", folder.Path().string()};
  ASSERT_TRUE(testing::MakeDeviceSocket(folder.Path() / "Demo.midi"));
  CPortBinding binding(std::make_unique<DeviceListModule>(false));
  EXPECT_FALSE(binding.BindPath("lib"));
  EXPECT_FALSE(binding.OnVirtualDevice(PORTLINK_KIND_INPUT));
}

}  // namespace
}  // namespace vantrel

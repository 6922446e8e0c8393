// The built port library as a program loads it: each port refuses a device that is not there
// with the system's own code and its text, and the library unloads and loads again after its
// ports were used. A thread of the library still running at the unload would be waited for
// inside the system's loader, and the unload would never return.

#include <gtest/gtest.h>

#include <string>

#include "platform/Module.h"
#include "portlink/MidiResult.h"
#include "portlink/Portlink.h"
#include "protocol/PortBinding.h"

namespace vantrel::portlink {
namespace {

constexpr std::int32_t kNoSuchDevice = 4000;

void IgnoreChunk(const std::uint8_t*, std::uint32_t) {}

class LibraryLoadIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Load()); }
  void TearDown() override {
    if (module_ != nullptr) platform::UnloadModule(module_);
  }

  bool Load() {
    module_ = platform::LoadModule(std::string(VANTREL_BIN_DIR) + "/" + CPortBinding::LibraryFileName());
    return module_ != nullptr;
  }

  template <typename Function>
  Function Entry(const char* name) {
    void* address = platform::FindInModule(module_, name);
    EXPECT_NE(address, nullptr) << name;
    return reinterpret_cast<Function>(address);
  }

  void* module_ = nullptr;
};

TEST_F(LibraryLoadIntegrationTest, EachPortRefusesADeviceThatIsNotThereWithTheBadDeviceCode) {
  const auto inOpen = Entry<PortlinkInOpenFn>("_ENTRYinOpen");
  const auto outOpen = Entry<PortlinkOutOpenFn>("_ENTRYoutOpen");
  const auto lastResult = Entry<PortlinkComGetLastResultFn>("_ENTRYcomGetLastResult");
  const auto errorText = Entry<PortlinkComGetErrorTextFn>("_ENTRYcomGetErrorText");
  ASSERT_TRUE(inOpen && outOpen && lastResult && errorText);

  EXPECT_EQ(inOpen(&IgnoreChunk, kNoSuchDevice), 0);
  EXPECT_EQ(outOpen(kNoSuchDevice), 0);

  for (const std::int32_t kind : {PORTLINK_KIND_INPUT, PORTLINK_KIND_OUTPUT}) {
    EXPECT_EQ(lastResult(kind), kMidiBadDeviceId) << kind;
    char buffer[256] = {};
    PortlinkString text{buffer, sizeof buffer, 0};
    EXPECT_EQ(errorText(kind, &text), kMidiNoError) << kind;
    EXPECT_EQ(std::string(buffer), MidiErrorText(kMidiBadDeviceId)) << kind;
  }
}

TEST_F(LibraryLoadIntegrationTest, TheLibraryUnloadsAndLoadsAgainAfterItsPortsWereUsed) {
  for (int round = 0; round < 3; ++round) {
    const auto inOpen = Entry<PortlinkInOpenFn>("_ENTRYinOpen");
    const auto inClose = Entry<PortlinkVoidFn>("_ENTRYinClose");
    const auto outOpen = Entry<PortlinkOutOpenFn>("_ENTRYoutOpen");
    const auto outClose = Entry<PortlinkVoidFn>("_ENTRYoutClose");
    ASSERT_TRUE(inOpen && inClose && outOpen && outClose);
    inOpen(&IgnoreChunk, kNoSuchDevice);
    EXPECT_EQ(inClose(), 1);
    outOpen(kNoSuchDevice);
    EXPECT_EQ(outClose(), 1);

    platform::UnloadModule(module_);
    module_ = nullptr;
    ASSERT_TRUE(Load()) << "round " << round;
  }
}

}  // namespace
}  // namespace vantrel::portlink

// The built libPortlink.so as the program binds it: loaded by name, entry points found by
// name, traffic through a virtual device, and an unload that returns.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "ReceivedChunks.h"
#include "TestPeer.h"
#include "portlink/Portlink.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace vantrel::portlink {
namespace {

using testing::ReceivedChunks;
using Bytes = std::vector<std::uint8_t>;

// Clears the shared ReceivedChunks instance first, because the callback the library calls is a
// free function that fills that one store.
class ExportsIntegrationTest : public ::testing::Test {
 protected:
  ExportsIntegrationTest() { ReceivedChunks::Instance().Clear(); }
  // Unloads only if the test left the library loaded; a test that unloads it itself sets library_
  // to nullptr first.
  ~ExportsIntegrationTest() override {
    if (library_ != nullptr) {
      ::dlclose(library_);
    }
  }

  void Load() {
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here and dlerror tells
    // which.
    library_ = ::dlopen(VANTREL_BIN_DIR "/libPortlink.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << ::dlerror();
  }
  // Uses EXPECT rather than ASSERT so every missing name is reported; callers check HasFailure
  // before calling any bound pointer.
  template <typename Function>
  Function Bind(const char* name) {
    void* symbol = ::dlsym(library_, name);
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<Function>(symbol);
  }

  ::vantrel::testing::TemporaryFolder folder_;
  // Both variables point into the temporary folder; as members declared after folder_ they are
  // restored before the folder goes away.
  testing::ScopedEnvironment deviceFolder_{"VANTREL_MIDI_DIR", folder_.Path().string()};
  testing::ScopedEnvironment configHome_{"XDG_CONFIG_HOME", folder_.Path().string()};
  void* library_ = nullptr;
};

TEST_F(ExportsIntegrationTest, ProgramTalksToAVirtualDeviceThroughTheEntryPoints) {
  // The peer exists before the library loads, so the virtual device is there when the ports look
  // for it.
  testing::TestPeer peer(folder_.Path().string(), "Stand-in");
  ASSERT_NO_FATAL_FAILURE(Load());
  auto getDeviceId = Bind<PortlinkComGetDeviceIdFn>("_ENTRYcomGetDeviceID");
  auto setDeviceId = Bind<PortlinkComSetDeviceIdFn>("_ENTRYcomSetDeviceID");
  auto getLastResult = Bind<PortlinkComGetLastResultFn>("_ENTRYcomGetLastResult");
  auto getErrorText = Bind<PortlinkComGetErrorTextFn>("_ENTRYcomGetErrorText");
  auto getInstrument = Bind<PortlinkCtrlGetSysCurInstrumentFn>("_ENTRYctrlGetSysCurInstrument");
  auto selectDevice = Bind<PortlinkCtrlSelectDeviceFn>("_ENTRYctrlSelectDevice");
  auto inOpen = Bind<PortlinkInOpenFn>("_ENTRYinOpen");
  auto inStart = Bind<PortlinkVoidFn>("_ENTRYinStart");
  auto inStop = Bind<PortlinkVoidFn>("_ENTRYinStop");
  auto inClose = Bind<PortlinkVoidFn>("_ENTRYinClose");
  auto outOpen = Bind<PortlinkOutOpenFn>("_ENTRYoutOpen");
  auto outWrite = Bind<PortlinkOutSendFn>("_ENTRYoutWrite");
  auto outDump = Bind<PortlinkOutSendFn>("_ENTRYoutDump");
  auto outClose = Bind<PortlinkVoidFn>("_ENTRYoutClose");
  ASSERT_FALSE(HasFailure());

  // The virtual device is the only one here, so any id but 0 is out of range.
  EXPECT_EQ(setDeviceId(1, 1), 0u);
  EXPECT_EQ(getDeviceId(1), 0u);
  char buffer[256];
  PortlinkString text{buffer, sizeof(buffer), 0};
  EXPECT_EQ(getInstrument(&text), 0);
  EXPECT_EQ(selectDevice("MIDI Port Setup", nullptr, nullptr), 1) << "no application: nothing shown";

  // Both ports are opened before the peer accepts, and input is started only after the connection
  // is up.
  ASSERT_EQ(inOpen(ReceivedChunks::Callback, 0), 1);
  ASSERT_EQ(outOpen(-1), 1);
  ASSERT_TRUE(peer.Accept());
  ASSERT_EQ(inStart(), 1);

  const Bytes request = {0xF0, 0x43, 0x50, 0x01, 0xF7};
  ASSERT_EQ(outDump(request.data(), static_cast<std::uint32_t>(request.size())), 1);
  EXPECT_EQ(peer.Read(request.size()), request);
  // A zero-length dump answers 0, yet the last result read for kind 0 stays 0.
  EXPECT_EQ(outDump(request.data(), 0), 0);
  EXPECT_EQ(getLastResult(0), 0u);

  const Bytes reply = {0xF0, 0x43, 0x10, 0x02, 0x03, 0xF7};
  ASSERT_TRUE(peer.Write(reply));
  // Blocks until the callback has delivered one chunk, which must be the whole reply.
  EXPECT_EQ(ReceivedChunks::Instance().WaitFor(1), std::vector<Bytes>{reply});

  const Bytes noteOn = {0x90, 0x40, 0x7F};
  ASSERT_EQ(outWrite(noteOn.data(), 3), 1);
  EXPECT_EQ(peer.Read(3), noteOn);

  EXPECT_EQ(inStop(), 1);
  EXPECT_EQ(inClose(), 1);
  EXPECT_EQ(outClose(), 1);
  // After both ports are closed, the error text call still answers 0 and fills text with a
  // non-empty string.
  EXPECT_EQ(getErrorText(1, &text), 0u);
  EXPECT_GT(text.length, 0u);
  EXPECT_TRUE(peer.WaitForHangUp());
}

TEST_F(ExportsIntegrationTest, UnloadingWithOpenPortsClosesThemAndReturns) {
  testing::TestPeer peer(folder_.Path().string(), "Stand-in");
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_EQ(Bind<PortlinkInOpenFn>("_ENTRYinOpen")(ReceivedChunks::Callback, 0), 1);
  ASSERT_EQ(Bind<PortlinkVoidFn>("_ENTRYinStart")(), 1);
  ASSERT_TRUE(peer.Accept());
  // std::exchange clears library_ so the destructor does not close it twice; the unload must
  // return 0 with the input port still open and started, and the peer must see the hang-up.
  EXPECT_EQ(::dlclose(std::exchange(library_, nullptr)), 0);
  EXPECT_TRUE(peer.WaitForHangUp());
}

}  // namespace
}  // namespace vantrel::portlink

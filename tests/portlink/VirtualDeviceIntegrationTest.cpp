// The ports over a real virtual device: the library's input thread and the connection's I/O
// thread against a test peer on a Unix socket.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "ReceivedChunks.h"
#include "SysExBytes.h"
#include "TestPeer.h"
#include "portlink/PortlinkLibrary.h"
#include "portlink/VirtualDeviceLayer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace vantrel::portlink {
namespace {

using testing::ReceivedChunks;
using testing::TestPeer;
using Bytes = std::vector<std::uint8_t>;

using testing::SysEx;

Bytes Concatenated(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// The pieces the port hands over for |messages| sent back to back: each message in pieces of
// at most one buffer.
std::vector<Bytes> Pieces(const std::vector<Bytes>& messages) {
  std::vector<Bytes> pieces;
  for (const Bytes& message : messages) {
    for (std::size_t at = 0; at < message.size(); at += CMidiInPort::kBufferBytes) {
      const std::size_t end = std::min(message.size(), at + CMidiInPort::kBufferBytes);
      pieces.emplace_back(message.begin() + at, message.begin() + end);
    }
  }
  return pieces;
}

// A program callback that is busy elsewhere until the test lets it go on.
class HeldCallback {
 public:
  static void Hold() { SetOpen(false); }
  static void Release() { SetOpen(true); }
  static void Callback(const std::uint8_t* bytes, std::uint32_t count) {
    {
      std::unique_lock lock(mutex_);
      opened_.wait_for(lock, testing::kDeadline, [] { return open_; });
    }
    ReceivedChunks::Callback(bytes, count);
  }

 private:
  static void SetOpen(bool open) {
    {
      std::lock_guard lock(mutex_);
      open_ = open;
    }
    opened_.notify_all();
  }
  static inline std::mutex mutex_;
  static inline std::condition_variable opened_;
  static inline bool open_ = true;
};

class VirtualDeviceIntegrationTest : public ::testing::Test {
 protected:
  VirtualDeviceIntegrationTest() {
    peer_ = std::make_unique<TestPeer>(folder_.Path().string(), "Stand-in");
    library_ = std::make_unique<PortlinkLibrary>(std::make_unique<VirtualDeviceLayer>());
    ReceivedChunks::Instance().Clear();
  }
  ~VirtualDeviceIntegrationTest() override { library_.reset(); }

  CMidiInPort& In() { return library_->Input(); }
  CMidiOutPort& Out() { return library_->Output(); }

  void OpenStartedInput() {
    ASSERT_TRUE(In().Open(ReceivedChunks::Callback, 0));
    ASSERT_TRUE(peer_->Accept());
    ASSERT_TRUE(In().Start());
  }

  ::vantrel::testing::TemporaryFolder folder_;
  testing::ScopedEnvironment deviceFolder_{"VANTREL_MIDI_DIR", folder_.Path().string()};
  std::unique_ptr<TestPeer> peer_;
  std::unique_ptr<PortlinkLibrary> library_;
};

TEST_F(VirtualDeviceIntegrationTest, DeviceIsListedUnderItsName) {
  EXPECT_EQ(library_->Port(kPortKindInput).SetDeviceID(0), 0u);
  std::string name;
  VirtualDeviceLayer devices;
  ASSERT_EQ(devices.DeviceCount(PortKind::Output), 1u);
  EXPECT_EQ(devices.ProductName(PortKind::Output, 0, name), kMidiNoError);
  EXPECT_EQ(name, "Stand-in");
}

// The numbering follows the device names, not their socket files: "Synth 2.midi" sorts before
// "Synth.midi" (a space is below a dot), while "Synth" sorts before "Synth 2".
TEST_F(VirtualDeviceIntegrationTest, DevicesAreNumberedInByteOrderOfTheirNames) {
  TestPeer plain(folder_.Path().string(), "Synth");
  TestPeer second(folder_.Path().string(), "Synth 2");
  TestPeer dotted(folder_.Path().string(), "Synth.A");
  VirtualDeviceLayer devices;
  std::vector<std::string> names;
  for (std::uint32_t id = 0; id < devices.DeviceCount(PortKind::Input); ++id) {
    std::string name;
    ASSERT_EQ(devices.ProductName(PortKind::Input, id, name), kMidiNoError);
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Stand-in", "Synth", "Synth 2", "Synth.A"}));
}

TEST_F(VirtualDeviceIntegrationTest, SysExOf256BytesArrivesInOneCall) {
  OpenStartedInput();
  const Bytes message = SysEx(256);
  ASSERT_TRUE(peer_->Write(message, 100));
  EXPECT_EQ(ReceivedChunks::Instance().WaitFor(1), std::vector<Bytes>{message});
}

TEST_F(VirtualDeviceIntegrationTest, SysExOf600BytesArrivesInThreeCalls) {
  OpenStartedInput();
  const Bytes message = SysEx(600);
  ASSERT_TRUE(peer_->Write(message, 77));
  const std::vector<Bytes> chunks = ReceivedChunks::Instance().WaitFor(3);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].size(), 256u);
  EXPECT_EQ(chunks[1].size(), 256u);
  EXPECT_EQ(chunks[2].size(), 88u);
  EXPECT_EQ(Concatenated({chunks[0], chunks[1], chunks[2]}), message);
}

TEST_F(VirtualDeviceIntegrationTest, ChannelMessagesAndRealTimeBytesNeverReachTheCallback) {
  OpenStartedInput();
  const Bytes first = SysEx(40, 1);
  const Bytes last = SysEx(12, 2);
  Bytes withClock = first;
  withClock.insert(withClock.begin() + 20, 0xF8);
  ASSERT_TRUE(peer_->Write(Concatenated({{0x90, 0x40, 0x7F, 0x41, 0x7F, 0xF8, 0xFE},
                                         withClock,
                                         {0xB0, 0x07, 0x64, 0xFA, 0x80, 0x40, 0x00},
                                         last}),
                           5));
  EXPECT_EQ(ReceivedChunks::Instance().WaitFor(2), (std::vector<Bytes>{first, last}));
}

TEST_F(VirtualDeviceIntegrationTest, InputFlowsAgainAfterStopThenStart) {
  OpenStartedInput();
  ASSERT_TRUE(peer_->Write(SysEx(10, 1)));
  ASSERT_EQ(ReceivedChunks::Instance().WaitFor(1).size(), 1u);
  ASSERT_TRUE(In().Stop());
  ASSERT_TRUE(In().Start());
  ASSERT_TRUE(peer_->Write(SysEx(10, 2)));
  const std::vector<Bytes> chunks = ReceivedChunks::Instance().WaitFor(2);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[1], SysEx(10, 2));
}

// A socket, unlike a cable, can hold its sender back: a burst many times what the sixteen
// buffers hold, sent while the program's callback is held up, still arrives whole and in order.
// Messages of 257 bytes end in a piece of the end byte alone, right after a full piece.
TEST_F(VirtualDeviceIntegrationTest, BurstFarBeyondTheBuffersWhileTheCallbackIsBusyArrivesWhole) {
  HeldCallback::Hold();
  ASSERT_TRUE(In().Open(HeldCallback::Callback, 0));
  ASSERT_TRUE(peer_->Accept());
  ASSERT_TRUE(In().Start());
  std::vector<Bytes> messages;
  Bytes burst;
  constexpr std::size_t kLengths[] = {251, 257, 251, 9};
  for (std::size_t i = 0; i < 400; ++i) {
    messages.push_back(SysEx(kLengths[i % 4], static_cast<std::uint8_t>(i)));
    burst.insert(burst.end(), messages.back().begin(), messages.back().end());
  }

  // Far more than the port's buffers and the connection's reads together can take in.
  constexpr std::size_t kWrittenWhileBusy = 32 * 1024;
  std::mutex mutex;
  std::condition_variable progressed;
  std::size_t written = 0;
  std::thread sender([&] {
    constexpr std::size_t kPiece = 4096;
    for (std::size_t at = 0; at < burst.size(); at += kPiece) {
      const auto end = burst.begin() + static_cast<std::ptrdiff_t>(std::min(burst.size(), at + kPiece));
      if (!peer_->Write(Bytes(burst.begin() + static_cast<std::ptrdiff_t>(at), end))) {
        break;
      }
      {
        std::lock_guard lock(mutex);
        written = static_cast<std::size_t>(end - burst.begin());
      }
      progressed.notify_all();
    }
  });
  {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(progressed.wait_for(lock, testing::kDeadline,
                                    [&] { return written >= kWrittenWhileBusy; }));
  }
  HeldCallback::Release();

  const std::vector<Bytes> expected = Pieces(messages);
  const std::vector<Bytes> received = ReceivedChunks::Instance().WaitFor(expected.size());
  sender.join();
  EXPECT_EQ(written, burst.size());
  ASSERT_EQ(received.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(received[i], expected[i]) << "piece " << i;
  }
}

TEST_F(VirtualDeviceIntegrationTest, NothingIsDeliveredAfterCloseReturnsWhileThePeerKeepsSending) {
  static std::atomic<bool> closed{false};
  static std::atomic<int> lateChunks{0};
  closed = false;
  lateChunks = 0;
  auto callback = [](const std::uint8_t* bytes, std::uint32_t count) {
    if (closed.load()) {
      ++lateChunks;
    }
    ReceivedChunks::Callback(bytes, count);
  };
  ASSERT_TRUE(In().Open(callback, 0));
  ASSERT_TRUE(peer_->Accept());
  ASSERT_TRUE(In().Start());
  std::thread sender([&] {
    for (std::uint8_t seed = 0; peer_->Write(SysEx(100, seed)); ++seed) {
    }
  });
  ReceivedChunks::Instance().WaitFor(20);
  ASSERT_TRUE(In().Close());
  closed = true;
  sender.join();  // ends once the library has hung up
  EXPECT_EQ(lateChunks.load(), 0);
  EXPECT_GE(ReceivedChunks::Instance().Now().size(), 20u);
}

TEST_F(VirtualDeviceIntegrationTest, BothPortsShareOneConnection) {
  OpenStartedInput();
  ASSERT_TRUE(Out().Open(0));
  const Bytes request = SysEx(300, 3);
  ASSERT_TRUE(Out().Dump(request));
  ASSERT_TRUE(Out().Write(Bytes{0x90, 0x40, 0x7F}));
  ASSERT_TRUE(Out().Write(Bytes{0xC0, 0x05}));
  EXPECT_EQ(peer_->Read(305), Concatenated({request, {0x90, 0x40, 0x7F, 0xC0, 0x05}}));

  ASSERT_TRUE(peer_->Write(SysEx(9, 4)));
  EXPECT_EQ(ReceivedChunks::Instance().WaitFor(1), std::vector<Bytes>{SysEx(9, 4)});

  ASSERT_TRUE(In().Close());
  ASSERT_TRUE(Out().Dump(SysEx(5))) << "the connection stays while the output port uses it";
  EXPECT_EQ(peer_->Read(5), SysEx(5));
  // Its completion may still be on its way, which the close reports; only the hang-up counts.
  (void)Out().Close();
  EXPECT_TRUE(peer_->WaitForHangUp()) << "closed once both ports let go";
}

TEST_F(VirtualDeviceIntegrationTest, LastMessageBeforeCloseStillGoesOut) {
  ASSERT_TRUE(Out().Open(0));
  ASSERT_TRUE(peer_->Accept());
  const Bytes block = SysEx(200, 5);
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(Out().Dump(block));
  }
  ASSERT_TRUE(Out().Write(Bytes{0xB0, 0x7B, 0x00}));
  EXPECT_TRUE(Out().Close());
  const Bytes received = peer_->Read(15 * block.size() + 3);
  ASSERT_EQ(received.size(), 15 * block.size() + 3);
  EXPECT_EQ(Bytes(received.end() - 3, received.end()), (Bytes{0xB0, 0x7B, 0x00}));
}

// The peer reads nothing, so the first long message cannot be handed over while the next
// fifteen wait behind it.
TEST_F(VirtualDeviceIntegrationTest, SeventeenthLongMessageToASlowPeerFailsUntilASlotIsFree) {
  ASSERT_TRUE(Out().Open(0));
  ASSERT_TRUE(peer_->Accept());
  constexpr std::size_t kLength = 256 * 1024;
  for (std::uint8_t i = 0; i < 16; ++i) {
    ASSERT_TRUE(Out().Dump(SysEx(kLength, i))) << int(i);
  }
  EXPECT_FALSE(Out().Dump(SysEx(10)));
  EXPECT_EQ(Out().GetLastResult(), kMidiNoError);

  EXPECT_EQ(peer_->Read(kLength), SysEx(kLength, 0));
  ASSERT_TRUE(Out().WaitForFreeSlot(testing::kDeadline));
  EXPECT_TRUE(Out().Dump(SysEx(10)));

  // A peer that goes away gives back what waits for it: the close need not wait for it.
  peer_->CloseConnection();
  EXPECT_TRUE(Out().Close());
}

TEST_F(VirtualDeviceIntegrationTest, SecondOpenerOfADeviceGetsAllocated) {
  ASSERT_TRUE(Out().Open(0));
  ASSERT_TRUE(peer_->Accept());

  VirtualDeviceLayer otherProgram;
  CMidiOutPort otherOutput(otherProgram);
  CMidiInPort otherInput(otherProgram);
  EXPECT_FALSE(otherOutput.Open(0));
  EXPECT_EQ(otherOutput.GetLastResult(), kMidiAllocated);
  EXPECT_FALSE(otherInput.Open(nullptr, 0));
  EXPECT_EQ(otherInput.GetLastResult(), kMidiAllocated);

  (void)Out().Close();  // only that the device is let go counts here
  peer_->CloseConnection();
  EXPECT_TRUE(otherOutput.Open(0)) << "free again once the first program closed it";
}

// The program hears of the loss from the input port, after every whole message read before it
// and without the piece of the one cut off.
TEST_F(VirtualDeviceIntegrationTest, PeerDyingMidMessageHangsNothingAndIsToldAfterWhatCameBefore) {
  OpenStartedInput();
  ASSERT_TRUE(Out().Open(0));
  const Bytes message = SysEx(300);
  Bytes written = SysEx(20);
  written.insert(written.end(), message.begin(), message.begin() + 150);
  ASSERT_TRUE(peer_->Write(written));
  peer_->CloseConnection();
  EXPECT_EQ(ReceivedChunks::Instance().WaitFor(2), (std::vector<Bytes>{SysEx(20), Bytes{}}));

  // Sends fail once the loss is seen; those queued before it are given back, never stuck.
  bool sent = true;
  for (int i = 0; i < 1000 && sent; ++i) {
    ASSERT_TRUE(Out().WaitForFreeSlot(testing::kDeadline));
    sent = Out().Dump(SysEx(64));
  }
  EXPECT_FALSE(sent);
  EXPECT_EQ(Out().GetLastResult(), kMidiNoDevice);
  EXPECT_TRUE(In().Stop());
  EXPECT_TRUE(In().Close());
  EXPECT_TRUE(Out().Close());
  EXPECT_EQ(ReceivedChunks::Instance().Now().size(), 2u);
}

// A provider that is stopped (suspended, hung) accepts nobody; once its queue of waiting
// connections is full, opening the device must fail instead of waiting for it for ever.
TEST_F(VirtualDeviceIntegrationTest, ProviderThatAcceptsNobodyDoesNotHangTheOpen) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = folder_.Path().string() + "/Stand-in.midi";
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  std::vector<int> waiting;
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
      ::close(fd);
      break;
    }
    waiting.push_back(fd);
  }

  std::promise<bool> opened;
  std::future<bool> result = opened.get_future();
  std::thread opener([&] { opened.set_value(Out().Open(0)); });
  const bool returned = result.wait_for(testing::kDeadline) == std::future_status::ready;
  // Lets a hung open finish, so the test can end either way.
  for (const int fd : waiting) {
    ::close(fd);
  }
  while (!returned && peer_->Accept() && result.wait_for(std::chrono::milliseconds(0)) !=
                                             std::future_status::ready) {
    peer_->CloseConnection();
  }
  opener.join();
  ASSERT_TRUE(returned) << "the open waited for a provider that accepts nobody";
  EXPECT_FALSE(result.get());
  EXPECT_EQ(Out().GetLastResult(), kMidiNoDevice);
}

}  // namespace
}  // namespace vantrel::portlink

// Delivery latency of libPortlink.so: from a peer writing a 10-byte SysEx message to a virtual
// device until the program's callback receives it, over 1000 messages one at a time. The
// library is loaded and bound by name, as the program does. Prints the median and the 99th
// percentile.

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "portlink/Portlink.h"
#include "tests/support/DeviceSocket.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMessages = 1000;

std::mutex gMutex;
std::condition_variable gArrived;
int gReceived = 0;
Clock::time_point gArrival;

void OnMidiInput(const uint8_t* /*bytes*/, uint32_t /*count*/) {
  const Clock::time_point now = Clock::now();
  {
    std::lock_guard lock(gMutex);
    gArrival = now;
    ++gReceived;
  }
  gArrived.notify_one();
}

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

}  // namespace

int main() {
  char folderPattern[] = "/tmp/portlink-bench-XXXXXX";
  if (::mkdtemp(folderPattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string folder = folderPattern;
  ::setenv("VANTREL_MIDI_DIR", folder.c_str(), 1);

  const vantrel::testing::DeviceListener listener(folder + "/Bench.midi", 1);
  if (!listener.Listening()) {
    std::perror("listen");
    return 1;
  }

  const std::string libraryPath =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libPortlink.so").string();
  void* library = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", ::dlerror());
    return 1;
  }
  auto inOpen = reinterpret_cast<PortlinkInOpenFn>(::dlsym(library, "_ENTRYinOpen"));
  auto inStart = reinterpret_cast<PortlinkVoidFn>(::dlsym(library, "_ENTRYinStart"));
  auto inClose = reinterpret_cast<PortlinkVoidFn>(::dlsym(library, "_ENTRYinClose"));
  auto setDeviceId =
      reinterpret_cast<PortlinkComSetDeviceIdFn>(::dlsym(library, "_ENTRYcomSetDeviceID"));
  auto getDeviceId =
      reinterpret_cast<PortlinkComGetDeviceIdFn>(::dlsym(library, "_ENTRYcomGetDeviceID"));

  // Virtual devices come after the system's, and the bench's folder holds only one: the last
  // id the input port accepts.
  for (uint32_t id = 1; id < 1024; ++id) {
    setDeviceId(1, id);
    if (getDeviceId(1) != id) {
      break;
    }
  }
  if (inOpen(OnMidiInput, -1) != 1) {
    std::fprintf(stderr, "cannot open the virtual device\n");
    return 1;
  }
  const int peer = ::accept(listener.Fd(), nullptr, nullptr);
  inStart();

  const uint8_t message[10] = {0xF0, 0x43, 0x50, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xF7};
  std::vector<double> latencies;
  latencies.reserve(kMessages);
  for (int i = 0; i < kMessages; ++i) {
    const Clock::time_point sent = Clock::now();
    if (::send(peer, message, sizeof(message), MSG_NOSIGNAL) != sizeof(message)) {
      std::perror("send");
      return 1;
    }
    std::unique_lock lock(gMutex);
    if (!gArrived.wait_for(lock, std::chrono::seconds(5), [&] { return gReceived > i; })) {
      std::fprintf(stderr, "message %d never arrived\n", i);
      return 1;
    }
    latencies.push_back(Microseconds(gArrival - sent));
  }

  inClose();
  ::close(peer);
  ::dlclose(library);
  std::filesystem::remove_all(folder);

  std::sort(latencies.begin(), latencies.end());
  std::printf("Delivery latency of a 10-byte SysEx over a virtual device (%d messages):\n",
              kMessages);
  std::printf("  median  %8.1f us\n", latencies[latencies.size() / 2]);
  std::printf("  99th    %8.1f us\n", latencies[latencies.size() * 99 / 100]);
  std::printf("  maximum %8.1f us\n", latencies.back());
  return 0;
}

// Figures of the protocol against the stand-in instrument at MIDI speed (--baud 31250):
// reaction latency of a listing, receive and transmit throughput against the wire and pacing
// bounds, and the CPU time the program's side spends. Prints figures; takes a few minutes.

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "card/CardOperations.h"
#include "protocol/Connection.h"
#include "protocol/PortBinding.h"
#include "protocol/TransactionEngine.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/NullPortLibrary.h"
#include "tests/support/ScriptedInstrument.h"
#include "tests/support/StandInProcess.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// At 31250 baud each MIDI byte takes ten bits on the wire (one start, eight data and one stop),
// which gives 3125 bytes a second.
constexpr double kWireBytesPerSecond = 3125.0;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// User plus system time, summed over every thread of this process as getrusage reports it for
// RUSAGE_SELF.
double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Stands between the engine and the library and notes when a reply's last byte reached the
// program and when each request left it.
class TimedPort final : public testing::ForwardingPortLibrary {
 public:
  // OnInput is a plain static function that receives only the bytes and their count, so it reaches
  // this object through the static self_; only one TimedPort can be live at a time.
  explicit TimedPort(PortLibrary& port) : ForwardingPortLibrary(port) { self_ = this; }

  // The engine's callback is kept and OnInput is handed to the library in its place, so every
  // incoming chunk is counted before the engine sees it.
  bool OpenInput(MidiInCallback callback, std::int32_t id) override {
    inner_ = callback;
    return Target().OpenInput(&OnInput, id);
  }
  bool Dump(std::span<const std::uint8_t> bytes) override {
    // A reaction is the time from the last complete reply's arrival to this request's leaving; the
    // clock counts are divided by 1e9 to give seconds.
    const auto now = Clock::now().time_since_epoch().count();
    if (recording) {
      reactions.push_back(static_cast<double>(now - lastArrival_.load(std::memory_order_acquire)) / 1e9);
    }
    bytesOut += bytes.size();
    return Target().Dump(bytes);
  }

  // lastArrival_ is left as it was, so the first request after a reset measures from a reply of an
  // earlier phase; the listing drops that first figure.
  void Reset() {
    bytesOut = 0;
    bytesIn_.store(0);
    reactions.clear();
  }
  std::uint64_t BytesIn() const { return bytesIn_.load(); }

  bool recording = false;
  std::vector<double> reactions;
  std::uint64_t bytesOut = 0;

 private:
  // Writes fields that Dump and BytesIn read, hence the atomics; the release store pairs with
  // Dump's acquire load. A chunk ending in 0xF7, the MIDI end-of-exclusive byte, marks a reply's
  // last byte.
  static void OnInput(const std::uint8_t* bytes, std::uint32_t count) {
    self_->bytesIn_.fetch_add(count, std::memory_order_relaxed);
    if (count > 0 && bytes[count - 1] == 0xF7) {
      self_->lastArrival_.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
    }
    self_->inner_(bytes, count);
  }

  static inline TimedPort* self_ = nullptr;
  MidiInCallback inner_ = nullptr;
  std::atomic<std::int64_t> lastArrival_{0};
  std::atomic<std::uint64_t> bytesIn_{0};
};

int Run() {
  using testing::SampleFile;
  using testing::SelectLastDevice;
  using testing::WriteFile;
  if (!testing::StandInProcess::Available()) {
    std::fprintf(stderr, "libPortlink.so and vantrel-instrument must be built beside this program\n");
    return 1;
  }
  testing::TemporaryFolder folder;
  const fs::path card = folder.Path() / "card";
  const fs::path devices = folder.Path() / "devices";
  fs::create_directory(card);
  fs::create_directory(devices);
  fs::create_directory(card / "LIST");
  // One hundred small files, F000.MID to F099.MID, give the listing its entries.
  for (int i = 0; i < 100; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.MID", i);
    WriteFile(card / "LIST" / name, SampleFile(100 + i));
  }
  const protocol::Bytes file = SampleFile(100000);
  WriteFile(card / "BIG.MID", file);

  testing::StandInProcess standIn;
  if (!standIn.Start(devices, card, "BenchInstrument", {"--baud", "31250"})) {
    std::fprintf(stderr, "the stand-in did not start\n");
    return 1;
  }
  CPortBinding binding;
  if (!binding.Bind()) return 1;
  SelectLastDevice(binding);
  // The engine is built on the timed port rather than the binding, so every request and reply
  // passes through its counters.
  TimedPort port(binding);
  SystemClock clock;
  TransactionEngine engine(port, clock);
  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
  const auto connecting = Clock::now();
  if (!OpenConnection(engine, ui)) {
    std::fprintf(stderr, "no connection\n");
    return 1;
  }
  // A virtual device has no ports to settle: what is left is the probe and remote mode.
  std::printf("connection to a virtual device: %.3f s\n", Seconds(connecting, Clock::now()));

  // 1. A listing of 100 entries.
  {
    CCardFolderTree tree;
    CardOperations operations(tree, engine, scripted);
    // Opening the card's root lists it, which gives the LIST folder a node to find.
    if (operations.OpenPath("0:") == nullptr) {
      std::fprintf(stderr, "the card did not answer its listing\n");
      return 1;
    }
    NameTreeNode* list = operations.FindNodeByPath("0:\\LIST");
    // Counters are cleared and recording begins only around the listing, so neither the connection
    // nor the root listing counts.
    port.Reset();
    port.recording = true;
    const auto start = Clock::now();
    const ListingResult listed = operations.ListFolder(list);
    const auto end = Clock::now();
    port.recording = false;
    if (!listed.Complete()) {
      std::fprintf(stderr, "the listing broke off\n");
      return 1;
    }
    // The first request answers no reply.
    std::vector<double> reactions(port.reactions.begin() + 1, port.reactions.end());
    double sum = 0, worst = 0;
    for (double r : reactions) {
      sum += r;
      worst = std::max(worst, r);
    }
    // Requests and replies alternate, so their wire times add: all bytes both ways at 3125 a
    // second is the least the listing can take. A ratio near 1 means it runs at the wire's pace.
    const double bound = static_cast<double>(port.bytesOut + port.BytesIn()) / kWireBytesPerSecond;
    const double elapsed = Seconds(start, end);
    std::printf("listing of %zu entries: %zu rounds, reaction mean %.3f ms, worst %.3f ms\n",
                tree.ChildCount(list), reactions.size(), 1000 * sum / static_cast<double>(reactions.size()),
                1000 * worst);
    std::printf("  elapsed %.3f s, wire bound %.3f s (%llu bytes), ratio %.3f\n", elapsed, bound,
                static_cast<unsigned long long>(port.bytesOut + port.BytesIn()), elapsed / bound);
  }

  // 2. Receiving 100 000 bytes.
  {
    protocol::Bytes received(file.size());
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    TxResult result = engine.ReceiveFile("0:\\BIG.MID", received);
    const double elapsed = Seconds(start, Clock::now());
    const double cpuUsed = CpuSeconds() - cpu;
    // Each data block carries 210 file bytes in 251 wire bytes, so at most about 2614 file bytes a
    // second arrive.
    const double wireLimit = kWireBytesPerSecond * 210.0 / 251.0;
    std::printf("receive 100000 bytes: result %d, %s, %.3f s, %.0f B/s, %.3f of the wire limit %.0f B/s\n",
                result, received == file ? "identical" : "DIFFERENT", elapsed,
                static_cast<double>(file.size()) / elapsed,
                static_cast<double>(file.size()) / elapsed / wireLimit, wireLimit);
    std::printf("  CPU %.3f s = %.2f %% of the wall time\n", cpuUsed, 100 * cpuUsed / elapsed);
  }

  // 3. Transmitting 100 000 bytes, paced by default and unpaced.
  for (std::uint32_t intervalTime : {kDefaultIntervalTime, 0u}) {
    // IntervalTime is divided by 1000 below, so it counts milliseconds; 0 switches pacing off.
    engine.SetPacing(intervalTime, kDefaultIntervalByteCount);
    // Blocks of 210 bytes, rounded up: 100 000 bytes make 477 blocks, 476 of them full at 251 wire
    // bytes each (119 476 bytes, about 38.2 s) and a last one holding 40 file bytes.
    const std::size_t blocks = (file.size() + 209) / 210;
    const std::size_t lastBlockBytes =
        protocol::kDataBlockOverhead + protocol::EncodedLength(file.size() - (blocks - 1) * 210);
    const double wireTime = static_cast<double>((blocks - 1) * 251 + lastBlockBytes) / kWireBytesPerSecond;
    // With the defaults every block after the first waits IntervalTime; the instrument still
    // needs the last block's wire time.
    const double pacingBound = intervalTime == 0 ? wireTime
                               : std::max(wireTime, static_cast<double>(blocks - 1) * intervalTime / 1000.0 +
                                                        static_cast<double>(lastBlockBytes) / kWireBytesPerSecond);
    // The first run's file must not pass for the second's.
    fs::remove(card / "SENT.MID");
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    TxResult result = engine.TransmitFile("0:\\SENT.MID", file);
    const double elapsed = Seconds(start, Clock::now());
    const double cpuUsed = CpuSeconds() - cpu;
    // The stored copy is read straight from the card folder on disk, so the comparison does not
    // rest on the protocol that wrote it.
    std::ifstream stored(card / "SENT.MID", std::ios::binary);
    const protocol::Bytes storedBytes{std::istreambuf_iterator<char>(stored), {}};
    // The last figure is the bound over the elapsed time, so 1 means the transmit reached its
    // bound.
    std::printf("transmit 100000 bytes, IntervalTime %u: result %d, %s, %.3f s, %.0f B/s; bound %.3f s, %.3f of it\n",
                intervalTime, result, storedBytes == file ? "identical" : "DIFFERENT", elapsed,
                static_cast<double>(file.size()) / elapsed, pacingBound, pacingBound / elapsed);
    std::printf("  CPU %.3f s = %.2f %% of the wall time\n", cpuUsed, 100 * cpuUsed / elapsed);
    // 4. Verify after transmit: the stored file read back into memory and compared. The
    // reading back is not paced, so its cost against the paced transmit is below twice.
    if (intervalTime == kDefaultIntervalTime && result == TxOk) {
      // Only a paced run that succeeded is read back, into a buffer of the file's size.
      protocol::Bytes back(file.size());
      const auto readStart = Clock::now();
      const TxResult read = engine.ReceiveFile("0:\\SENT.MID", back);
      const double readBack = Seconds(readStart, Clock::now());
      std::printf("verify after transmit: read back %.3f s (result %d, %s); transmit with verify %.3f s = %.2f x "
                  "the transmit alone\n",
                  readBack, read, back == file ? "identical" : "DIFFERENT", elapsed + readBack,
                  (elapsed + readBack) / elapsed);
    }
  }

  // The connection is closed while the binding the engine uses is still held; only then is the
  // binding released.
  CloseConnection(engine);
  binding.Release();
  return 0;
}

}  // namespace
}  // namespace vantrel

int main() { return vantrel::Run(); }

#include "cli/card/LinkSelfTest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "cli/card/CommandOptions.h"
#include "cli/card/DeviceCheck.h"
#include "cli/card/DeviceList.h"
#include "protocol/Connection.h"
#include "shell/Language.h"

namespace vantrel::cli {

namespace {

using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr double kCableBytesPerSecond = 3125.0;
constexpr double kFullRate = 0.95;  // what counts as the full cable rate
constexpr std::size_t kBlockBytes = 251;
// Data bytes of the single messages: both ends, around the library's 256-byte pieces, and a spread.
constexpr std::size_t kMessageLengths[] = {1,   2,   3,   7,   16,  31,  64,  100, 127, 128, 200,
                                           252, 253, 254, 255, 256, 300, 400, 510, 598, 600};
// How long the library may refuse a message (all its buffers busy) before the test gives up.
constexpr auto kSendLimit = std::chrono::seconds(2);
constexpr auto kSendRetryPause = std::chrono::milliseconds(1);

double WireSeconds(std::size_t bytes) { return static_cast<double>(bytes) / kCableBytesPerSecond; }

// A SysEx message of `dataBytes` data bytes whose content depends on `seed`, so a message that
// comes back late is not taken for the next one.
Bytes Message(std::size_t dataBytes, std::size_t seed) {
  Bytes message{0xF0};
  for (std::size_t i = 0; i < dataBytes; ++i) {
    message.push_back(static_cast<std::uint8_t>((seed * 5 + i * 13 + (i >> 7)) & 0x7F));
  }
  message.push_back(0xF7);
  return message;
}

// Block `index` of the stream: its number in the first two data bytes.
Bytes Block(std::size_t index) {
  Bytes block = Message(kBlockBytes - 2, index + 1000);
  block[1] = static_cast<std::uint8_t>(index & 0x7F);
  block[2] = static_cast<std::uint8_t>((index >> 7) & 0x7F);
  return block;
}

// The SysEx messages in what came back: each starts at F0 and ends at F7, or where the next F0
// cuts it short. Bytes before the first F0 make a message of their own (damage, too).
std::vector<Bytes> Split(const Bytes& stream) {
  std::vector<Bytes> messages;
  bool open = false;
  for (std::uint8_t byte : stream) {
    if (byte == 0xF0 || !open) messages.emplace_back();
    messages.back().push_back(byte);
    open = byte != 0xF7;
  }
  return messages;
}

// What the input callback receives, with the time of the last arrival.
class Loopback {
 public:
  static constexpr std::size_t kMostHeld = 1 << 20;

  Loopback() { current_.store(this, std::memory_order_release); }
  ~Loopback() { current_.store(nullptr, std::memory_order_release); }
  Loopback(const Loopback&) = delete;
  Loopback& operator=(const Loopback&) = delete;

  static void OnMidiInput(const std::uint8_t* bytes, std::uint32_t count) {
    if (Loopback* loopback = current_.load(std::memory_order_acquire); loopback != nullptr && bytes != nullptr) {
      loopback->Add(bytes, count);
    }
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    bytes_.clear();
  }

  // Waits until `done` holds for what came back, or nothing more came for `quiet`, or `deadline`.
  template <typename Done>
  void Wait(Done done, SteadyClock::time_point deadline, SteadyClock::duration quiet) {
    std::unique_lock lock(mutex_);
    std::size_t seen = bytes_.size();
    SteadyClock::time_point lastChange = SteadyClock::now();
    while (!done(bytes_)) {
      const auto until = std::min(deadline, lastChange + quiet);
      if (SteadyClock::now() >= until) return;
      arrived_.wait_until(lock, until);
      if (bytes_.size() != seen) {
        seen = bytes_.size();
        lastChange = SteadyClock::now();
      }
    }
  }

  Bytes Take(SteadyClock::time_point* last = nullptr) {
    std::lock_guard lock(mutex_);
    if (last != nullptr) *last = last_;
    Bytes taken;
    taken.swap(bytes_);
    return taken;
  }

 private:
  void Add(const std::uint8_t* bytes, std::uint32_t count) {
    {
      std::lock_guard lock(mutex_);
      // A device that sends on and on cannot fill the memory: what comes past the most the
      // test ever sends back at once is dropped, and the comparison reports the difference.
      const std::size_t room = kMostHeld - std::min(kMostHeld, bytes_.size());
      bytes_.insert(bytes_.end(), bytes, bytes + std::min<std::size_t>(count, room));
      last_ = SteadyClock::now();
    }
    arrived_.notify_all();
  }

  static inline std::atomic<Loopback*> current_{nullptr};
  std::mutex mutex_;
  std::condition_variable arrived_;
  Bytes bytes_;
  SteadyClock::time_point last_{};
};

// Only the devices are chosen; every argument is one of their options.
constexpr OptionRules kSelfTestRules{kPortOptions, {}, false};

// Offers a message until the library takes it; false once it has refused for kSendLimit.
[[nodiscard]] bool Send(PortLibrary& port, const Bytes& message) {
  const auto deadline = SteadyClock::now() + kSendLimit;
  while (!port.Dump(message)) {
    if (SteadyClock::now() > deadline) return false;
    std::this_thread::sleep_for(kSendRetryPause);
  }
  return true;
}

std::string Difference(const Bytes& got, const Bytes& sent) {
  if (got.empty()) return "nothing came back";
  const auto at = std::mismatch(got.begin(), got.end(), sent.begin(), sent.end()).first - got.begin();
  return std::to_string(got.size()) + " of " + std::to_string(sent.size()) + " bytes came back, first difference at byte " +
         std::to_string(at);
}

std::string Format(const char* format, double a, double b = 0, double c = 0) {
  char text[128];
  std::snprintf(text, sizeof(text), format, a, b, c);
  return text;
}

class SelfTest {
 public:
  explicit SelfTest(SelfTestIo& io) : io_(io) {}

  // The single messages; returns how many came back intact.
  std::size_t Messages(bool& anythingBack) {
    io_.out << "SysEx messages, one at a time:\n";
    std::size_t intact = 0;
    for (std::size_t length : kMessageLengths) {
      const Bytes sent = Message(length, length);
      loopback_.Clear();
      const auto start = SteadyClock::now();
      const auto allowed = std::chrono::milliseconds(1000) +
                           std::chrono::milliseconds(static_cast<int>(2000 * WireSeconds(sent.size())));
      io_.out << "  " << std::string(3 - std::min<std::size_t>(3, std::to_string(length).size()), ' ') << length
              << " data bytes  ";
      if (!Send(io_.port, sent)) {
        io_.out << "NOT SENT: the MIDI output took no message for " << kSendLimit.count() << " s\n";
        continue;
      }
      // Done at the end of a message, or once as many bytes came back as went out.
      loopback_.Wait([&](const Bytes& b) { return b.size() >= sent.size() || (!b.empty() && b.back() == 0xF7); },
                     start + allowed, allowed);
      SteadyClock::time_point last;
      Bytes got = loopback_.Take(&last);
      anythingBack = anythingBack || !got.empty();
      if (got == sent) {
        ++intact;
        io_.out << "intact   round trip " << Format("%6.1f ms", Milliseconds(last - start).count())
                << Format(" (a cable needs at least %.1f ms)", 1000 * WireSeconds(sent.size())) << '\n';
        continue;
      }
      if (got.empty()) {
        io_.out << "LOST     nothing came back within " << std::chrono::duration_cast<std::chrono::milliseconds>(allowed).count()
                << " ms\n";
      } else {
        io_.out << "DAMAGED  " << Difference(got, sent) << '\n';
      }
      // Whatever is still on its way belongs to this message, not the next.
      loopback_.Wait([](const Bytes&) { return false; }, SteadyClock::now() + std::chrono::seconds(1),
                     std::chrono::milliseconds(300));
      loopback_.Take();
    }
    return intact;
  }

  struct Stream {
    std::size_t intact = 0;
    std::size_t damaged = 0;
    std::size_t lost = 0;
    std::size_t bytesBack = 0;
    double rate = 0;  // bytes a second
    bool sendRefused = false;
  };

  Stream Blocks() {
    const std::size_t count = io_.streamBlocks;
    io_.out << "A stream of " << count << " blocks of " << kBlockBytes << " bytes, sent back to back:\n";
    Stream stream;
    loopback_.Clear();
    const auto start = SteadyClock::now();
    std::size_t sent = 0;
    for (; sent < count; ++sent) {
      if (!Send(io_.port, Block(sent))) {
        stream.sendRefused = true;
        break;
      }
    }
    const std::size_t total = sent * kBlockBytes;
    const auto deadline =
        start + std::chrono::seconds(5) + std::chrono::milliseconds(static_cast<long>(2000 * WireSeconds(total)));
    loopback_.Wait([&](const Bytes& b) { return b.size() >= total; }, deadline, std::chrono::seconds(2));
    SteadyClock::time_point last;
    const Bytes got = loopback_.Take(&last);
    stream.bytesBack = got.size();
    std::vector<bool> arrived(count, false);
    for (const Bytes& message : Split(got)) {
      const std::size_t index = message.size() >= 3 ? message[1] | (static_cast<std::size_t>(message[2]) << 7) : count;
      if (index < sent && !arrived[index] && message == Block(index)) {
        arrived[index] = true;
        ++stream.intact;
      } else {
        ++stream.damaged;
      }
    }
    stream.lost = count - std::min(count, stream.intact + stream.damaged);
    const double seconds = std::chrono::duration<double>(last - start).count();
    if (!got.empty() && seconds > 0) stream.rate = static_cast<double>(got.size()) / seconds;

    io_.out << "  " << stream.intact << " of " << count << " blocks intact";
    if (stream.damaged > 0) io_.out << ", " << stream.damaged << " damaged";
    if (stream.lost > 0) io_.out << ", " << stream.lost << " lost";
    if (stream.sendRefused) io_.out << " (the MIDI output took no block for " << kSendLimit.count() << " s after block " << sent << ")";
    io_.out << '\n';
    if (!got.empty()) {
      io_.out << "  " << got.size() << " bytes back in " << Format("%.2f s = %.0f bytes a second, %.2f of a MIDI cable's 3125",
                                                                     seconds, stream.rate, stream.rate / kCableBytesPerSecond)
              << '\n';
    }
    return stream;
  }

 private:
  SelfTestIo& io_;
  Loopback loopback_;
};

}  // namespace

int RunSelfTest(std::span<const std::string_view> arguments, SelfTestIo& io) {
  const ParsedOptions parsed = ParseCommandOptions(arguments, kSelfTestRules);
  if (!parsed.options) {
    io.err << "vantrel-cli selftest: " << parsed.refusal << '\n';
    return 2;
  }
  const std::optional<MidiDevices> devices = io.listDevices ? io.listDevices() : std::nullopt;
  if (!devices) {
    io.err << kDevicesUnreadable;
    return 1;
  }
  const std::variant<DevicePair, std::string> chosen = ChooseDevices(*parsed.options, io.settings, *devices);
  if (const auto* refusal = std::get_if<std::string>(&chosen)) {
    io.err << *refusal;
    return 1;
  }
  const auto [in, out] = std::get<DevicePair>(chosen);
  const auto& [inputs, outputs] = *devices;

  io.out << "Self-test of MIDI output " << out << " \"" << outputs[out] << "\" to MIDI input " << in << " \"" << inputs[in]
         << "\".\nIt needs a MIDI cable from the interface's MIDI OUT to its MIDI IN, and nothing else on them.\n";
  io.port.SetDeviceId(PORTLINK_KIND_INPUT, in);
  io.port.SetDeviceId(PORTLINK_KIND_OUTPUT, out);
  SelfTest test(io);
  if (!io.port.OpenInput(&Loopback::OnMidiInput, -1)) {
    io.err << "vantrel-cli selftest: MIDI input " << in << ": " << MessageText(kMessageDeviceInUse) << '\n';
    return 1;
  }
  if (!io.port.OpenOutput(-1)) {
    io.port.CloseInput();
    io.err << "vantrel-cli selftest: MIDI output " << out << ": " << MessageText(kMessageDeviceInUse) << '\n';
    return 1;
  }
  if (!io.port.StartInput()) {
    io.port.CloseOutput();
    io.port.CloseInput();
    io.err << "vantrel-cli selftest: MIDI input " << in << " could not be started\n";
    return 1;
  }
  bool anythingBack = false;
  const std::size_t messages = test.Messages(anythingBack);
  const SelfTest::Stream stream = test.Blocks();
  io.port.StopInput();
  io.port.CloseInput();
  io.port.CloseOutput();

  const std::size_t messageCount = std::size(kMessageLengths);
  const bool intact = messages == messageCount && stream.intact == io.streamBlocks;
  io.out << "Verdict: ";
  if (!anythingBack && stream.bytesBack == 0) {
    io.out << "nothing came back. Connect a MIDI cable from the interface's MIDI OUT to its MIDI IN, and check the "
              "device numbers with `vantrel-cli devices`.\n";
  } else if (!intact) {
    io.out << "this interface does not pass SysEx intact: " << messageCount - messages << " of " << messageCount
           << " messages and " << io.streamBlocks - stream.intact << " of " << io.streamBlocks
           << " blocks were damaged or lost. Transfers through it would fail or break off; check the cable, or try "
              "another interface.\n";
  } else if (stream.rate < kFullRate * kCableBytesPerSecond) {
    io.out << "this interface passes SysEx intact, but only at "
           << Format("%.2f", stream.rate / kCableBytesPerSecond)
           << " of the cable rate, so transfers take longer than they need to.\n";
  } else {
    io.out << "this interface passes SysEx intact at the full cable rate.\n";
  }
  return intact ? 0 : 1;
}

}  // namespace vantrel::cli

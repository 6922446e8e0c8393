// portlink_kernel_check: libPortlink.so against a real ALSA sequencer, inside the small virtual
// machine that scripts/kernel-test boots. It binds the library's entry points by name as the
// program does, and prints one line per check ("kernel: PASS name" or "kernel: FAIL name:
// why"), plus "kernel-info:" lines the host side reads.
//
//   portlink_kernel_check LIBRARY [CHECK...]
//
// The machine provides the virtual raw MIDI card "VirMIDI" (raw devices 0-3, each the other end
// of one sequencer port) and a serial MIDI port whose far end the host reads at a MIDI cable's
// 3125 bytes a second and writes straight back, so what goes out comes back at cable pace.

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/klog.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "portlink/Portlink.h"
#include "portlink/PortlinkLibrary.h"
#include "tests/support/DeviceSocket.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using vantrel::portlink::MidiDeviceLayer;
using vantrel::portlink::PortKind;

constexpr double kCableBytesPerSecond = 3125.0;
constexpr std::uint32_t kNoDevice = 68;  // the library's "no longer connected" result
constexpr const char* kVirtualCard = "VirMIDI";

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The checks judge results themselves; the sound library's complaints would only clutter the log.
extern "C" void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ---- The library, bound by name ----

struct Library {
  void* handle = nullptr;
  PortlinkComSetDeviceIdFn setDeviceId = nullptr;
  PortlinkComGetDeviceIdFn getDeviceId = nullptr;
  PortlinkComGetLastResultFn getLastResult = nullptr;
  PortlinkInOpenFn inOpen = nullptr;
  PortlinkVoidFn inClose = nullptr;
  PortlinkVoidFn inStart = nullptr;
  PortlinkVoidFn inStop = nullptr;
  PortlinkOutOpenFn outOpen = nullptr;
  PortlinkVoidFn outClose = nullptr;
  PortlinkOutSendFn outDump = nullptr;

  bool Load(const char* path) {
    handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      std::printf("kernel-info: cannot load %s: %s\n", path, ::dlerror());
      return false;
    }
    return Bind(setDeviceId, "_ENTRYcomSetDeviceID") && Bind(getDeviceId, "_ENTRYcomGetDeviceID") &&
           Bind(getLastResult, "_ENTRYcomGetLastResult") && Bind(inOpen, "_ENTRYinOpen") &&
           Bind(inClose, "_ENTRYinClose") && Bind(inStart, "_ENTRYinStart") && Bind(inStop, "_ENTRYinStop") &&
           Bind(outOpen, "_ENTRYoutOpen") && Bind(outClose, "_ENTRYoutClose") && Bind(outDump, "_ENTRYoutDump");
  }
  template <typename F>
  bool Bind(F& f, const char* name) {
    f = reinterpret_cast<F>(::dlsym(handle, name));
    return f != nullptr;
  }
};

Library lib;

// Offers a message until the library takes it, as the program's sender does: a refusal without
// an error means every output buffer is busy. Returns the library's result code.
std::uint32_t Send(const Bytes& message, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (lib.outDump(message.data(), static_cast<std::uint32_t>(message.size())) == 1) return 0;
    const std::uint32_t result = lib.getLastResult(PORTLINK_KIND_OUTPUT);
    if (result != 0) return result;
    if (Clock::now() > deadline) return 0xFFFF;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// ---- What the input callback receives ----

class Received {
 public:
  static Received& Instance() {
    static Received received;
    return received;
  }
  static void Callback(const std::uint8_t* bytes, std::uint32_t count) { Instance().Add(bytes, count); }

  void Add(const std::uint8_t* bytes, std::uint32_t count) {
    {
      std::lock_guard lock(mutex_);
      // A call without bytes is the library's notice that the device is gone.
      if (count == 0 && !goneAt_) goneAt_ = Clock::now();
      bytes_.insert(bytes_.end(), bytes, bytes + count);
      last_ = Clock::now();
      ++calls_;
    }
    changed_.notify_all();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    bytes_.clear();
    calls_ = 0;
    goneAt_.reset();
  }
  // When the notice that the device is gone came, once it has, within `limit`.
  std::optional<Clock::time_point> WaitForGone(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [this] { return goneAt_.has_value(); });
    return goneAt_;
  }
  Bytes Snapshot() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }
  std::size_t Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  Clock::time_point Last() {
    std::lock_guard lock(mutex_);
    return last_;
  }
  // Waits until `done` holds for what has arrived, or nothing more has arrived for `quiet` (when
  // given), or the limit has passed; true when `done` held.
  bool WaitFor(const std::function<bool(const Bytes&)>& done, std::chrono::milliseconds limit,
               std::chrono::milliseconds quiet = std::chrono::milliseconds(0)) {
    const auto deadline = Clock::now() + limit;
    std::unique_lock lock(mutex_);
    std::size_t seen = bytes_.size();
    auto lastSeen = Clock::now();
    while (!done(bytes_)) {
      const auto until = quiet.count() > 0 ? std::min(deadline, lastSeen + quiet) : deadline;
      if (Clock::now() >= until) return false;
      changed_.wait_until(lock, until);
      if (bytes_.size() != seen) {
        seen = bytes_.size();
        lastSeen = Clock::now();
      }
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Bytes bytes_;
  std::size_t calls_ = 0;
  Clock::time_point last_{};
  std::optional<Clock::time_point> goneAt_;
};

// The SysEx messages in a byte stream: a message starts at F0 and ends at F7 or where the next
// F0 cuts it short.
std::vector<Bytes> Messages(const Bytes& stream) {
  std::vector<Bytes> messages;
  for (std::uint8_t byte : stream) {
    if (byte == 0xF0 || messages.empty()) messages.emplace_back();
    messages.back().push_back(byte);
  }
  return messages;
}

Bytes SysEx(std::size_t dataBytes, std::uint8_t seed) {
  Bytes message{0xF0};
  for (std::size_t i = 0; i < dataBytes; ++i) message.push_back(static_cast<std::uint8_t>((seed + i * 7 + i / 128) & 0x7F));
  message.push_back(0xF7);
  return message;
}

// ---- Devices as the library lists them ----

std::vector<std::string> Names(PortKind kind) {
  auto layer = vantrel::portlink::MakeSystemDeviceLayer();
  std::vector<std::string> names;
  const std::uint32_t count = layer->DeviceCount(kind);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name;
    layer->ProductName(kind, i, name);
    names.push_back(name);
  }
  return names;
}

std::optional<std::uint32_t> Find(PortKind kind, const std::string& name) {
  const auto names = Names(kind);
  const auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return std::nullopt;
  return static_cast<std::uint32_t>(it - names.begin());
}

// How many devices of `kind` the library's own numbering accepts: it takes a number only when
// it names a device.
std::uint32_t CountThroughEntries(std::int32_t kind) {
  const std::uint32_t kept = lib.getDeviceId(kind);
  std::uint32_t count = 0;
  while (count < 64) {
    lib.setDeviceId(kind, count);
    if (lib.getDeviceId(kind) != count) break;
    ++count;
  }
  lib.setDeviceId(kind, kept);
  return count;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// ---- Raw MIDI: the other end of a virtual card's port ----

class RawMidi {
 public:
  // Input and output are opened one by one: opened together they share one file, and the
  // output's blocking writes would make the input's reads block too.
  explicit RawMidi(int device, bool input, bool output) {
    const std::string name = std::string("hw:CARD=") + kVirtualCard + ",DEV=" + std::to_string(device);
    if (input && snd_rawmidi_open(&in_, nullptr, name.c_str(), SND_RAWMIDI_NONBLOCK) < 0) in_ = nullptr;
    if (output && snd_rawmidi_open(nullptr, &out_, name.c_str(), 0) < 0) out_ = nullptr;
    // The virtual card drops what its port gets until the raw input is started, which the
    // first poll or read does.
    if (in_ != nullptr) {
      pollfd pfd[4];
      const int n = snd_rawmidi_poll_descriptors(in_, pfd, 4);
      ::poll(pfd, static_cast<nfds_t>(std::max(n, 0)), 0);
    }
  }
  ~RawMidi() { Close(); }
  void Close() {
    if (in_ != nullptr) snd_rawmidi_close(in_);
    if (out_ != nullptr) snd_rawmidi_close(out_);
    in_ = out_ = nullptr;
  }
  bool Ok() const { return in_ != nullptr || out_ != nullptr; }
  bool Ok(bool input, bool output) const { return (!input || in_ != nullptr) && (!output || out_ != nullptr); }
  long Write(const Bytes& bytes) {
    const long n = snd_rawmidi_write(out_, bytes.data(), bytes.size());
    snd_rawmidi_drain(out_);
    return n;
  }
  // Reads until `count` bytes arrived or nothing came for the limit.
  Bytes Read(std::size_t count, std::chrono::milliseconds limit) {
    Bytes bytes;
    const auto deadline = Clock::now() + limit;
    while (bytes.size() < count && Clock::now() < deadline) {
      pollfd pfd[4];
      const int n = snd_rawmidi_poll_descriptors(in_, pfd, 4);
      ::poll(pfd, static_cast<nfds_t>(n), 100);
      std::uint8_t buffer[1024];
      const long got = snd_rawmidi_read(in_, buffer, std::min(sizeof(buffer), count - bytes.size()));
      if (got > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
  }

 private:
  snd_rawmidi_t* in_ = nullptr;
  snd_rawmidi_t* out_ = nullptr;
};

// ---- Reporting ----

// What the running check is doing, for the watchdog's report.
std::atomic<const char*> step{"starting"};

// Ends the program with a failure line when a check takes longer than its budget: a port that
// never returns must not hold the machine until the host's timeout.
class Watchdog {
 public:
  Watchdog() : thread_([this] { Run(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  void Arm(const std::string& check, std::chrono::seconds budget) {
    {
      std::lock_guard lock(mutex_);
      check_ = check;
      deadline_ = Clock::now() + budget;
    }
    changed_.notify_all();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
      if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && !ending_ && Clock::now() >= deadline_) {
        std::printf("kernel: FAIL %s: stuck while %s\n", check_.c_str(), step.load());
        std::fflush(stdout);
        std::_Exit(1);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool ending_ = false;
  std::string check_;
  Clock::time_point deadline_ = Clock::now() + std::chrono::hours(1);
  std::thread thread_;
};

int passed = 0;
int failed = 0;

void Report(const std::string& check, const std::string& failure) {
  if (failure.empty()) {
    std::printf("kernel: PASS %s\n", check.c_str());
    ++passed;
  } else {
    std::printf("kernel: FAIL %s: %s\n", check.c_str(), failure.c_str());
    ++failed;
  }
  std::fflush(stdout);
}

std::string KernelLog() {
  const int size = ::klogctl(10, nullptr, 0);  // SYSLOG_ACTION_SIZE_BUFFER
  std::string log(static_cast<std::size_t>(std::max(size, 0)), '\0');
  const int n = ::klogctl(3, log.data(), size);  // SYSLOG_ACTION_READ_ALL
  log.resize(static_cast<std::size_t>(std::max(n, 0)));
  return log;
}

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

std::string Describe(const Bytes& got, const Bytes& expected) {
  if (got == expected) return {};
  std::ostringstream text;
  const auto mismatch = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
  text << got.size() << " of " << expected.size() << " bytes, first difference at byte "
       << (mismatch.first - got.begin());
  return text.str();
}

std::string VirtualPort(int device) { return "VirMIDI 0-" + std::to_string(device); }

// Opens the input on `inName` (started) and the output on `outName`; empty names skip a port.
std::string OpenPorts(const std::string& inName, const std::string& outName) {
  Received::Instance().Clear();
  if (!inName.empty()) {
    step = "listing the input devices";
    const auto in = Find(PortKind::Input, inName);
    if (!in) return "no input device \"" + inName + "\" among: " + Joined(Names(PortKind::Input));
    step = "opening the input";
    if (lib.inOpen(&Received::Callback, static_cast<std::int32_t>(*in)) != 1) {
      return "input open failed, result " + std::to_string(lib.getLastResult(PORTLINK_KIND_INPUT));
    }
    step = "starting the input";
    lib.inStart();
  }
  if (!outName.empty()) {
    step = "listing the output devices";
    const auto out = Find(PortKind::Output, outName);
    if (!out) return "no output device \"" + outName + "\" among: " + Joined(Names(PortKind::Output));
    step = "opening the output";
    if (lib.outOpen(static_cast<std::int32_t>(*out)) != 1) {
      return "output open failed, result " + std::to_string(lib.getLastResult(PORTLINK_KIND_OUTPUT));
    }
  }
  return {};
}

void ClosePorts() {
  step = "closing the ports";
  lib.inStop();
  lib.inClose();
  lib.outClose();
}

// ---- The checks ----

std::string ListingAndNumbering() {
  // A virtual device provided in the machine, so that the numbering of the devices after the
  // system's own can be watched while our ports are open.
  const vantrel::testing::DeviceListener guest(std::string(std::getenv("VANTREL_MIDI_DIR")) + "/Guest Device.midi", 1);
  const auto inputsBefore = Names(PortKind::Input);
  const auto outputsBefore = Names(PortKind::Output);
  std::printf("kernel-info: inputs: %s\nkernel-info: outputs: %s\n", Joined(inputsBefore).c_str(),
              Joined(outputsBefore).c_str());
  if (auto failure = OpenPorts(VirtualPort(0), VirtualPort(1)); !failure.empty()) return failure;
  const auto inputs = Names(PortKind::Input);
  const auto outputs = Names(PortKind::Output);
  const std::uint32_t inputCount = CountThroughEntries(PORTLINK_KIND_INPUT);
  const std::uint32_t outputCount = CountThroughEntries(PORTLINK_KIND_OUTPUT);
  ClosePorts();

  std::string failure;
  auto fail = [&](const std::string& what) { failure += (failure.empty() ? "" : "; ") + what; };
  if (inputs != inputsBefore) fail("with our ports open the inputs are " + Joined(inputs));
  if (outputs != outputsBefore) fail("with our ports open the outputs are " + Joined(outputs));
  for (const auto* list : {&inputs, &outputs}) {
    for (const auto& name : *list) {
      if (name.find("Portlink") != std::string::npos) fail("our own port \"" + name + "\" is listed");
    }
    // Midi Through is the last of the system's devices; the virtual device comes after them all.
    const auto through = std::find(list->begin(), list->end(), "Midi Through Port-0");
    const auto guestAt = std::find(list->begin(), list->end(), "Guest Device");
    if (through == list->end()) fail("Midi Through is not listed");
    if (guestAt == list->end() || guestAt + 1 != list->end()) fail("the virtual device is not last");
    if (through != list->end() && guestAt != list->end() && through + 1 != guestAt) {
      fail("Midi Through is listed before " + *(through + 1));
    }
  }
  if (inputCount != inputs.size() || outputCount != outputs.size()) {
    fail("the entries number " + std::to_string(inputCount) + " inputs and " + std::to_string(outputCount) +
         " outputs, the list has " + std::to_string(inputs.size()) + " and " + std::to_string(outputs.size()));
  }
  return failure;
}

std::string SysExBothWays() {
  step = "opening the raw MIDI device";
  RawMidi raw(0, true, true);
  if (!raw.Ok(true, true)) return "cannot open the raw MIDI device hw:VirMIDI,0";
  if (auto failure = OpenPorts(VirtualPort(0), VirtualPort(0)); !failure.empty()) return failure;
  std::string failure;
  const Bytes out = SysEx(598, 3);
  step = "sending a message to the device";
  if (const auto result = Send(out); result != 0) {
    failure = "send failed, result " + std::to_string(result);
  } else {
    step = "reading the sent message at the device";
    if (auto d = Describe(raw.Read(out.size(), std::chrono::seconds(5)), out); !d.empty()) failure = "sent: " + d;
  }
  const Bytes in = SysEx(598, 11);
  step = "receiving a message from the device";
  raw.Write(in);
  Received::Instance().WaitFor([&](const Bytes& b) { return b.size() >= in.size(); }, std::chrono::seconds(5));
  if (auto d = Describe(Received::Instance().Snapshot(), in); !d.empty()) {
    failure += (failure.empty() ? "received: " : "; received: ") + d;
  }
  step = "closing the ports";
  ClosePorts();
  return failure;
}

// The fill level of our input client's queue in the kernel, from the sequencer's status file:
// cells in use and allocation failures (overflows) summed over our clients.
std::pair<long, long> OurInputQueue() {
  std::ifstream file("/proc/asound/seq/clients");
  std::string line;
  bool ours = false;
  bool input = false;
  long inUse = 0;
  long failures = 0;
  while (std::getline(file, line)) {
    if (line.starts_with("Client ")) ours = line.find("Portlink") != std::string::npos;
    if (line.find("Input pool") != std::string::npos) input = true;
    if (line.find("Output pool") != std::string::npos) input = false;
    if (!ours || !input) continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (line.find("Cells in use") != std::string::npos) inUse += std::atol(line.c_str() + colon + 1);
    if (line.find("Alloc failures") != std::string::npos) failures += std::atol(line.c_str() + colon + 1);
  }
  return {inUse, failures};
}

bool WaitForEmptyInputQueue() {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    if (OurInputQueue().first == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string InputOverrun() {
  RawMidi raw(2, false, true);
  if (!raw.Ok()) return "cannot open the raw MIDI device hw:VirMIDI,2";
  // Our reader runs at the lowest priority, so the burst below fills its queue in the kernel.
  ::setpriority(PRIO_PROCESS, 0, 19);
  const std::string opened = OpenPorts(VirtualPort(2), "");
  ::setpriority(PRIO_PROCESS, 0, 0);
  if (!opened.empty()) return opened;

  // The start of a message: the library hands on its first 256-byte piece once more follows.
  Bytes head = SysEx(600, 5);
  head.pop_back();
  raw.Write(head);
  std::string failure;
  if (!Received::Instance().WaitFor([&](const Bytes& b) { return b.size() >= 256; }, std::chrono::seconds(5))) {
    failure = "the start of the message did not arrive; ";
  }
  const long overflowsBefore = OurInputQueue().second;
  raw.Write(Bytes(200000, 0x55));
  const bool drained = WaitForEmptyInputQueue();
  const long overflows = OurInputQueue().second - overflowsBefore;
  raw.Write(Bytes(100, 0x2A));
  raw.Write(Bytes{0xF7});
  WaitForEmptyInputQueue();
  const Bytes next = SysEx(200, 9);
  raw.Write(next);
  Received::Instance().WaitFor([&](const Bytes& b) { return b.size() >= next.size() && b.back() == 0xF7 &&
                                                           Messages(b).back() == next; },
                               std::chrono::seconds(5), std::chrono::seconds(2));
  ClosePorts();

  std::printf("kernel-info: overrun: %ld allocation failures in our input queue\n", overflows);
  if (!drained) return "our input queue in the kernel never emptied";
  if (overflows <= 0) return "the burst did not overrun our input queue (nothing to check)";
  const std::vector<Bytes> messages = Messages(Received::Instance().Snapshot());
  if (messages.empty() || messages.back() != next) failure += "the message after the overrun did not arrive whole; ";
  for (std::size_t i = 0; i + 1 < messages.size(); ++i) {
    if (!messages[i].empty() && messages[i].back() == 0xF7) {
      failure += "a message of " + std::to_string(messages[i].size()) +
                 " bytes glued across the overrun ends with F7; ";
    }
  }
  if (!failure.empty()) failure.resize(failure.size() - 2);
  return failure;
}

std::string CableRate(const std::string& port) {
  if (auto failure = OpenPorts(port, port); !failure.empty()) return failure;
  const std::string logBefore = KernelLog();
  constexpr std::size_t kBlocks = 399;  // 251 bytes each: just over 100 000 bytes
  Bytes sent;
  const auto start = Clock::now();
  std::string failure;
  for (std::size_t i = 0; i < kBlocks && failure.empty(); ++i) {
    Bytes block = SysEx(249, static_cast<std::uint8_t>(i));
    block[1] = static_cast<std::uint8_t>(i & 0x7F);
    if (const auto result = Send(block, std::chrono::seconds(10)); result != 0) {
      failure = "block " + std::to_string(i) + " was refused, result " + std::to_string(result);
    }
    sent.insert(sent.end(), block.begin(), block.end());
  }
  const double sendSeconds = Seconds(Clock::now() - start);
  const double wire = static_cast<double>(sent.size()) / kCableBytesPerSecond;
  Received::Instance().WaitFor([&](const Bytes& b) { return b.size() >= sent.size(); },
                               std::chrono::milliseconds(static_cast<int>(wire * 1500) + 10000),
                               std::chrono::seconds(4));
  const Bytes back = Received::Instance().Snapshot();
  const double seconds = Seconds(Received::Instance().Last() - start);
  ClosePorts();
  const std::string logAfter = KernelLog();
  const std::string log = logAfter.substr(std::min(logBefore.size(), logAfter.size()));
  const double rate = static_cast<double>(back.size()) / seconds;
  std::printf("kernel-info: cable-sent %zu\n", sent.size());
  std::printf("kernel-info: cable-back %zu bytes in %.2f s (sends took %.2f s): %.0f B/s, %.3f of %g B/s\n",
              back.size(), seconds, sendSeconds, rate, rate / kCableBytesPerSecond, kCableBytesPerSecond);
  if (!failure.empty()) return failure;
  std::string problems;
  if (auto d = Describe(back, sent); !d.empty()) problems += "came back: " + d + "; ";
  if (const std::size_t overruns = CountOf(log, "overrun") + CountOf(log, "Overrun"); overruns > 0) {
    problems += "the kernel log shows " + std::to_string(overruns) + " overrun(s); ";
  }
  if (back == sent && rate < 0.95 * kCableBytesPerSecond) {
    char text[96];
    std::snprintf(text, sizeof(text), "only %.3f of the cable's rate; ", rate / kCableBytesPerSecond);
    problems += text;
  }
  if (!problems.empty()) problems.resize(problems.size() - 2);
  return problems;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  file.flush();
  return static_cast<bool>(file);
}

std::string UnplugAndReplug() {
  // The device's other end keeps data coming in until the unplug shuts it.
  if (auto failure = OpenPorts(VirtualPort(1), VirtualPort(1)); !failure.empty()) return failure;
  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    RawMidi raw(1, false, true);
    const Bytes message = SysEx(62, 1);
    while (feeding && raw.Ok() && raw.Write(message) > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::string failure;
  if (!Received::Instance().WaitFor([](const Bytes& b) { return b.size() >= 1000; }, std::chrono::seconds(5))) {
    failure = "no input arrived before the unplug; ";
  }
  std::atomic<bool> unbound{false};
  step = "unbinding the card";
  const auto unplugging = Clock::now();
  std::thread unplug([&] {
    WriteFile("/sys/bus/platform/drivers/snd_virmidi/unbind", "snd_virmidi.0");
    unbound = true;
  });
  // A transfer going on while the interface goes away: the first refused send must say why.
  std::uint32_t result = 0;
  std::size_t blocksAfter = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    result = Send(SysEx(249, 1), std::chrono::seconds(2));
    if (result != 0) break;
    if (unbound) ++blocksAfter;
  }
  step = "waiting for the unbind to finish";
  unplug.join();
  feeding = false;
  step = "waiting for the card's other end to close";
  feeder.join();
  if (!unbound) failure += "the unbind did not finish; ";
  if (result == 0) {
    failure += std::to_string(blocksAfter) + " blocks sent after the unplug were all taken; ";
  } else if (result != kNoDevice) {
    failure += "the refused send gave result " + std::to_string(result) + ", not " + std::to_string(kNoDevice) + "; ";
  }
  // The program hears of it from the input port at once, without sending anything.
  step = "waiting for the input port's notice";
  if (const auto gone = Received::Instance().WaitForGone(std::chrono::seconds(2))) {
    std::printf("kernel-info: the input port's notice came %.0f ms after the unplug began\n",
                1000 * Seconds(*gone - unplugging));
  } else {
    failure += "the input port gave no notice that the device is gone; ";
  }
  // The input side has stopped: nothing more arrives, and the ports close at once.
  const std::size_t calls = Received::Instance().Calls();
  const auto closing = Clock::now();
  step = "closing the ports after the unplug";
  ClosePorts();
  const double closeSeconds = Seconds(Clock::now() - closing);
  if (Received::Instance().Calls() != calls) failure += "input still arrived after the unplug; ";
  if (closeSeconds > 2.5) failure += "closing the ports took " + std::to_string(closeSeconds) + " s; ";

  step = "binding the card again";
  WriteFile("/sys/bus/platform/drivers/snd_virmidi/bind", "snd_virmidi.0");
  step = "using the card again";
  if (!Find(PortKind::Output, VirtualPort(1))) {
    failure += "the device is not listed again after it came back; ";
  } else {
    RawMidi raw(1, true, true);
    if (!raw.Ok(true, true)) {
      failure += "the raw MIDI device is not there again; ";
    } else if (auto opened = OpenPorts(VirtualPort(1), VirtualPort(1)); !opened.empty()) {
      failure += "after it came back: " + opened + "; ";
    } else {
      const Bytes out = SysEx(300, 4);
      const std::uint32_t sent = Send(out);
      const Bytes got = raw.Read(out.size(), std::chrono::seconds(5));
      const Bytes in = SysEx(300, 6);
      raw.Write(in);
      Received::Instance().WaitFor([&](const Bytes& b) { return b.size() >= in.size(); }, std::chrono::seconds(5));
      if (sent != 0 || got != out || Received::Instance().Snapshot() != in) {
        failure += "after it came back the ports do not carry SysEx both ways; ";
      }
      ClosePorts();
    }
  }
  if (!failure.empty()) failure.resize(failure.size() - 2);
  return failure;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: portlink_kernel_check LIBRARY [CHECK...]\n");
    return 2;
  }
  const std::vector<std::string> wanted(argv + 2, argv + argc);
  auto want = [&](const std::string& name) {
    return wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end();
  };
  snd_lib_error_set_handler(IgnoreAlsaError);
  if (!lib.Load(argv[1])) {
    Report("load-library", "libPortlink.so could not be bound");
    return 1;
  }
  const std::string serial = [] {
    for (const auto& name : Names(PortKind::Output)) {
      if (name.starts_with("Serial MIDI")) return name;
    }
    return std::string();
  }();
  Watchdog watchdog;
  auto run = [&](const std::string& name, std::chrono::seconds budget, const std::function<std::string()>& check) {
    if (!want(name)) return;
    step = "starting";
    watchdog.Arm(name, budget);
    Report(name, check());
  };
  run("listing-and-numbering", std::chrono::seconds(10), ListingAndNumbering);
  run("sysex-both-ways", std::chrono::seconds(25), SysExBothWays);
  run("input-overrun", std::chrono::seconds(25), InputOverrun);
  run("cable-rate", std::chrono::seconds(60), [&] { return serial.empty() ? "no serial MIDI port listed" : CableRate(serial); });
  run("unplug", std::chrono::seconds(25), UnplugAndReplug);
  watchdog.Arm("ending", std::chrono::seconds(10));
  std::printf("kernel-info: guest %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

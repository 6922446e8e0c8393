#include "cli/card/SysExTool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <tuple>
#include <variant>

#include "base/FileReplacement.h"
#include "card/CardOperations.h"
#include "cli/card/CommandOptions.h"
#include "cli/card/DeviceCheck.h"
#include "cli/card/DeviceList.h"
#include "cli/card/InterruptWatch.h"
#include "protocol/SysExFile.h"
#include "protocol/TransactionEngine.h"
#include "shell/Language.h"
#include "shell/MessageNumbers.h"

namespace vantrel::cli {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr std::uint32_t kDefaultIdleMs = 5000;
// Neither a file read nor what a device sends may take more memory than this.
constexpr std::size_t kMostBytes = 64u << 20;
// The port library queues this many messages before it refuses more; what is queued when the
// output closes is given up once the library's own wait for it ends.
constexpr std::size_t kQueuedMessages = 16;
constexpr std::uint32_t kCloseDrainMs = 1000;
constexpr std::uint32_t kCableBytesPerSecond = 3125;

// The options of `sysex`: the ports and the pacing of the card commands, and the idle end of
// receiving.
constexpr OptionRules kSysExRules{kPortOptions | Option::kInterval | Option::kBytes | Option::kIdle, {}};

// The action and its files, checked once the options are read; the refusal, or nullopt.
[[nodiscard]] std::optional<std::string> CheckAction(const CommandOptions& options) {
  if (options.operands.empty()) return "send or receive?";
  const std::string& action = options.operands.front();
  if (action != "send" && action != "receive") return "unknown action \"" + ShownName(action) + "\"";
  if (action == "send" && options.operands.size() < 2) return "send needs at least one file";
  if (action == "receive" && options.operands.size() != 2) return "receive needs exactly one file";
  if (action == "receive" && (options.interval || options.bytes)) return "--interval and --bytes are for send";
  if (action == "send" && options.idleMs) return "--idle is for receive";
  return std::nullopt;
}

// Chooses the device of the port the command uses, as the card commands do; the exit status
// when there is no such device.
[[nodiscard]] std::optional<int> ChooseDevice(const CommandOptions& options, SysExToolIo& io, std::int32_t kind) {
  MidiDevices devices;
  if (io.listDevices) std::tie(devices.inputs, devices.outputs) = io.listDevices();
  const std::variant<std::uint32_t, std::string> chosen =
      cli::ChooseDevice(options, io.settings, devices, kind == PORTLINK_KIND_INPUT);
  if (const auto* refusal = std::get_if<std::string>(&chosen)) {
    io.err << *refusal;
    return kFailed;
  }
  io.port.SetDeviceId(kind, std::get<std::uint32_t>(chosen));
  return std::nullopt;
}

// Ctrl-C as a flag a waiting thread is woken for.
class Interruption : public Waitable {
 public:
  [[nodiscard]] bool Set() const { return set_.load(std::memory_order_acquire); }
  void Raise() {
    {
      std::lock_guard lock(mutex_);
      set_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
  }
  bool Ready() override { return Set(); }
  void WaitRealTime(std::uint32_t ms) override {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return Set(); });
  }

 protected:
  std::mutex mutex_;
  std::condition_variable changed_;

 private:
  std::atomic<bool> set_{false};
};

[[nodiscard]] std::optional<Bytes> ReadFile(const std::string& path, std::ostream& err) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || !std::filesystem::is_regular_file(path, error)) {
    err << ShownName(path) << ": " << MessageText(kMessageCannotOpen) << '\n';
    return std::nullopt;
  }
  if (size > kMostBytes) {
    err << "vantrel-cli sysex: " << ShownName(path) << ": larger than " << (kMostBytes >> 20)
        << " MiB; not a SysEx file this tool sends\n";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    err << ShownName(path) << ": " << MessageText(kMessageCannotOpen) << '\n';
    return std::nullopt;
  }
  return bytes;
}

[[nodiscard]] int Send(const CommandOptions& options, SysExToolIo& io) {
  // Every file is read and checked before a byte goes out: a fault in the last file sends nothing.
  std::vector<Bytes> messages;
  std::size_t total = 0;
  for (std::size_t i = 1; i < options.operands.size(); ++i) {
    const std::string& path = options.operands[i];
    const std::optional<Bytes> bytes = ReadFile(path, io.err);
    if (!bytes) return kFailed;
    protocol::SysExFileContent content = protocol::ParseSysExFile(*bytes);
    if (content.fault != protocol::SysExFileFault::kNone) {
      io.err << "vantrel-cli sysex: " << ShownName(path) << ": byte offset " << content.offset << ": "
             << protocol::SysExFileFaultText(content.fault) << "; nothing was sent\n";
      return kFailed;
    }
    for (Bytes& message : content.messages) {
      total += message.size();
      messages.push_back(std::move(message));
    }
    if (total > kMostBytes) {
      io.err << "vantrel-cli sysex: the files hold more than " << (kMostBytes >> 20) << " MiB; nothing was sent\n";
      return kFailed;
    }
  }

  if (auto failed = ChooseDevice(options, io, PORTLINK_KIND_OUTPUT)) return *failed;
  if (!io.port.OpenOutput(-1)) {
    io.err << "vantrel-cli sysex: MIDI output " << io.port.GetDeviceId(PORTLINK_KIND_OUTPUT) << ": "
           << MessageText(kMessageDeviceInUse) << '\n';
    return kFailed;
  }
  Interruption interruption;
  const InterruptWatch watch(io.interruptFd, [&] { interruption.Raise(); });
  const std::uint32_t intervalTime = options.interval.value_or(io.settings.intervalTime);
  const std::uint32_t intervalBytes = options.bytes.value_or(io.settings.intervalByteCount);

  // Paced as the data blocks of a transfer: about `intervalBytes` at a time, then a pause.
  std::size_t sent = 0;
  std::size_t sentBytes = 0;
  std::uint64_t paceBytes = 0;
  std::deque<std::size_t> queued;  // the sizes of the last messages handed to the library
  bool refused = false;
  // Once the library has refused a message, the device sets the pace: the bytes taken since
  // then over the time they took.
  std::optional<std::uint32_t> heldBackSince;
  std::uint64_t bytesSinceHeldBack = 0;
  for (const Bytes& message : messages) {
    if (interruption.Set()) break;
    const bool pause = paceBytes != 0 && paceBytes + message.size() > intervalBytes;
    paceBytes += message.size();
    if (pause && intervalTime > 0) {
      io.clock.WaitFor(interruption, intervalTime);
      if (interruption.Set()) break;
      paceBytes = message.size();
    }
    // The library refuses while all its slots are busy; they free as the device drains. A
    // refusal that lasts is a device fault.
    const std::uint32_t start = io.clock.Now();
    while (!io.port.Dump(message)) {
      if (!heldBackSince) heldBackSince = start;
      if (Elapsed(start, io.clock.Now()) > kSendRetryLimit || interruption.Set()) {
        refused = true;
        break;
      }
      io.clock.Sleep(kSendRetryPause);
    }
    if (refused) break;
    ++sent;
    sentBytes += message.size();
    if (heldBackSince) bytesSinceHeldBack += message.size();
    queued.push_back(message.size());
    if (queued.size() > kQueuedMessages) queued.pop_front();
  }
  // What the library still holds goes out at the device's pace, and closing waits only so long
  // for it before it gives the rest up: the rest of that time is waited for here, at the slower
  // of a cable's pace and the pace the device has shown, with half again to spare.
  if (!refused) {
    std::uint64_t tail = 0;
    for (std::size_t size : queued) tail += size;
    double bytesPerSecond = kCableBytesPerSecond;
    if (heldBackSince) {
      const std::uint32_t took = Elapsed(*heldBackSince, io.clock.Now());
      if (took > 0) bytesPerSecond = std::min(bytesPerSecond, 1000.0 * static_cast<double>(bytesSinceHeldBack) / took);
    }
    const double wireMs = 1500.0 * static_cast<double>(tail) / std::max(1.0, bytesPerSecond);
    if (wireMs > kCloseDrainMs) {
      io.clock.WaitFor(interruption, static_cast<std::uint32_t>(std::min<double>(wireMs - kCloseDrainMs, 600000)));
    }
  }
  io.port.CloseOutput();

  io.out << "Sent " << sent << (sent == 1 ? " message, " : " messages, ") << sentBytes << " bytes";
  if (sent < messages.size()) io.out << " of " << messages.size() << " messages, " << total << " bytes";
  io.out << ".\n";
  if (refused) {
    io.err << "vantrel-cli sysex: the MIDI output took no message for " << kSendRetryLimit / 1000 << " s\n";
    return kFailed;
  }
  if (sent < messages.size()) {
    io.err << "vantrel-cli: interrupted\n";
    return kFailed;
  }
  return kOk;
}

// Gathers what the port library delivers: pieces of SysEx messages, real-time bytes already
// taken out. A message counts once its F7 has come; one cut short (by another status byte, or
// by bytes lost on the way) is dropped whole.
class Collector : public Interruption {
 public:
  Collector() { current_.store(this, std::memory_order_release); }
  ~Collector() override { current_.store(nullptr, std::memory_order_release); }
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  static void OnMidiInput(const std::uint8_t* bytes, std::uint32_t count) {
    if (Collector* collector = current_.load(std::memory_order_acquire); collector != nullptr && bytes != nullptr) {
      collector->Add(bytes, count);
    }
  }

  bool Ready() override {
    std::lock_guard lock(mutex_);
    return Set() || !arrived_.empty();
  }
  void WaitRealTime(std::uint32_t ms) override {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return Set() || !arrived_.empty(); });
  }

  // Takes what has arrived into messages; false when nothing had.
  bool Gather() {
    Bytes arrived;
    {
      std::lock_guard lock(mutex_);
      arrived.swap(arrived_);
    }
    for (const std::uint8_t byte : arrived) Put(byte);
    return !arrived.empty();
  }

  // True once more arrived than is kept: receiving ends there.
  [[nodiscard]] bool Full() {
    std::lock_guard lock(mutex_);
    return full_ || overflow_;
  }
  const Bytes& Whole() const { return whole_; }
  std::size_t Messages() const { return messages_; }
  std::size_t Dropped() const { return dropped_ + (open_ ? 1 : 0); }

 private:
  void Add(const std::uint8_t* bytes, std::uint32_t count) {
    {
      std::lock_guard lock(mutex_);
      // A device that sends on and on cannot fill the memory: past the limit nothing is kept.
      const std::size_t room = kMostBytes - std::min(kMostBytes, arrived_.size() + held_.load());
      arrived_.insert(arrived_.end(), bytes, bytes + std::min<std::size_t>(count, room));
      if (count > room) overflow_ = true;
    }
    changed_.notify_all();
  }

  void Put(std::uint8_t byte) {
    if (held_.load() + (open_ ? currentMessage_.size() : 0) >= kMostBytes) return;
    if (byte == 0xF0) {
      if (open_) ++dropped_;
      open_ = true;
      currentMessage_.assign(1, byte);
    } else if (!open_) {
      return;  // the rest of a message whose start was not seen
    } else if (byte == 0xF7) {
      currentMessage_.push_back(byte);
      whole_.insert(whole_.end(), currentMessage_.begin(), currentMessage_.end());
      held_.store(whole_.size());
      ++messages_;
      open_ = false;
    } else if (byte >= 0x80) {
      ++dropped_;
      open_ = false;
    } else {
      currentMessage_.push_back(byte);
    }
    if (whole_.size() + (open_ ? currentMessage_.size() : 0) >= kMostBytes) {
      std::lock_guard lock(mutex_);
      full_ = true;
    }
  }

 private:
  static inline std::atomic<Collector*> current_{nullptr};
  Bytes arrived_;        // guarded by mutex_
  bool overflow_ = false;  // guarded by mutex_
  std::atomic<std::size_t> held_{0};
  Bytes whole_;
  Bytes currentMessage_;
  bool open_ = false;
  bool full_ = false;  // guarded by mutex_
  std::size_t messages_ = 0;
  std::size_t dropped_ = 0;
};

[[nodiscard]] int Receive(const CommandOptions& options, SysExToolIo& io) {
  const std::string& path = options.operands[1];
  if (auto failed = ChooseDevice(options, io, PORTLINK_KIND_INPUT)) return *failed;
  Collector collector;
  const InterruptWatch watch(io.interruptFd, [&] { collector.Raise(); });
  if (!io.port.OpenInput(&Collector::OnMidiInput, -1)) {
    io.err << "vantrel-cli sysex: MIDI input " << io.port.GetDeviceId(PORTLINK_KIND_INPUT) << ": "
           << MessageText(kMessageDeviceInUse) << '\n';
    return kFailed;
  }
  if (!io.port.StartInput()) {
    io.port.CloseInput();
    io.err << "vantrel-cli sysex: MIDI input " << io.port.GetDeviceId(PORTLINK_KIND_INPUT) << " could not be started\n";
    return kFailed;
  }
  const std::uint32_t idle = options.idleMs.value_or(kDefaultIdleMs);
  io.err << "Receiving SysEx into " << ShownName(path) << " until the device is quiet for " << idle / 1000.0
         << " s (Ctrl-C ends it sooner)...\n";
  std::uint32_t last = io.clock.Now();
  for (;;) {
    if (collector.Gather()) last = io.clock.Now();
    if (collector.Set() || collector.Full()) break;
    const std::uint32_t quiet = Elapsed(last, io.clock.Now());
    if (quiet >= idle) break;
    io.clock.WaitFor(collector, idle - quiet);
  }
  io.port.StopInput();
  io.port.CloseInput();
  collector.Gather();

  if (collector.Full()) {
    io.err << "vantrel-cli sysex: the device sent more than " << (kMostBytes >> 20)
           << " MiB; receiving stopped there\n";
  }
  if (collector.Dropped() > 0) {
    io.err << "vantrel-cli sysex: " << collector.Dropped()
           << (collector.Dropped() == 1 ? " message was" : " messages were") << " cut short and left out\n";
  }
  if (collector.Messages() == 0) {
    io.err << "vantrel-cli sysex: no whole SysEx message arrived; " << ShownName(path) << " was not written\n";
    return kFailed;
  }
  const FileReplaceResult written = ReplaceFileWhole(path, collector.Whole());
  if (written.status != FileReplaceStatus::kReplaced) {
    io.err << ShownName(path) << ": " << MessageText(kMessageCannotOpen) << '\n';
    return kFailed;
  }
  io.out << "Wrote " << collector.Messages() << (collector.Messages() == 1 ? " message, " : " messages, ")
         << collector.Whole().size() << " bytes to " << ShownName(path) << ".\n";
  return collector.Full() ? kFailed : kOk;
}

}  // namespace

int RunSysExCommand(std::span<const std::string_view> arguments, SysExToolIo& io) {
  if (std::any_of(arguments.begin(), arguments.end(), [](std::string_view a) { return a == "--help" || a == "-h"; })) {
    io.out << "Usage: vantrel-cli sysex " << kSysExArguments << '\n' << kSysExSummary << "\n\n" << kSysExOptions;
    return kOk;
  }
  const ParsedOptions parsed = ParseCommandOptions(arguments, kSysExRules);
  const std::optional<std::string> refusal = parsed.options ? CheckAction(*parsed.options) : parsed.refusal;
  if (refusal) {
    io.err << "vantrel-cli sysex: " << *refusal << '\n';
    return kUsage;
  }
  const CommandOptions& options = *parsed.options;
  return options.operands.front() == "send" ? Send(options, io) : Receive(options, io);
}

int RunSysExCommandOnTerminal(std::span<const std::string_view> arguments, int interruptFd,
                              const DeviceReader& readDevices) {
  CPortBinding binding;
  if (!binding.Bind()) {
    std::cerr << MessageText(kMessagePortLibraryMissing, "vantrel-cli") << '\n';
    return kFailed;
  }
  SystemClock clock;
  // The devices as the loaded library numbers them, read only when the command needs them.
  const auto listDevices = [&] {
    std::optional<MidiDevices> devices = readDevices(binding);
    if (!devices) std::cerr << kDevicesUnreadable;
    MidiDevices listed = devices.value_or(MidiDevices{});
    return std::pair{std::move(listed.inputs), std::move(listed.outputs)};
  };
  SysExToolIo io{binding, clock, std::cout, std::cerr, LoadSettings(IniFilePath(), UserStorePath()), listDevices,
                 interruptFd};
  const int status = RunSysExCommand(arguments, io);
  std::cout.flush();
  binding.Release();
  return status;
}

}  // namespace vantrel::cli

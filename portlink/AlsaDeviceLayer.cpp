#include "portlink/AlsaDeviceLayer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "portlink/AlsaSequencer.h"
#include "portlink/InputBufferQueue.h"
#include "portlink/MidiStreamParser.h"
#include "portlink/OutputMessage.h"
#include "portlink/Utf8Cut.h"

namespace vantrel::portlink {
namespace {

constexpr std::size_t kEncoderBytes = 1024;

// Events the kernel keeps for our input client while the reader is busy. The sound library's
// read buffer holds as much, so that no event that fits the pool is too large to be read: such
// an event would stay first in line, each read would fail, and the descriptor would stay ready.
constexpr std::size_t kInputPoolEvents = 500;
constexpr std::size_t kInputBufferBytes = (kInputPoolEvents + 1) * sizeof(snd_seq_event_t);

// A MIDI cable carries 31 250 bits a second, ten bits a byte. The device's driver keeps what we
// send in a buffer of 4096 bytes and drops what does not fit, while our write still succeeds;
// so the writer offers no more than the buffer can take by the time it comes, and a message
// counts as sent once its last byte has had its time on the cable.
constexpr std::chrono::microseconds kCableByteTime{320};
constexpr std::size_t kCableBufferBytes = 4096;
// How many events a send reads from the output client's input, at most.
constexpr int kMostNoticesPerSend = 256;
// How soon a write the kernel had no room for is tried again, at the least.
constexpr std::chrono::milliseconds kRetryPause{1};

bool SameAddress(const snd_seq_addr_t& a, const snd_seq_addr_t& b) {
  return a.client == b.client && a.port == b.port;
}

// Our port and the device's, joined by a subscription.
struct Link {
  snd_seq_addr_t ours{};
  snd_seq_addr_t device{};

  // Whether |event| is the kernel's notice that the device is gone (or our subscription to it
  // was ended by someone else, which leaves us as cut off).
  bool TellsGone(const snd_seq_event_t& event) const {
    switch (event.type) {
      case SND_SEQ_EVENT_PORT_UNSUBSCRIBED: {
        const snd_seq_connect_t& connection = event.data.connect;
        return (SameAddress(connection.sender, device) && SameAddress(connection.dest, ours)) ||
               (SameAddress(connection.sender, ours) && SameAddress(connection.dest, device));
      }
      case SND_SEQ_EVENT_PORT_EXIT:
        return SameAddress(event.data.addr, device);
      case SND_SEQ_EVENT_CLIENT_EXIT:
        return event.data.addr.client == device.client;
      default:
        return false;
    }
  }
};

MidiResult ResultOfWrite(int error) {
  switch (error) {
    case -ENODEV:
    case -ENOENT:
    case -ENXIO:
      return kMidiNoDevice;
    default:
      return kMidiError;
  }
}

// Reads what the sequencer sends one of our clients, on a thread of its own, until Stop: the
// device's data and the kernel's notices, and the news that the kernel dropped input.
class SequencerReader {
 public:
  // Called on the reader's thread.
  class Handler {
   public:
    virtual ~Handler() = default;
    // False ends the reading: the device is gone.
    virtual bool OnEvent(const snd_seq_event_t& event) = 0;
    // The kernel's input pool overflowed and was emptied.
    virtual void OnInputDropped() = 0;
    // The client can no longer be read.
    virtual void OnReadFailed() = 0;
  };

  ~SequencerReader() { Stop(); }

  MidiResult Start(AlsaSequencer& sequencer, AlsaSequencerClient& client, Handler& handler) {
    // Without its wake-up descriptor the reader could never be told to end.
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
      return kMidiNoMemory;
    }
    try {
      thread_ = sequencer.StartThread([this, &client, &handler] { Run(client, handler); });
    } catch (const std::system_error&) {
      ::close(wake_);
      wake_ = -1;
      return kMidiNoMemory;
    }
    return kMidiNoError;
  }

  void Stop() {
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof(one));
      thread_.join();
    }
    if (wake_ >= 0) {
      ::close(wake_);
      wake_ = -1;
    }
  }

 private:
  void Run(AlsaSequencerClient& client, Handler& handler) {
    std::vector<pollfd> fds{{wake_, POLLIN, 0}};
    if (client.PollDescriptors(fds, POLLIN) <= 0) {
      handler.OnReadFailed();
      return;
    }
    for (;;) {
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) {
          continue;
        }
        handler.OnReadFailed();
        return;
      }
      if (fds[0].revents != 0) {
        return;
      }
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) {
          handler.OnReadFailed();
          return;
        }
      }
      // The sound library reads several events at once: take all it holds before the next poll.
      for (;;) {
        snd_seq_event_t* event = nullptr;
        const int result = client.EventInput(&event);
        if (result == -EAGAIN || result == -EINTR) {
          break;
        }
        if (result == -ENOSPC) {
          handler.OnInputDropped();
          continue;
        }
        if (result < 0) {
          handler.OnReadFailed();
          return;
        }
        if (event != nullptr && !handler.OnEvent(*event)) {
          return;
        }
      }
    }
  }

  int wake_ = -1;
  std::thread thread_;
};

// Reads the sequencer's events on a thread of its own. Only SysEx events carry data for the
// port; their bytes go through the stream parser, which cuts them into 256-byte buffers
// whatever size the sequencer split them into. When the kernel dropped input, or the device is
// gone, the message in progress ends without its end byte. `mutex_` guards the flags and the
// parser; the buffers have their own lock.
class AlsaInputDevice : public QueuedInputDevice, private SequencerReader::Handler {
 public:
  AlsaInputDevice(std::unique_ptr<AlsaSequencerClient> client, const Link& link,
                  InputNotifications& receiver)
      : QueuedInputDevice(receiver), client_(std::move(client)), link_(link) {}
  ~AlsaInputDevice() override { Close(); }

  MidiResult StartReading(AlsaSequencer& sequencer) {
    return reader_.Start(sequencer, *client_, *this);
  }

  MidiResult Close() override {
    reader_.Stop();
    Buffers().Detach();
    return kMidiNoError;
  }

 private:
  MidiResult SetStarted(bool started) override {
    std::lock_guard lock(mutex_);
    if (started && gone_) {
      return kMidiNoDevice;
    }
    if (started && !started_) {
      parser_.Reset();
    }
    started_ = started;
    return kMidiNoError;
  }

  bool OnEvent(const snd_seq_event_t& event) override {
    std::lock_guard lock(mutex_);
    if (link_.TellsGone(event)) {
      EndLocked();
      return false;
    }
    // Only the device's own data counts: any client may address our port directly.
    if (event.type != SND_SEQ_EVENT_SYSEX || !snd_seq_ev_is_variable(&event) || !started_ ||
        event.data.ext.ptr == nullptr || !SameAddress(event.source, link_.device)) {
      return true;
    }
    InputBufferSink sink(Buffers());
    parser_.Feed(std::span(static_cast<const std::uint8_t*>(event.data.ext.ptr),
                           event.data.ext.len),
                 sink);
    return true;
  }

  void OnInputDropped() override {
    std::lock_guard lock(mutex_);
    InterruptLocked();
  }

  void OnReadFailed() override {
    std::lock_guard lock(mutex_);
    EndLocked();
  }

  void EndLocked() {
    gone_ = true;
    InterruptLocked();
    Buffers().ReportGone();
  }

  void InterruptLocked() {
    if (started_) {
      InputBufferSink sink(Buffers());
      parser_.Interrupt(sink);
    } else {
      parser_.Reset();
    }
  }

  std::unique_ptr<AlsaSequencerClient> client_;
  const Link link_;
  std::mutex mutex_;
  bool started_ = false;
  bool gone_ = false;
  MidiStreamParser parser_;
  SequencerReader reader_;
};

// One message, encoded into sequencer events on the sender's thread: the events' variable bytes
// are copied, so the writer never reads the port's slot.
struct EncodedEvent {
  snd_seq_event_t event{};
  std::size_t dataOffset = 0;
  std::size_t cableBytes = 0;
};

struct QueuedMessage {
  OutputMessage message;  // its slot, or none for a short message
  std::vector<std::uint8_t> data;
  std::vector<EncodedEvent> events;
  std::size_t next = 0;
};

struct SentMessage {
  OutputMessage message;
  DeviceClock::TimePoint doneAt;
};

// Writes queued messages to the device on a thread of its own, so a send never waits. The
// writer paces itself to the cable, so the driver's buffer never overflows, and completes a
// long message once its last byte has had its time on the cable, so the sixteen slots hold the
// sender back to the cable's pace. A write the kernel refuses (the device is gone, among
// others) fails every later send with its result; the kernel's notice that the device is gone
// is read at each send. Messages the port cannot get out whole fail at once.
//
// Threads: the sends, Reset and Close come from the port's calling thread, which alone uses the
// encoder and reads the client's notices; the writer thread writes and completes. `mutex_`
// guards everything below it; the writer holds it while it writes (without waiting: the client
// does not block) and while it completes, never while it waits for time to pass.
class AlsaOutputDevice : public MidiOutputDevice {
 public:
  AlsaOutputDevice(std::unique_ptr<AlsaSequencerClient> client, const Link& link,
                   std::unique_ptr<AlsaMidiEncoder> encoder, DeviceClock& clock,
                   OutputNotifications& receiver)
      : client_(std::move(client)),
        link_(link),
        encoder_(std::move(encoder)),
        clock_(clock),
        receiver_(receiver) {}
  ~AlsaOutputDevice() override { Close(); }

  MidiResult StartWriting(AlsaSequencer& sequencer) {
    try {
      writer_ = sequencer.StartThread([this] { RunWriter(); });
    } catch (const std::system_error&) {
      return kMidiNoMemory;
    }
    return kMidiNoError;
  }

  MidiResult ShortMessage(std::uint32_t packed) override {
    const std::uint8_t status = static_cast<std::uint8_t>(packed);
    const std::size_t length = MidiMessageLength(status);
    if (length == 0) {
      return kMidiInvalidParameter;
    }
    std::array<std::uint8_t, 3> bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(packed >> (8 * i));
    }
    return Send(std::span(bytes.data(), length), nullptr);
  }

  MidiResult LongMessage(MidiHeader& header) override {
    if (!(header.flags.load(std::memory_order_relaxed) & kHeaderPrepared)) {
      return kMidiUnprepared;
    }
    return Send(std::span(header.data.get(), header.bufferLength), &header);
  }

  MidiResult Reset() override {
    std::lock_guard lock(mutex_);
    AbandonLocked();
    return kMidiNoError;
  }

  MidiResult Close() override {
    if (!writer_.joinable()) {
      return kMidiNoError;
    }
    {
      std::unique_lock lock(mutex_);
      const DeviceClock::TimePoint deadline = clock_.Now() + kOutputDrainTimeout;
      while ((!pending_.empty() || !sent_.empty()) && clock_.Now() < deadline) {
        clock_.WaitUntil(drained_, lock, deadline);
      }
      AbandonLocked();
      stopping_ = true;
    }
    wakeWriter_.notify_all();
    writer_.join();
    return kMidiNoError;
  }

 private:
  MidiResult Send(std::span<const std::uint8_t> bytes, MidiHeader* header) {
    ReadNotices();
    QueuedMessage queued;
    try {
      if (const MidiResult encoded = Encode(bytes, queued); encoded != kMidiNoError) {
        return encoded;
      }
    } catch (const std::bad_alloc&) {
      return kMidiNoMemory;
    }
    {
      std::lock_guard lock(mutex_);
      if (failure_ != kMidiNoError) {
        return failure_;
      }
      if (stopping_) {
        return kMidiInvalidHandle;
      }
      if (header != nullptr) {
        queued.message = OutputMessage::Long(*header);
        queued.message.MarkQueued();
      }
      pending_.push_back(std::move(queued));
    }
    wakeWriter_.notify_all();
    return kMidiNoError;
  }

  // The kernel tells our client when the device's port goes away. Only its notices are
  // expected here; a client that keeps sending to our port cannot hold the sender for long.
  void ReadNotices() {
    for (int i = 0; i < kMostNoticesPerSend; ++i) {
      snd_seq_event_t* event = nullptr;
      const int result = client_->EventInput(&event);
      if (result == -ENOSPC) {
        continue;  // notices were dropped; a write to a device that is gone fails anyway
      }
      if (result < 0) {
        return;
      }
      if (event != nullptr && link_.TellsGone(*event)) {
        std::lock_guard lock(mutex_);
        failure_ = kMidiNoDevice;
        wakeWriter_.notify_all();
      }
    }
  }

  // Encodes the whole message, or refuses it: a message that would go out in part (a SysEx
  // without its end, a channel message cut short, an encoder that fails) is lost data.
  MidiResult Encode(std::span<const std::uint8_t> bytes, QueuedMessage& queued) {
    encoder_->Reset();
    std::size_t held = 0;  // bytes the encoder has taken without making an event of them yet
    bool inSysEx = false;
    while (!bytes.empty()) {
      snd_seq_event_t event;
      snd_seq_ev_clear(&event);
      const long count = static_cast<long>(std::min<std::size_t>(bytes.size(), LONG_MAX));
      const long used = encoder_->Encode(bytes.data(), count, &event);
      if (used <= 0 || used > count) {
        return kMidiError;
      }
      // A real-time byte becomes an event of its own, even inside a SysEx message.
      const bool realTime = bytes[static_cast<std::size_t>(used) - 1] >= 0xF8;
      held += static_cast<std::size_t>(used);
      bytes = bytes.subspan(static_cast<std::size_t>(used));
      if (event.type == SND_SEQ_EVENT_NONE) {
        continue;
      }
      EncodedEvent encoded{event, queued.data.size(), realTime ? 1 : held};
      held = realTime ? held - 1 : 0;
      if (snd_seq_ev_is_variable(&event)) {
        const auto* data = static_cast<const std::uint8_t*>(event.data.ext.ptr);
        const std::size_t length = event.data.ext.len;
        if (data == nullptr && length != 0) {
          return kMidiError;
        }
        queued.data.insert(queued.data.end(), data, data + length);
        encoded.event.data.ext.ptr = nullptr;
        if (event.type == SND_SEQ_EVENT_SYSEX) {
          inSysEx = length == 0 || data[length - 1] != 0xF7;
        }
      }
      queued.events.push_back(encoded);
    }
    if (held != 0 || inSysEx || queued.events.empty()) {
      return kMidiInvalidParameter;
    }
    return kMidiNoError;
  }

  void RunWriter() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      const DeviceClock::TimePoint now = clock_.Now();
      while (!sent_.empty() && sent_.front().doneAt <= now) {
        sent_.front().message.Complete(&receiver_);
        sent_.pop_front();
      }
      if (failure_ != kMidiNoError) {
        AbandonLocked();
      }
      if (pending_.empty() && sent_.empty()) {
        drained_.notify_all();
      }
      DeviceClock::TimePoint wakeAt = DeviceClock::kNever;
      if (!pending_.empty()) {
        const EncodedEvent& next = pending_.front().events[pending_.front().next];
        const DeviceClock::TimePoint writableAt = std::max(retryAt_, WritableAt(next));
        if (writableAt <= now) {
          WriteLocked(now);
          continue;
        }
        wakeAt = writableAt;
      }
      if (!sent_.empty()) {
        wakeAt = std::min(wakeAt, sent_.front().doneAt);
      }
      clock_.WaitUntil(wakeWriter_, lock, wakeAt);
    }
  }

  // When the driver's buffer will have room for |event|.
  DeviceClock::TimePoint WritableAt(const EncodedEvent& event) const {
    const std::size_t bytes = std::min(event.cableBytes, kCableBufferBytes);
    return cableFreeAt_ - kCableByteTime * static_cast<long>(kCableBufferBytes - bytes);
  }

  void WriteLocked(DeviceClock::TimePoint now) {
    QueuedMessage& front = pending_.front();
    const EncodedEvent& next = front.events[front.next];
    snd_seq_event_t event = next.event;
    snd_seq_ev_set_source(&event, link_.ours.port);
    // Straight to the device rather than to our subscribers: once its port is gone the write
    // fails, where one to no subscriber at all would succeed.
    snd_seq_ev_set_dest(&event, link_.device.client, link_.device.port);
    snd_seq_ev_set_direct(&event);
    if (snd_seq_ev_is_variable(&event)) {
      event.data.ext.ptr = front.data.data() + next.dataOffset;
    }
    const int result = client_->EventOutputDirect(&event);
    if (result == -EAGAIN || result == -ENOMEM) {
      // The kernel has no room for the event now: its receiver has not taken what came before.
      retryAt_ = now + std::max<std::chrono::nanoseconds>(
                           kRetryPause, kCableByteTime * static_cast<long>(next.cableBytes));
      return;
    }
    if (result < 0) {
      failure_ = ResultOfWrite(result);
      return;
    }
    cableFreeAt_ = std::max(cableFreeAt_, now) +
                   kCableByteTime * static_cast<long>(std::max<std::size_t>(next.cableBytes, 1));
    if (++front.next == front.events.size()) {
      if (front.message.header != nullptr) {
        sent_.push_back({front.message, cableFreeAt_});
      }
      pending_.pop_front();
    }
  }

  // Gives every message back: those not yet written, and those still on their way.
  void AbandonLocked() {
    for (const SentMessage& sent : sent_) {
      sent.message.Complete(&receiver_);
    }
    sent_.clear();
    for (const QueuedMessage& queued : pending_) {
      queued.message.Complete(&receiver_);
    }
    pending_.clear();
    drained_.notify_all();
  }

  const std::unique_ptr<AlsaSequencerClient> client_;
  const Link link_;
  const std::unique_ptr<AlsaMidiEncoder> encoder_;
  DeviceClock& clock_;
  OutputNotifications& receiver_;
  std::mutex mutex_;
  std::condition_variable wakeWriter_;
  std::condition_variable drained_;
  bool stopping_ = false;
  MidiResult failure_ = kMidiNoError;
  std::deque<QueuedMessage> pending_;
  std::deque<SentMessage> sent_;
  // When the driver's buffer will have sent all we wrote, and when a refused write is retried.
  DeviceClock::TimePoint cableFreeAt_{};
  DeviceClock::TimePoint retryAt_{};
  std::thread writer_;
};

constexpr char kClientName[] = "Portlink";
constexpr std::size_t kProductNameBytes = 31;

// The kernel's loopback client, "Midi Through", which hands back whatever is sent to it.
constexpr int kThroughClient = 14;

// Ports that are no device for us: those their client keeps from being routed (our own among
// them), MIDI 2.0 groups no function block uses, and a MIDI 2.0 endpoint's port, which speaks
// in packets a program of MIDI 1.0 bytes cannot use. The flags are newer than some headers.
constexpr unsigned kPortInactive = 1u << 8;
constexpr unsigned kPortUmpEndpoint = 1u << 9;
constexpr unsigned kUnlistedCapabilities =
    SND_SEQ_PORT_CAP_NO_EXPORT | kPortInactive | kPortUmpEndpoint;

unsigned RequiredCapabilities(PortKind kind) {
  return kind == PortKind::Input ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                                 : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
}

}  // namespace

AlsaDeviceLayer::AlsaDeviceLayer()
    : ownSequencer_(std::make_unique<SystemAlsaSequencer>()),
      ownClock_(std::make_unique<SteadyDeviceClock>()),
      sequencer_(*ownSequencer_),
      clock_(*ownClock_) {}

AlsaDeviceLayer::AlsaDeviceLayer(AlsaSequencer& sequencer, DeviceClock& clock)
    : sequencer_(sequencer), clock_(clock) {}

AlsaDeviceLayer::~AlsaDeviceLayer() = default;

std::vector<AlsaDeviceLayer::Address> AlsaDeviceLayer::Ports(PortKind kind) {
  std::vector<Address> ports;
  std::lock_guard lock(mutex_);
  // One client of our own answers every listing: opening one for each count and each name
  // would fill the system's client table while a program lists its devices.
  if (query_ == nullptr &&
      sequencer_.Open(SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK, kClientName, query_) < 0) {
    query_.reset();
    return ports;
  }
  const int self = query_->ClientId();
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  snd_seq_client_info_set_client(client, -1);
  const unsigned required = RequiredCapabilities(kind);
  while (query_->QueryNextClient(client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    if (id == SND_SEQ_CLIENT_SYSTEM || id == self) {
      continue;
    }
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (query_->QueryNextPort(port) >= 0) {
      const unsigned capabilities = snd_seq_port_info_get_capability(port);
      if ((capabilities & required) != required || (capabilities & kUnlistedCapabilities)) {
        continue;
      }
      // Product names are at most 31 bytes, as the setup dialog and the mapper expect, cut
      // where a character begins.
      std::string name = snd_seq_port_info_get_name(port);
      name.resize(Utf8CutPoint(name, kProductNameBytes));
      ports.push_back({id, snd_seq_port_info_get_port(port), std::move(name)});
    }
  }
  // The kernel's loopback goes last: as device 0 it would be what a program without a chosen
  // instrument talks to, and it would hear only itself.
  std::stable_partition(ports.begin(), ports.end(),
                        [](const Address& address) { return address.client != kThroughClient; });
  return ports;
}

std::uint32_t AlsaDeviceLayer::DeviceCount(PortKind kind) {
  return static_cast<std::uint32_t>(Ports(kind).size());
}

MidiResult AlsaDeviceLayer::ProductName(PortKind kind, std::uint32_t id, std::string& name) {
  const std::vector<Address> ports = Ports(kind);
  if (id >= ports.size()) {
    return kMidiBadDeviceId;
  }
  name = ports[id].name;
  return kMidiNoError;
}

// A sequencer client of our own with one port, subscribed to device |id| of |kind|: it reads
// from an input device, writes to an output device. Either way it reads the kernel's notices,
// which tell it when the device is gone.
MidiResult AlsaDeviceLayer::Connect(PortKind kind, std::uint32_t id,
                                    std::unique_ptr<AlsaSequencerClient>& client,
                                    snd_seq_addr_t& ours, snd_seq_addr_t& device) {
  const std::vector<Address> ports = Ports(kind);
  if (id >= ports.size()) {
    return kMidiBadDeviceId;
  }
  const bool input = kind == PortKind::Input;
  if (sequencer_.Open(input ? SND_SEQ_OPEN_INPUT : SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK,
                      kClientName, client) < 0) {
    return kMidiNoDriver;
  }
  if (input && (client->SetClientPoolInput(kInputPoolEvents) < 0 ||
                client->SetInputBufferSize(kInputBufferBytes) < 0)) {
    client.reset();
    return kMidiNoMemory;
  }
  const int port = client->CreateSimplePort(
      input ? "Portlink IN" : "Portlink OUT",
      // Not exported: our own ports are no device, for us or for anyone else.
      (input ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
             : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ) |
          SND_SEQ_PORT_CAP_NO_EXPORT,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  const Address& address = ports[id];
  if (port < 0 || (input ? client->ConnectFrom(port, address.client, address.port)
                         : client->ConnectTo(port, address.client, address.port)) < 0) {
    client.reset();
    return kMidiNoDevice;
  }
  ours.client = static_cast<unsigned char>(client->ClientId());
  ours.port = static_cast<unsigned char>(port);
  device.client = static_cast<unsigned char>(address.client);
  device.port = static_cast<unsigned char>(address.port);
  return kMidiNoError;
}

MidiResult AlsaDeviceLayer::OpenInput(std::uint32_t id, InputNotifications& receiver,
                                      std::unique_ptr<MidiInputDevice>& device) {
  std::unique_ptr<AlsaSequencerClient> client;
  Link link;
  if (const MidiResult result = Connect(PortKind::Input, id, client, link.ours, link.device);
      result != kMidiNoError) {
    return result;
  }
  auto opened = std::make_unique<AlsaInputDevice>(std::move(client), link, receiver);
  if (const MidiResult result = opened->StartReading(sequencer_); result != kMidiNoError) {
    return result;
  }
  device = std::move(opened);
  return kMidiNoError;
}

MidiResult AlsaDeviceLayer::OpenOutput(std::uint32_t id, OutputNotifications& receiver,
                                       std::unique_ptr<MidiOutputDevice>& device) {
  std::unique_ptr<AlsaSequencerClient> client;
  Link link;
  if (const MidiResult result = Connect(PortKind::Output, id, client, link.ours, link.device);
      result != kMidiNoError) {
    return result;
  }
  std::unique_ptr<AlsaMidiEncoder> encoder;
  if (sequencer_.NewEncoder(kEncoderBytes, encoder) < 0 || encoder == nullptr) {
    return kMidiNoMemory;
  }
  auto opened = std::make_unique<AlsaOutputDevice>(std::move(client), link, std::move(encoder),
                                                   clock_, receiver);
  if (const MidiResult result = opened->StartWriting(sequencer_); result != kMidiNoError) {
    return result;
  }
  device = std::move(opened);
  return kMidiNoError;
}

}  // namespace vantrel::portlink

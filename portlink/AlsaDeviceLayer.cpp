#include "portlink/AlsaDeviceLayer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "portlink/InputBufferQueue.h"
#include "portlink/MidiStreamParser.h"
#include "portlink/OutputMessage.h"

namespace vantrel::portlink {
namespace {

constexpr std::size_t kEncoderBytes = 1024;

// Reads the sequencer's events on a thread of its own. Only SysEx events carry data for the
// port; their bytes go through the stream parser, which cuts them into 256-byte buffers
// whatever size the sequencer split them into. `mutex_` guards the started flag and the
// parser; the buffers have their own lock.
class AlsaInputDevice : public QueuedInputDevice {
 public:
  // Takes over the client and the wake-up descriptor, which the opener has made.
  AlsaInputDevice(AlsaSequencer& sequencer, std::unique_ptr<AlsaSequencerClient> client, int wake,
                  InputNotifications& receiver)
      : QueuedInputDevice(receiver), client_(std::move(client)), wake_(wake) {
    thread_ = sequencer.StartThread([this] { Run(); });
  }
  ~AlsaInputDevice() override { Close(); }

  MidiResult Close() override {
    if (thread_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        stopping_ = true;
      }
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof(one));
      thread_.join();
      Buffers().Detach();
      ::close(wake_);
    }
    return kMidiNoError;
  }

 private:
  MidiResult SetStarted(bool started) override {
    std::lock_guard lock(mutex_);
    if (started && !started_) {
      parser_.Reset();
    }
    started_ = started;
    return kMidiNoError;
  }

  void Run() {
    std::vector<pollfd> fds{{wake_, POLLIN, 0}};
    client_->PollDescriptors(fds, POLLIN);
    for (;;) {
      if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
        return;
      }
      std::lock_guard lock(mutex_);
      if (stopping_) {
        return;
      }
      snd_seq_event_t* event = nullptr;
      int result;
      while ((result = client_->EventInput(&event)) >= 0 || result == -ENOSPC) {
        if (result < 0 || event == nullptr || event->type != SND_SEQ_EVENT_SYSEX || !started_) {
          continue;
        }
        InputBufferSink sink(Buffers());
        parser_.Feed(std::span(static_cast<const std::uint8_t*>(event->data.ext.ptr),
                               event->data.ext.len),
                     sink);
      }
    }
  }

  std::unique_ptr<AlsaSequencerClient> client_;
  const int wake_;
  std::mutex mutex_;
  bool stopping_ = false;
  bool started_ = false;
  MidiStreamParser parser_;
  std::thread thread_;
};

// Writes queued messages to the sequencer on a thread of its own, so a send never waits; a
// long message is complete once all its events have been handed to the sequencer. `mutex_`
// guards the queue, and the writer holds it while it reads a message's bytes, so a Reset that
// has returned leaves no buffer in use.
class AlsaOutputDevice : public MidiOutputDevice {
 public:
  // Takes over the client and the encoder, which the opener has made.
  AlsaOutputDevice(AlsaSequencer& sequencer, std::unique_ptr<AlsaSequencerClient> client,
                   int port, std::unique_ptr<AlsaMidiEncoder> encoder,
                   OutputNotifications& receiver)
      : client_(std::move(client)), port_(port), receiver_(receiver), encoder_(std::move(encoder)) {
    thread_ = sequencer.StartThread([this] { Run(); });
  }
  ~AlsaOutputDevice() override { Close(); }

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
    return Queue(OutputMessage::Short(std::span(bytes.data(), length)));
  }
  MidiResult LongMessage(MidiHeader& header) override {
    if (!(header.flags.load(std::memory_order_relaxed) & kHeaderPrepared)) {
      return kMidiUnprepared;
    }
    return Queue(OutputMessage::Long(header));
  }
  MidiResult Reset() override {
    std::lock_guard lock(mutex_);
    while (!pending_.empty()) {
      pending_.front().Complete(&receiver_);
      pending_.pop_front();
    }
    return kMidiNoError;
  }
  MidiResult Close() override {
    if (thread_.joinable()) {
      {
        std::unique_lock lock(mutex_);
        drained_.wait_for(lock, kOutputDrainTimeout, [this] { return pending_.empty(); });
      }
      Reset();
      {
        std::lock_guard lock(mutex_);
        stopping_ = true;
      }
      wakeWriter_.notify_all();
      thread_.join();
    }
    return kMidiNoError;
  }

 private:
  MidiResult Queue(const OutputMessage& message) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        return kMidiInvalidHandle;
      }
      message.MarkQueued();
      pending_.push_back(message);
    }
    wakeWriter_.notify_one();
    return kMidiNoError;
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wakeWriter_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      if (stopping_) {
        return;
      }
      const OutputMessage& message = pending_.front();
      Send(message.Bytes());
      message.Complete(&receiver_);
      pending_.pop_front();
      if (pending_.empty()) {
        drained_.notify_all();
      }
    }
  }

  void Send(std::span<const std::uint8_t> message) {
    const std::uint8_t* bytes = message.data();
    std::size_t length = message.size();
    encoder_->Reset();
    while (length > 0) {
      snd_seq_event_t event;
      snd_seq_ev_clear(&event);
      const long used = encoder_->Encode(bytes, static_cast<long>(length), &event);
      if (used <= 0) {
        return;
      }
      bytes += used;
      length -= static_cast<std::size_t>(used);
      if (event.type != SND_SEQ_EVENT_NONE) {
        snd_seq_ev_set_source(&event, port_);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        client_->EventOutputDirect(&event);
      }
    }
  }

  std::unique_ptr<AlsaSequencerClient> client_;
  const int port_;
  OutputNotifications& receiver_;
  std::unique_ptr<AlsaMidiEncoder> encoder_;
  std::mutex mutex_;
  std::condition_variable wakeWriter_;
  std::condition_variable drained_;
  bool stopping_ = false;
  std::deque<OutputMessage> pending_;
  std::thread thread_;
};

constexpr char kClientName[] = "Portlink";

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
      // Product names are at most 31 bytes, as the setup dialog and the mapper expect.
      std::string name = snd_seq_port_info_get_name(port);
      name.resize(std::min<std::size_t>(name.size(), 31));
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
// from an input device, writes to an output device.
MidiResult AlsaDeviceLayer::Connect(PortKind kind, std::uint32_t id,
                                    std::unique_ptr<AlsaSequencerClient>& client, int& port) {
  const std::vector<Address> ports = Ports(kind);
  if (id >= ports.size()) {
    return kMidiBadDeviceId;
  }
  const bool input = kind == PortKind::Input;
  if (sequencer_.Open(input ? SND_SEQ_OPEN_INPUT : SND_SEQ_OPEN_OUTPUT,
                      input ? SND_SEQ_NONBLOCK : 0, kClientName, client) < 0) {
    return kMidiNoDriver;
  }
  port = client->CreateSimplePort(
      input ? "Portlink IN" : "Portlink OUT",
      // Not exported: our own ports are no device, for us or for anyone else.
      (input ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
             : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ) |
          SND_SEQ_PORT_CAP_NO_EXPORT,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  const Address& device = ports[id];
  if (port < 0 || (input ? client->ConnectFrom(port, device.client, device.port)
                         : client->ConnectTo(port, device.client, device.port)) < 0) {
    client.reset();
    return kMidiNoDevice;
  }
  return kMidiNoError;
}

MidiResult AlsaDeviceLayer::OpenInput(std::uint32_t id, InputNotifications& receiver,
                                      std::unique_ptr<MidiInputDevice>& device) {
  std::unique_ptr<AlsaSequencerClient> client;
  int port = 0;
  const MidiResult result = Connect(PortKind::Input, id, client, port);
  if (result != kMidiNoError) {
    return result;
  }
  // Without its wake-up descriptor the reader could never be told to end.
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    return kMidiNoMemory;
  }
  device = std::make_unique<AlsaInputDevice>(sequencer_, std::move(client), wake, receiver);
  return kMidiNoError;
}

MidiResult AlsaDeviceLayer::OpenOutput(std::uint32_t id, OutputNotifications& receiver,
                                       std::unique_ptr<MidiOutputDevice>& device) {
  std::unique_ptr<AlsaSequencerClient> client;
  int port = 0;
  const MidiResult result = Connect(PortKind::Output, id, client, port);
  if (result != kMidiNoError) {
    return result;
  }
  std::unique_ptr<AlsaMidiEncoder> encoder;
  if (sequencer_.NewEncoder(kEncoderBytes, encoder) < 0 || encoder == nullptr) {
    return kMidiNoMemory;
  }
  device = std::make_unique<AlsaOutputDevice>(sequencer_, std::move(client), port,
                                              std::move(encoder), receiver);
  return kMidiNoError;
}

}  // namespace vantrel::portlink

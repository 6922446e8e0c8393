#include "portlink/AlsaDeviceLayer.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "portlink/InputBufferQueue.h"
#include "portlink/MidiStreamParser.h"
#include "portlink/OutputMessage.h"

namespace vantrel::portlink {
namespace {

constexpr char kSequencerDevice[] = "/dev/snd/seq";
constexpr std::size_t kEncoderBytes = 1024;

// Opens a sequencer client of our own; null without a sequencer. Looking for the device file
// first keeps the sound library from reporting a missing sequencer on every count.
snd_seq_t* OpenSequencer(int streams, int mode) {
  if (::access(kSequencerDevice, F_OK) != 0) {
    return nullptr;
  }
  snd_seq_t* sequencer = nullptr;
  if (snd_seq_open(&sequencer, "default", streams, mode) < 0) {
    return nullptr;
  }
  snd_seq_set_client_name(sequencer, "Portlink");
  return sequencer;
}

class SequencerHandle {
 public:
  explicit SequencerHandle(snd_seq_t* sequencer = nullptr) : sequencer_(sequencer) {}
  ~SequencerHandle() {
    if (sequencer_ != nullptr) {
      snd_seq_close(sequencer_);
    }
  }
  SequencerHandle(const SequencerHandle&) = delete;
  SequencerHandle& operator=(const SequencerHandle&) = delete;
  snd_seq_t* Get() const { return sequencer_; }

 private:
  snd_seq_t* sequencer_;
};

// Reads the sequencer's events on a thread of its own. Only SysEx events carry data for the
// port; their bytes go through the stream parser, which cuts them into 256-byte buffers
// whatever size the sequencer split them into. `mutex_` guards the started flag and the
// parser; the buffers have their own lock.
class AlsaInputDevice : public QueuedInputDevice {
 public:
  // Takes over the sequencer and the wake-up descriptor, which the opener has made.
  AlsaInputDevice(snd_seq_t* sequencer, int wake, InputNotifications& receiver)
      : QueuedInputDevice(receiver), sequencer_(sequencer), wake_(wake) {
    thread_ = std::thread([this] { Run(); });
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
    const int count = snd_seq_poll_descriptors_count(sequencer_.Get(), POLLIN);
    std::vector<pollfd> fds(static_cast<std::size_t>(std::max(count, 0)) + 1);
    fds[0] = {wake_, POLLIN, 0};
    snd_seq_poll_descriptors(sequencer_.Get(), fds.data() + 1, static_cast<unsigned>(count), POLLIN);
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
      while ((result = snd_seq_event_input(sequencer_.Get(), &event)) >= 0 || result == -ENOSPC) {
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

  SequencerHandle sequencer_;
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
  // Takes over the sequencer and the encoder, which the opener has made.
  AlsaOutputDevice(snd_seq_t* sequencer, int port, snd_midi_event_t* encoder,
                   OutputNotifications& receiver)
      : sequencer_(sequencer), port_(port), receiver_(receiver), encoder_(encoder) {
    thread_ = std::thread([this] { Run(); });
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
      snd_midi_event_free(encoder_);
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
    snd_midi_event_reset_encode(encoder_);
    while (length > 0) {
      snd_seq_event_t event;
      snd_seq_ev_clear(&event);
      const long used = snd_midi_event_encode(encoder_, bytes, static_cast<long>(length), &event);
      if (used <= 0) {
        return;
      }
      bytes += used;
      length -= static_cast<std::size_t>(used);
      if (event.type != SND_SEQ_EVENT_NONE) {
        snd_seq_ev_set_source(&event, port_);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_event_output_direct(sequencer_.Get(), &event);
      }
    }
  }

  SequencerHandle sequencer_;
  const int port_;
  OutputNotifications& receiver_;
  snd_midi_event_t* encoder_ = nullptr;
  std::mutex mutex_;
  std::condition_variable wakeWriter_;
  std::condition_variable drained_;
  bool stopping_ = false;
  std::deque<OutputMessage> pending_;
  std::thread thread_;
};

unsigned RequiredCapabilities(PortKind kind) {
  return kind == PortKind::Input ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                                 : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
}

}  // namespace

std::vector<AlsaDeviceLayer::Address> AlsaDeviceLayer::Ports(PortKind kind) {
  std::vector<Address> ports;
  SequencerHandle sequencer(OpenSequencer(SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK));
  if (sequencer.Get() == nullptr) {
    return ports;
  }
  const int self = snd_seq_client_id(sequencer.Get());
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  snd_seq_client_info_set_client(client, -1);
  const unsigned required = RequiredCapabilities(kind);
  while (snd_seq_query_next_client(sequencer.Get(), client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    if (id == SND_SEQ_CLIENT_SYSTEM || id == self) {
      continue;
    }
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(sequencer.Get(), port) >= 0) {
      const unsigned capabilities = snd_seq_port_info_get_capability(port);
      if ((capabilities & required) != required || (capabilities & SND_SEQ_PORT_CAP_NO_EXPORT)) {
        continue;
      }
      // Product names are at most 31 bytes, as the setup dialog and the mapper expect.
      std::string name = snd_seq_port_info_get_name(port);
      name.resize(std::min<std::size_t>(name.size(), 31));
      ports.push_back({id, snd_seq_port_info_get_port(port), std::move(name)});
    }
  }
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
MidiResult AlsaDeviceLayer::Connect(PortKind kind, std::uint32_t id, snd_seq_t*& sequencer,
                                    int& port) {
  const std::vector<Address> ports = Ports(kind);
  if (id >= ports.size()) {
    return kMidiBadDeviceId;
  }
  const bool input = kind == PortKind::Input;
  sequencer = OpenSequencer(input ? SND_SEQ_OPEN_INPUT : SND_SEQ_OPEN_OUTPUT,
                            input ? SND_SEQ_NONBLOCK : 0);
  if (sequencer == nullptr) {
    return kMidiNoDriver;
  }
  port = snd_seq_create_simple_port(
      sequencer, input ? "Portlink IN" : "Portlink OUT",
      input ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
            : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  const Address& device = ports[id];
  if (port < 0 || (input ? snd_seq_connect_from(sequencer, port, device.client, device.port)
                         : snd_seq_connect_to(sequencer, port, device.client, device.port)) < 0) {
    snd_seq_close(sequencer);
    return kMidiNoDevice;
  }
  return kMidiNoError;
}

MidiResult AlsaDeviceLayer::OpenInput(std::uint32_t id, InputNotifications& receiver,
                                      std::unique_ptr<MidiInputDevice>& device) {
  snd_seq_t* sequencer = nullptr;
  int port = 0;
  const MidiResult result = Connect(PortKind::Input, id, sequencer, port);
  if (result != kMidiNoError) {
    return result;
  }
  // Without its wake-up descriptor the reader could never be told to end.
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    snd_seq_close(sequencer);
    return kMidiNoMemory;
  }
  device = std::make_unique<AlsaInputDevice>(sequencer, wake, receiver);
  return kMidiNoError;
}

MidiResult AlsaDeviceLayer::OpenOutput(std::uint32_t id, OutputNotifications& receiver,
                                       std::unique_ptr<MidiOutputDevice>& device) {
  snd_seq_t* sequencer = nullptr;
  int port = 0;
  const MidiResult result = Connect(PortKind::Output, id, sequencer, port);
  if (result != kMidiNoError) {
    return result;
  }
  snd_midi_event_t* encoder = nullptr;
  if (snd_midi_event_new(kEncoderBytes, &encoder) < 0 || encoder == nullptr) {
    snd_seq_close(sequencer);
    return kMidiNoMemory;
  }
  device = std::make_unique<AlsaOutputDevice>(sequencer, port, encoder, receiver);
  return kMidiNoError;
}

}  // namespace vantrel::portlink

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

class BufferSink : public MidiStreamParser::Sink {
 public:
  explicit BufferSink(InputBufferQueue& buffers) : buffers_(buffers) {}
  void OnSysExChunk(std::span<const std::uint8_t> chunk, bool /*ends*/) override {
    buffers_.Deliver(chunk);
  }

 private:
  InputBufferQueue& buffers_;
};

// Reads the sequencer's events on a thread of its own. Only SysEx events carry data for the
// port; their bytes go through the stream parser, which cuts them into 256-byte buffers
// whatever size the sequencer split them into. `mutex_` guards the started flag and the
// parser; the buffers have their own lock.
class AlsaInputDevice : public MidiInputDevice {
 public:
  AlsaInputDevice(snd_seq_t* sequencer, InputNotifications& receiver)
      : sequencer_(sequencer), buffers_(receiver), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~AlsaInputDevice() override { Close(); }

  MidiResult AddBuffer(MidiHeader& header) override { return buffers_.Add(header); }
  MidiResult Start() override { return SetStarted(true); }
  MidiResult Stop() override { return SetStarted(false); }
  MidiResult Reset() override {
    buffers_.ReturnAll();
    return kMidiNoError;
  }
  MidiResult Close() override {
    if (thread_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        stopping_ = true;
      }
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof(one));
      thread_.join();
      buffers_.Detach();
      ::close(wake_);
    }
    return kMidiNoError;
  }

 private:
  MidiResult SetStarted(bool started) {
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
        BufferSink sink(buffers_);
        parser_.Feed(std::span(static_cast<const std::uint8_t*>(event->data.ext.ptr),
                               event->data.ext.len),
                     sink);
      }
    }
  }

  SequencerHandle sequencer_;
  InputBufferQueue buffers_;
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
  AlsaOutputDevice(snd_seq_t* sequencer, int port, OutputNotifications& receiver)
      : sequencer_(sequencer), port_(port), receiver_(receiver) {
    snd_midi_event_new(kEncoderBytes, &encoder_);
    thread_ = std::thread([this] { Run(); });
  }
  ~AlsaOutputDevice() override { Close(); }

  MidiResult ShortMessage(std::uint32_t packed) override {
    const std::uint8_t status = static_cast<std::uint8_t>(packed);
    const std::size_t length = MidiMessageLength(status);
    if (length == 0) {
      return kMidiInvalidParameter;
    }
    Pending pending;
    for (std::size_t i = 0; i < length; ++i) {
      pending.shortBytes[i] = static_cast<std::uint8_t>(packed >> (8 * i));
    }
    pending.shortLength = length;
    return Queue(pending);
  }
  MidiResult LongMessage(MidiHeader& header) override {
    if (!(header.flags.load(std::memory_order_relaxed) & kHeaderPrepared)) {
      return kMidiUnprepared;
    }
    header.flags.fetch_or(kHeaderInQueue, std::memory_order_relaxed);
    Pending pending;
    pending.header = &header;
    return Queue(pending);
  }
  MidiResult Reset() override {
    std::lock_guard lock(mutex_);
    while (!pending_.empty()) {
      Complete(pending_.front());
      pending_.pop_front();
    }
    return kMidiNoError;
  }
  MidiResult Close() override {
    if (thread_.joinable()) {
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
  struct Pending {
    MidiHeader* header = nullptr;
    std::array<std::uint8_t, 3> shortBytes{};
    std::size_t shortLength = 0;
  };

  MidiResult Queue(const Pending& pending) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        return kMidiInvalidHandle;
      }
      pending_.push_back(pending);
    }
    wakeWriter_.notify_one();
    return kMidiNoError;
  }

  void Complete(Pending& pending) {
    if (pending.header == nullptr) {
      return;
    }
    MidiHeader& header = *pending.header;
    const std::uint32_t flags = header.flags.load(std::memory_order_relaxed);
    header.flags.store((flags & ~kHeaderInQueue) | kHeaderDone, std::memory_order_release);
    receiver_.OnDone(header);
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wakeWriter_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      if (stopping_) {
        return;
      }
      Pending& pending = pending_.front();
      const std::uint8_t* bytes =
          pending.header != nullptr ? pending.header->data.get() : pending.shortBytes.data();
      const std::size_t length =
          pending.header != nullptr ? pending.header->bufferLength : pending.shortLength;
      Send(bytes, length);
      Complete(pending);
      pending_.pop_front();
    }
  }

  void Send(const std::uint8_t* bytes, std::size_t length) {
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
  bool stopping_ = false;
  std::deque<Pending> pending_;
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

MidiResult AlsaDeviceLayer::OpenInput(std::uint32_t id, InputNotifications& receiver,
                                      std::unique_ptr<MidiInputDevice>& device) {
  const std::vector<Address> ports = Ports(PortKind::Input);
  if (id >= ports.size()) {
    return kMidiBadDeviceId;
  }
  snd_seq_t* sequencer = OpenSequencer(SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
  if (sequencer == nullptr) {
    return kMidiNoDriver;
  }
  const int port = snd_seq_create_simple_port(
      sequencer, "Portlink IN", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (port < 0 || snd_seq_connect_from(sequencer, port, ports[id].client, ports[id].port) < 0) {
    snd_seq_close(sequencer);
    return kMidiNoDevice;
  }
  device = std::make_unique<AlsaInputDevice>(sequencer, receiver);
  return kMidiNoError;
}

MidiResult AlsaDeviceLayer::OpenOutput(std::uint32_t id, OutputNotifications& receiver,
                                       std::unique_ptr<MidiOutputDevice>& device) {
  const std::vector<Address> ports = Ports(PortKind::Output);
  if (id >= ports.size()) {
    return kMidiBadDeviceId;
  }
  snd_seq_t* sequencer = OpenSequencer(SND_SEQ_OPEN_OUTPUT, 0);
  if (sequencer == nullptr) {
    return kMidiNoDriver;
  }
  const int port = snd_seq_create_simple_port(
      sequencer, "Portlink OUT", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (port < 0 || snd_seq_connect_to(sequencer, port, ports[id].client, ports[id].port) < 0) {
    snd_seq_close(sequencer);
    return kMidiNoDevice;
  }
  device = std::make_unique<AlsaOutputDevice>(sequencer, port, receiver);
  return kMidiNoError;
}

}  // namespace vantrel::portlink

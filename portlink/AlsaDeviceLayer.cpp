// The ALSA layer's opening: each open device gets a sequencer client of its own, subscribed
// to the device's port, and is handed to the input or output side (AlsaInputDevice.cpp,
// AlsaOutputDevice.cpp) to read or write.

#include "portlink/AlsaDeviceLayer.h"

#include "portlink/AlsaDeviceParts.h"

namespace vantrel::portlink {
namespace {

using alsa::kClientName;

constexpr std::size_t kEncoderBytes = 1024;

// Events the kernel keeps for our input client while the reader is busy. The sound library's
// read buffer holds as much, so that no event that fits the pool is too large to be read: such
// an event would stay first in line, each read would fail, and the descriptor would stay ready.
constexpr std::size_t kInputPoolEvents = 500;
constexpr std::size_t kInputBufferBytes = (kInputPoolEvents + 1) * sizeof(snd_seq_event_t);

}  // namespace

AlsaDeviceLayer::AlsaDeviceLayer()
    : ownSequencer_(std::make_unique<SystemAlsaSequencer>()),
      ownClock_(std::make_unique<SteadyDeviceClock>()),
      sequencer_(*ownSequencer_),
      clock_(*ownClock_) {}

AlsaDeviceLayer::AlsaDeviceLayer(AlsaSequencer& sequencer, DeviceClock& clock)
    : sequencer_(sequencer), clock_(clock) {}

AlsaDeviceLayer::~AlsaDeviceLayer() = default;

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
  alsa::Link link;
  if (const MidiResult result = Connect(PortKind::Input, id, client, link.ours, link.device);
      result != kMidiNoError) {
    return result;
  }
  return alsa::StartInputDevice(std::move(client), link, receiver, sequencer_, device);
}

MidiResult AlsaDeviceLayer::OpenOutput(std::uint32_t id, OutputNotifications& receiver,
                                       std::unique_ptr<MidiOutputDevice>& device) {
  std::unique_ptr<AlsaSequencerClient> client;
  alsa::Link link;
  if (const MidiResult result = Connect(PortKind::Output, id, client, link.ours, link.device);
      result != kMidiNoError) {
    return result;
  }
  std::unique_ptr<AlsaMidiEncoder> encoder;
  if (sequencer_.NewEncoder(kEncoderBytes, encoder) < 0 || encoder == nullptr) {
    return kMidiNoMemory;
  }
  return alsa::StartOutputDevice(std::move(client), link, std::move(encoder), clock_, receiver,
                                 sequencer_, device);
}

}  // namespace vantrel::portlink

// The ALSA layer's device listing: the other clients' ports that can be read from (input
// devices) or written to (output devices), in the kernel's order with its loopback last.

#include <algorithm>

#include "portlink/AlsaDeviceLayer.h"
#include "portlink/AlsaDeviceParts.h"
#include "portlink/Utf8Cut.h"

namespace vantrel::portlink {
namespace {

using alsa::kClientName;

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

}  // namespace vantrel::portlink

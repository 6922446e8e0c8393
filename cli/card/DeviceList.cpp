#include "cli/card/DeviceList.h"

#include <alsa/asoundlib.h>

#include <algorithm>

#include "portlink/VirtualDeviceDirectory.h"

namespace vantrel::cli {

namespace {

// A machine without a sequencer simply has no system devices; the library's complaint about it
// is not for the user.
extern "C" void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void AddSequencerPorts(MidiDevices& devices) {
  snd_lib_error_set_handler(IgnoreAlsaError);
  snd_seq_t* sequencer = nullptr;
  if (snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) return;
  const int self = snd_seq_client_id(sequencer);
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  snd_seq_client_info_set_client(client, -1);
  constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
  constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
  while (snd_seq_query_next_client(sequencer, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    if (id == SND_SEQ_CLIENT_SYSTEM || id == self) continue;
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(sequencer, port) >= 0) {
      const unsigned capabilities = snd_seq_port_info_get_capability(port);
      if (capabilities & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
      std::string name = snd_seq_port_info_get_name(port);
      name.resize(std::min(name.size(), virtualmidi::kMaxProductNameBytes));
      if ((capabilities & kReadable) == kReadable) devices.inputs.push_back(name);
      if ((capabilities & kWritable) == kWritable) devices.outputs.push_back(name);
    }
  }
  snd_seq_close(sequencer);
}

// In the library's order, which sorts by the device names ("Synth" before "Synth 2").
std::vector<std::string> VirtualDevices() {
  std::vector<std::string> names;
  for (const std::string& file : virtualmidi::DeviceFiles(virtualmidi::DeviceDirectory())) {
    const std::string_view name = virtualmidi::DeviceName(file);
    names.emplace_back(name.substr(0, std::min(name.size(), virtualmidi::kMaxProductNameBytes)));
  }
  return names;
}

}  // namespace

MidiDevices ListMidiDevices() {
  MidiDevices devices;
  AddSequencerPorts(devices);
  for (const std::string& name : VirtualDevices()) {
    devices.inputs.push_back(name);
    devices.outputs.push_back(name);
  }
  return devices;
}

std::optional<int> FindDevice(const std::vector<std::string>& devices, std::string_view name) {
  const auto it = std::find(devices.begin(), devices.end(), name);
  if (it == devices.end()) return std::nullopt;
  return static_cast<int>(it - devices.begin());
}

}  // namespace vantrel::cli

#include "cli/card/DeviceList.h"

#include <alsa/asoundlib.h>
#include <dirent.h>
#include <sys/stat.h>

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

std::vector<std::string> VirtualDevices() {
  std::vector<std::string> files;
  const std::string folder = virtualmidi::DeviceDirectory();
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return files;
  const std::string_view suffix = virtualmidi::kSocketSuffix;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    struct stat status {};
    if (name.size() > suffix.size() && name.ends_with(suffix) &&
        ::stat((folder + "/" + name).c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
      files.push_back(name);
    }
  }
  ::closedir(directory);
  std::sort(files.begin(), files.end());
  for (std::string& file : files) {
    file.resize(std::min(file.size() - suffix.size(), virtualmidi::kMaxProductNameBytes));
  }
  return files;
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

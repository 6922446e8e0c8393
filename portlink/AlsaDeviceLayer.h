#pragma once
// The system's MIDI devices: ports of other ALSA sequencer clients that can be read from
// (input devices) or written to (output devices). Without a sequencer (no /dev/snd/seq) the
// layer lists no device and nothing fails.
//
// Threads: the layer is called from the ports' threads; each open device is a sequencer client
// of its own with one thread (reading input, or writing queued output), described with the
// device classes in AlsaDeviceLayer.cpp.

#include <string>
#include <vector>

#include "portlink/MidiDeviceLayer.h"

typedef struct _snd_seq snd_seq_t;

namespace vantrel::portlink {

class AlsaDeviceLayer : public MidiDeviceLayer {
 public:
  std::uint32_t DeviceCount(PortKind kind) override;
  MidiResult ProductName(PortKind kind, std::uint32_t id, std::string& name) override;
  MidiResult OpenInput(std::uint32_t id, InputNotifications& receiver,
                       std::unique_ptr<MidiInputDevice>& device) override;
  MidiResult OpenOutput(std::uint32_t id, OutputNotifications& receiver,
                        std::unique_ptr<MidiOutputDevice>& device) override;

  struct Address {
    int client = 0;
    int port = 0;
    std::string name;
  };

 private:
  static std::vector<Address> Ports(PortKind kind);
  static MidiResult Connect(PortKind kind, std::uint32_t id, snd_seq_t*& sequencer, int& port);
};

}  // namespace vantrel::portlink

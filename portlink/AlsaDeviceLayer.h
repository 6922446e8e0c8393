#pragma once
// The system's MIDI devices: ports of other ALSA sequencer clients that can be read from
// (input devices) or written to (output devices). Without a sequencer (no /dev/snd/seq) the
// layer lists no device and nothing fails.
//
// Threads: the layer is called from the ports' threads; its one listing client is guarded by
// `mutex_`. Each open device is a sequencer client of its own with a thread of its own (the
// input device's reader, the output device's writer), described with the device classes in
// AlsaInputDevice.cpp and AlsaOutputDevice.cpp. Output is paced by `clock_`, which tests replace.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "portlink/DeviceClock.h"
#include "portlink/MidiDeviceLayer.h"

typedef struct snd_seq_addr snd_seq_addr_t;

namespace vantrel::portlink {

class AlsaSequencer;
class AlsaSequencerClient;

class AlsaDeviceLayer : public MidiDeviceLayer {
 public:
  // The system's sequencer and steady clock.
  AlsaDeviceLayer();
  // Tests put a model of the sequencer and a clock of their own here; both outlive the layer.
  AlsaDeviceLayer(AlsaSequencer& sequencer, DeviceClock& clock);
  ~AlsaDeviceLayer() override;

  std::uint32_t DeviceCount(PortKind kind) override;
  [[nodiscard]] MidiResult ProductName(PortKind kind, std::uint32_t id, std::string& name) override;
  [[nodiscard]] MidiResult OpenInput(std::uint32_t id, InputNotifications& receiver,
                                     std::unique_ptr<MidiInputDevice>& device) override;
  [[nodiscard]] MidiResult OpenOutput(std::uint32_t id, OutputNotifications& receiver,
                                      std::unique_ptr<MidiOutputDevice>& device) override;

  struct Address {
    int client = 0;
    int port = 0;
    std::string name;
  };

 private:
  std::vector<Address> Ports(PortKind kind);
  // Our port and the device's are written to |ours| and |device|.
  [[nodiscard]] MidiResult Connect(PortKind kind, std::uint32_t id,
                                   std::unique_ptr<AlsaSequencerClient>& client,
                                   snd_seq_addr_t& ours, snd_seq_addr_t& device);

  std::unique_ptr<AlsaSequencer> ownSequencer_;
  std::unique_ptr<DeviceClock> ownClock_;
  AlsaSequencer& sequencer_;
  DeviceClock& clock_;
  // Guards the client that answers the listings, opened at the first one.
  std::mutex mutex_;
  std::unique_ptr<AlsaSequencerClient> query_;
};

}  // namespace vantrel::portlink

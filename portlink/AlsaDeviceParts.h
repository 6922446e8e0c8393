#pragma once
// What the files of the ALSA device layer share: the link between our port and the device's,
// the name our clients go by, and how the opening hands a connected client to an input or
// output device. AlsaDeviceLayer.cpp opens; AlsaInputDevice.cpp reads; AlsaOutputDevice.cpp
// writes; AlsaPortListing.cpp lists the devices.

#include <memory>

#include "portlink/AlsaSequencer.h"
#include "portlink/DeviceClock.h"
#include "portlink/MidiDeviceLayer.h"

namespace vantrel::portlink::alsa {

inline constexpr char kClientName[] = "Portlink";

inline bool SameAddress(const snd_seq_addr_t& a, const snd_seq_addr_t& b) {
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

// Makes the input device over |client|, subscribed as |link| says, and starts its reader;
// |device| receives it once the reader runs.
[[nodiscard]] MidiResult StartInputDevice(std::unique_ptr<AlsaSequencerClient> client,
                                          const Link& link, InputNotifications& receiver,
                                          AlsaSequencer& sequencer,
                                          std::unique_ptr<MidiInputDevice>& device);

// Makes the output device over |client|, paced by |clock|, and starts its writer; |device|
// receives it once the writer runs.
[[nodiscard]] MidiResult StartOutputDevice(std::unique_ptr<AlsaSequencerClient> client,
                                           const Link& link,
                                           std::unique_ptr<AlsaMidiEncoder> encoder,
                                           DeviceClock& clock, OutputNotifications& receiver,
                                           AlsaSequencer& sequencer,
                                           std::unique_ptr<MidiOutputDevice>& device);

}  // namespace vantrel::portlink::alsa

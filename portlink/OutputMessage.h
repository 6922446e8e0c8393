#pragma once
// One message waiting in an output backend's queue: a short message copied in, or a long one
// in the port's slot, with how much of it has been handed to the device so far.

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "portlink/MidiDeviceLayer.h"

namespace vantrel::portlink {

struct OutputMessage {
  MidiHeader* header = nullptr;  // null for a short message
  std::array<std::uint8_t, 3> shortBytes{};
  std::size_t shortLength = 0;
  std::size_t written = 0;

  static OutputMessage Short(std::span<const std::uint8_t> bytes) {
    OutputMessage message;
    message.shortLength = std::min(bytes.size(), message.shortBytes.size());
    std::memcpy(message.shortBytes.data(), bytes.data(), message.shortLength);
    return message;
  }
  static OutputMessage Long(MidiHeader& header) {
    OutputMessage message;
    message.header = &header;
    return message;
  }

  std::span<const std::uint8_t> Bytes() const {
    return header != nullptr ? std::span<const std::uint8_t>(header->data.get(), header->bufferLength)
                             : std::span<const std::uint8_t>(shortBytes.data(), shortLength);
  }

  // The device holds a long message's slot from its queueing to its completion.
  void MarkQueued() const {
    if (header != nullptr) {
      header->flags.fetch_or(kHeaderInQueue, std::memory_order_relaxed);
    }
  }

  // A long message is finished (sent or abandoned): its slot goes back to the port.
  void Complete(OutputNotifications* receiver) const {
    if (header == nullptr) {
      return;
    }
    MarkHeaderDone(*header);
    if (receiver != nullptr) {
      receiver->OnDone(*header);
    }
  }
};

}  // namespace vantrel::portlink

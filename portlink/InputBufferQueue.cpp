#include "portlink/InputBufferQueue.h"

#include <algorithm>
#include <cstring>

namespace vantrel::portlink {

MidiResult InputBufferQueue::Add(MidiHeader& header) {
  const std::uint32_t flags = header.flags.load(std::memory_order_acquire);
  if (!(flags & kHeaderPrepared)) {
    return kMidiUnprepared;
  }
  if (flags & kHeaderInQueue) {
    return kMidiStillPlaying;
  }
  std::lock_guard lock(mutex_);
  if (receiver_ == nullptr) {
    return kMidiInvalidHandle;
  }
  header.bytesRecorded = 0;
  header.flags.store((flags & ~kHeaderDone) | kHeaderInQueue, std::memory_order_release);
  queued_.push_back(&header);
  return kMidiNoError;
}

void InputBufferQueue::Deliver(std::span<const std::uint8_t> piece) {
  std::lock_guard lock(mutex_);
  while (!piece.empty() && !queued_.empty()) {
    MidiHeader& header = *queued_.front();
    const std::size_t room = header.bufferLength - header.bytesRecorded;
    const std::size_t n = std::min(room, piece.size());
    std::memcpy(header.data.get() + header.bytesRecorded, piece.data(), n);
    header.bytesRecorded += static_cast<std::uint32_t>(n);
    piece = piece.subspan(n);
    // A piece ends a buffer even when it leaves room, so every message boundary the reader
    // sees is a buffer boundary too.
    queued_.pop_front();
    Return(header);
  }
}

void InputBufferQueue::ReturnAll() {
  std::lock_guard lock(mutex_);
  ReturnAllLocked();
}

void InputBufferQueue::Detach() {
  std::lock_guard lock(mutex_);
  ReturnAllLocked();
  receiver_ = nullptr;
}

void InputBufferQueue::ReturnAllLocked() {
  while (!queued_.empty()) {
    MidiHeader& header = *queued_.front();
    queued_.pop_front();
    Return(header);
  }
}

void InputBufferQueue::Return(MidiHeader& header) {
  MarkHeaderDone(header);
  if (receiver_ != nullptr) {
    receiver_->OnLongData(header);
  }
}

}  // namespace vantrel::portlink

#include "portlink/InputBufferQueue.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
  if (bufferAdded_) {
    bufferAdded_();
  }
  return kMidiNoError;
}

void InputBufferQueue::SetBufferAddedHook(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  bufferAdded_ = std::move(hook);
}

std::size_t InputBufferQueue::Deliver(std::span<const std::uint8_t> piece) {
  std::lock_guard lock(mutex_);
  const std::size_t size = piece.size();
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
  return size - piece.size();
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

void InputBufferQueue::ReportGone() {
  std::lock_guard lock(mutex_);
  if (receiver_ != nullptr) {
    receiver_->OnDeviceGone();
  }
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

void HeldInputSink::OnSysExChunk(std::span<const std::uint8_t> chunk, bool /*ends*/) {
  // Neither can happen while the reader keeps to its side (one byte at a time, only when
  // nothing is held); should it, the piece is lost rather than written out of bounds.
  if (count_ == pieces_.size() || chunk.size() > pieces_[count_].bytes.size()) {
    return;
  }
  Piece& piece = pieces_[count_++];
  std::copy(chunk.begin(), chunk.end(), piece.bytes.begin());
  piece.begin = 0;
  piece.end = chunk.size();
}

bool HeldInputSink::DeliverTo(InputBufferQueue& buffers) {
  while (count_ != 0) {
    Piece& first = pieces_[0];
    first.begin += buffers.Deliver(std::span(first.bytes.data() + first.begin,
                                             first.end - first.begin));
    if (first.begin != first.end) {
      return false;
    }
    std::rotate(pieces_.begin(), pieces_.begin() + 1, pieces_.end());
    --count_;
  }
  return true;
}

}  // namespace vantrel::portlink

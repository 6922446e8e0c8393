#include "portlink/MidiOutPort.h"

#include <cstring>
#include <new>

namespace vantrel::portlink {
namespace {

constexpr std::uint32_t kSlotBusy = 1;

bool IsBusy(const MidiHeader& slot) {
  // Acquire pairs with the completion's release: a free slot's buffer is no longer read.
  return slot.user.load(std::memory_order_acquire) != 0;
}

}  // namespace

// Going away: no one is left to hear that the device's close failed.
CMidiOutPort::~CMidiOutPort() { (void)Close(); }

bool CMidiOutPort::Open(std::int32_t deviceId) {
  BeginOperation();
  if (device_ != nullptr) {
    return true;
  }
  TakeDeviceArgument(deviceId);
  if (!Record(Devices().OpenOutput(GetDeviceID(), *this, device_))) {
    device_.reset();
    return false;
  }
  return true;
}

bool CMidiOutPort::Close() {
  BeginOperation();
  if (device_ == nullptr) {
    return true;
  }
  for (MidiHeader& slot : slots_) {
    Record(device_->Unprepare(slot));
  }
  Record(device_->Close());
  device_.reset();
  // A slot still busy at the unprepare is given back by the close; only now may the buffers go.
  for (MidiHeader& slot : slots_) {
    slot.Clear();
  }
  return Succeeded();
}

bool CMidiOutPort::Send(std::span<const std::uint8_t> bytes, bool shortAllowed) {
  BeginOperation();
  if (bytes.data() == nullptr || bytes.empty()) {
    return false;
  }
  if (device_ == nullptr && !Open(-1)) {
    return false;
  }
  if (shortAllowed && bytes.size() <= 3 && bytes[0] < 0xF0) {
    std::uint32_t packed = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      packed |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    }
    return Record(device_->ShortMessage(packed));
  }
  MidiHeader* slot = TakeSlot(bytes);
  if (slot == nullptr) {
    return false;
  }
  if (Record(device_->Prepare(*slot))) {
    // Marked busy before it is queued: the completion may come before LongMessage returns.
    slot->user.store(kSlotBusy, std::memory_order_relaxed);
    if (!Record(device_->LongMessage(*slot))) {
      slot->user.store(0, std::memory_order_relaxed);
    }
  }
  return Succeeded();
}

MidiHeader* CMidiOutPort::TakeSlot(std::span<const std::uint8_t> bytes) {
  for (MidiHeader& slot : slots_) {
    if (IsBusy(slot)) {
      continue;
    }
    // The slot's last message is released only now, when the slot is needed again.
    if (!Record(device_->Unprepare(slot))) {
      return nullptr;
    }
    slot.Clear();
    if (bytes.size() > UINT32_MAX) {
      return nullptr;
    }
    slot.data.reset(new (std::nothrow) std::uint8_t[bytes.size()]);
    if (slot.data == nullptr) {
      return nullptr;
    }
    slot.bufferLength = static_cast<std::uint32_t>(bytes.size());
    std::memcpy(slot.data.get(), bytes.data(), bytes.size());
    return &slot;
  }
  return nullptr;
}

void CMidiOutPort::OnDone(MidiHeader& header) {
  {
    std::lock_guard lock(slotFreedMutex_);
    header.user.store(0, std::memory_order_release);
  }
  slotFreed_.notify_all();
}

bool CMidiOutPort::AnySlotFree() const {
  for (const MidiHeader& slot : slots_) {
    if (!IsBusy(slot)) {
      return true;
    }
  }
  return false;
}

bool CMidiOutPort::WaitForFreeSlot(std::chrono::milliseconds timeout) {
  std::unique_lock lock(slotFreedMutex_);
  return slotFreed_.wait_for(lock, timeout, [this] { return AnySlotFree(); });
}

}  // namespace vantrel::portlink

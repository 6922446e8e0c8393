#include "portlink/MidiInPort.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vantrel::portlink {

CMidiInPort::~CMidiInPort() {
  (void)Close();  // going away: no one is left to hear that the device's close failed
  StopInputThread();
}

void CMidiInPort::StartInputThread() {
  if (!inputThreadEnabled_) {
    return;
  }
  if (inputThread_.joinable() && std::this_thread::get_id() == inputThread_.get_id()) {
    // A callback that closed the port and opened it again: the thread goes on.
    std::lock_guard lock(returnedMutex_);
    stopping_ = false;
    return;
  }
  // A thread that ended itself after its callback closed the port.
  StopInputThread();
  {
    std::lock_guard lock(returnedMutex_);
    stopping_ = false;
  }
  inputThread_ = std::thread([this] { RunInputThread(); });
}

void CMidiInPort::StopInputThread() {
  if (!inputThread_.joinable()) {
    return;
  }
  {
    std::lock_guard lock(returnedMutex_);
    stopping_ = true;
  }
  returnedChanged_.notify_all();
  // On the thread itself (its callback closed the port) it ends once the callback returns and
  // is joined by the next open or close.
  if (std::this_thread::get_id() != inputThread_.get_id()) {
    inputThread_.join();
  }
}

std::size_t CMidiInPort::DeliverReturnedBuffers() {
  std::size_t handled = 0;
  for (;;) {
    MidiHeader* header = nullptr;
    std::uint64_t opening = 0;
    {
      std::lock_guard lock(returnedMutex_);
      if (returned_.empty()) {
        return handled;
      }
      header = returned_.front();
      returned_.pop_front();
      opening = closings_;
    }
    HandleReturnedBuffer(header, opening);
    ++handled;
  }
}

void CMidiInPort::OnLongData(MidiHeader& header) {
  {
    std::lock_guard lock(returnedMutex_);
    returned_.push_back(&header);
  }
  returnedChanged_.notify_all();
}

void CMidiInPort::OnDeviceGone() {
  {
    std::lock_guard lock(returnedMutex_);
    returned_.push_back(nullptr);
  }
  returnedChanged_.notify_all();
}

void CMidiInPort::RunInputThread() {
  for (;;) {
    MidiHeader* header = nullptr;
    std::uint64_t opening = 0;
    {
      std::unique_lock lock(returnedMutex_);
      returnedChanged_.wait(lock, [this] { return stopping_ || !returned_.empty(); });
      if (stopping_) {
        return;
      }
      header = returned_.front();
      returned_.pop_front();
      opening = closings_;
      handling_ = true;
    }
    HandleReturnedBuffer(header, opening);
    {
      std::lock_guard lock(returnedMutex_);
      handling_ = false;
    }
    returnedChanged_.notify_all();
  }
}

void CMidiInPort::WaitUntilReturnedBuffersHandled() {
  if (!inputThread_.joinable() || std::this_thread::get_id() == inputThread_.get_id()) {
    return;
  }
  std::unique_lock lock(returnedMutex_);
  returnedChanged_.wait(lock, [this] { return stopping_ || (returned_.empty() && !handling_); });
}

void CMidiInPort::HandleReturnedBuffer(MidiHeader* returned, std::uint64_t opening) {
  std::lock_guard lock(deliveryMutex_);
  if (returned == nullptr) {
    // The program learns that the device is gone without waiting for a reply that cannot come.
    if (opening == closings_ && callback_ != nullptr) {
      const std::array<std::uint8_t, kBufferBytes> none{};
      callback_(none.data(), 0);
    }
    return;
  }
  MidiHeader& header = *returned;
  // A header taken before a Close belongs to the opening that ended, even when a new opening
  // has queued it (and the device filled it) since: its notification is stale. So is one
  // released by Close, which comes back cleared.
  if (opening != closings_ || !(header.flags.load(std::memory_order_acquire) & kHeaderDone)) {
    return;
  }
  const std::uint32_t count = std::min(header.bytesRecorded, header.bufferLength);
  if (count != 0 && header.data != nullptr && callback_ != nullptr) {
    // The callback gets a copy so that it cannot hold on to a buffer the device refills.
    std::array<std::uint8_t, kBufferBytes> chunk;
    const std::uint32_t n = std::min<std::uint32_t>(count, kBufferBytes);
    std::memcpy(chunk.data(), header.data.get(), n);
    callback_(chunk.data(), n);
    // A callback that closed the port, and perhaps opened it again, has given the header up.
    if (opening != closings_) {
      return;
    }
  }
  header.bytesRecorded = 0;
  header.flags.store(0, std::memory_order_relaxed);
  if (device_ != nullptr && device_->Prepare(header) == kMidiNoError) {
    // A buffer that cannot be queued again drops out of use until the next open.
    device_->AddBuffer(header);
  }
}

bool CMidiInPort::Open(MidiInCallback callback, std::int32_t deviceId) {
  std::unique_lock lock(deliveryMutex_);
  BeginOperation();
  if (device_ != nullptr) {
    return true;
  }
  TakeDeviceArgument(deviceId);
  callback_ = callback;
  // Before the device: it may hand a buffer back as soon as it has one.
  StartInputThread();
  if (!Record(Devices().OpenInput(GetDeviceID(), *this, device_))) {
    device_.reset();
    lock.unlock();
    StopInputThread();
    return false;
  }
  if (!QueueBuffers()) {
    // Leaving the device open without buffers would make the next open report success
    // although nothing could ever arrive; the failure's code is what the caller sees.
    const MidiResult failure = GetLastResult();
    CloseDevice();
    BeginOperation();
    Record(failure);
    lock.unlock();
    StopInputThread();
    return false;
  }
  return true;
}

bool CMidiInPort::QueueBuffers() {
  for (MidiHeader& header : headers_) {
    header.Clear();
  }
  for (MidiHeader& header : headers_) {
    header.data.reset(new (std::nothrow) std::uint8_t[kBufferBytes]());
    if (header.data == nullptr) {
      return false;
    }
    header.bufferLength = kBufferBytes;
    if (Record(device_->Prepare(header))) {
      Record(device_->AddBuffer(header));
    }
    if (!Succeeded()) {
      return false;
    }
  }
  return true;
}

bool CMidiInPort::Close() {
  {
    std::lock_guard lock(deliveryMutex_);
    BeginOperation();
    if (device_ == nullptr) {
      return true;
    }
    CloseDevice();
  }
  // Outside the lock: the thread may be waiting for it to hand over a stale buffer.
  StopInputThread();
  return Succeeded();
}

// Stops, resets, releases the buffers and closes, retrying the close once after another
// reset. The port is closed afterwards whatever the device said.
void CMidiInPort::CloseDevice() {
  Record(device_->Stop());
  Record(device_->Reset());
  ReleaseBuffers();
  if (!Record(device_->Close())) {
    Record(device_->Reset());
    Record(device_->Close());
  }
  device_.reset();
  // Only now does no device hold a buffer, so only now may they be freed.
  for (MidiHeader& header : headers_) {
    header.Clear();
  }
  std::lock_guard lock(returnedMutex_);
  returned_.clear();
  ++closings_;
}

void CMidiInPort::ReleaseBuffers() {
  for (MidiHeader& header : headers_) {
    Record(device_->Unprepare(header));
  }
}

bool CMidiInPort::Start() {
  std::lock_guard lock(deliveryMutex_);
  BeginOperation();
  if (device_ == nullptr) {
    return true;
  }
  return Record(device_->Start());
}

bool CMidiInPort::Stop() {
  {
    std::lock_guard lock(deliveryMutex_);
    BeginOperation();
    if (device_ == nullptr) {
      return true;
    }
    // The reset hands every queued buffer back; the input thread queues each again, so the
    // port is ready for the next start.
    if (!Record(device_->Stop()) || !Record(device_->Reset())) {
      return false;
    }
  }
  // A start right after this must find the buffers queued again, or the first bytes after it
  // would find none.
  WaitUntilReturnedBuffersHandled();
  return true;
}

}  // namespace vantrel::portlink

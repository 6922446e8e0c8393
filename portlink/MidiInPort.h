#pragma once
// The input port: sixteen 256-byte buffers queued on the open device, and the library's one
// input thread, which hands each buffer the device returns to the program's callback and queues
// it again.
//
// Threads: Open, Close, Start and Stop come from the program's calling thread; OnLongData from
// the device's reader thread (it only queues the header for the input thread); the callback
// runs on the input thread. `deliveryMutex_` is held by the caller for a whole operation and by
// the input thread for the handling of one buffer, so no chunk is delivered once Close has
// returned, and the headers change only while the input thread is not looking at them.

#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "portlink/MidiPort.h"
#include "portlink/Portlink.h"

namespace vantrel::portlink {

class CMidiInPort : public CMidiPort, private InputNotifications {
 public:
  static constexpr std::size_t kBufferCount = 16;
  static constexpr std::uint32_t kBufferBytes = 256;

  explicit CMidiInPort(MidiDeviceLayer& devices) : CMidiPort(kPortKindInput, devices) {}
  ~CMidiInPort() override;

  // With the input thread enabled, it runs while the port is open: it starts with Open and
  // ends with Close, so it never outlives the program's last call (a library's unload may not
  // wait for a thread). Without it, DeliverReturnedBuffers hands over what the device returned.
  void EnableInputThread() { inputThreadEnabled_ = true; }
  std::size_t DeliverReturnedBuffers();

  [[nodiscard]] bool Open(MidiInCallback callback, std::int32_t deviceId);
  [[nodiscard]] bool Close();
  [[nodiscard]] bool Start();
  [[nodiscard]] bool Stop();
  bool IsOpen() const { return device_ != nullptr; }

 private:
  void OnLongData(MidiHeader& header) override;
  void StartInputThread();
  void StopInputThread();
  // Queued like a returned buffer (as null), so that it reaches the callback after the chunks
  // that came before it: a call with a count of 0.
  void OnDeviceGone() override;
  void RunInputThread();
  // |header| null is the notice that the device is gone.
  void HandleReturnedBuffer(MidiHeader* header, std::uint64_t opening);
  bool QueueBuffers();
  void ReleaseBuffers();
  void CloseDevice();
  void WaitUntilReturnedBuffersHandled();

  // Recursive so that a callback which closes the port on the input thread does not lock
  // itself out; the handler then finds the device gone.
  std::recursive_mutex deliveryMutex_;
  MidiInCallback callback_ = nullptr;
  std::unique_ptr<MidiInputDevice> device_;
  std::array<MidiHeader, kBufferCount> headers_;

  // Buffers returned by the device and not yet handled, in the order they came back; null
  // where the device said it is gone.
  std::mutex returnedMutex_;
  std::condition_variable returnedChanged_;
  std::deque<MidiHeader*> returned_;
  bool handling_ = false;  // the input thread is inside HandleReturnedBuffer
  // Counts the closes; changed with both mutexes held, so either one is enough to read it. A
  // returned header remembers the count at which it was taken off the list.
  std::uint64_t closings_ = 0;
  bool stopping_ = false;
  bool inputThreadEnabled_ = false;
  std::thread inputThread_;
};

}  // namespace vantrel::portlink

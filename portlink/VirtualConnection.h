#pragma once
// One connection to a virtual MIDI device: its Unix socket, the lock file that keeps other
// programs off the device, and one I/O thread that reads the device's bytes into the input
// port's buffers and writes queued output. The input and output device of one process that use
// the same device share the connection; it ends when both have let go of it.
//
// Threads: Attach/Detach, Start/Stop and the Queue calls come from the ports' threads; the I/O
// thread reads, parses, fills input buffers and sends completions. `mutex_` guards everything
// below it, and the I/O thread holds it while it touches a buffer, so once a Detach or
// AbandonOutput has returned no buffer of that port is touched again.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "portlink/InputBufferQueue.h"
#include "portlink/MidiDeviceLayer.h"
#include "portlink/MidiStreamParser.h"
#include "portlink/OutputMessage.h"

namespace vantrel::portlink {

class VirtualConnection {
 public:
  // Locks |socketPath|.lock and connects to |socketPath|.
  static MidiResult Open(const std::string& socketPath,
                         std::shared_ptr<VirtualConnection>& connection);
  ~VirtualConnection();
  VirtualConnection(const VirtualConnection&) = delete;
  VirtualConnection& operator=(const VirtualConnection&) = delete;

  MidiResult AttachInput(InputBufferQueue& buffers);
  void DetachInput();
  void SetInputStarted(bool started);

  MidiResult AttachOutput(OutputNotifications& receiver);
  // Waits until the queued output is written, the connection is lost or |timeout| passes;
  // abandons what is left and sends no completion afterwards.
  void DetachOutput(std::chrono::milliseconds timeout);
  MidiResult QueueShort(std::span<const std::uint8_t> bytes);
  MidiResult QueueLong(MidiHeader& header);
  // Drops every message not yet written; each long one gets its completion.
  void AbandonOutput();

 private:
  VirtualConnection(int socket, int lock, int wake);

  void Run();
  void Wake();
  void ReadLocked();
  void WriteLocked();
  MidiResult Queue(const OutputMessage& message);
  void LoseLocked();

  const int socket_;
  const int lock_;
  const int wake_;  // eventfd: wakes the I/O thread for new output and for the end

  std::mutex mutex_;
  bool stopping_ = false;
  bool connected_ = true;
  InputBufferQueue* input_ = nullptr;
  bool inputStarted_ = false;
  MidiStreamParser parser_;
  OutputNotifications* output_ = nullptr;
  std::deque<OutputMessage> pending_;
  std::condition_variable outputDrained_;  // pending_ emptied or the connection lost

  std::thread thread_;
};

}  // namespace vantrel::portlink

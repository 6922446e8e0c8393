#pragma once
// One connection to a virtual MIDI device: its Unix socket, the lock file that keeps other
// programs off the device, and one I/O thread that reads the device's bytes into the input
// port's buffers and writes queued output. The input and output device of one process that use
// the same device share the connection; it ends when both have let go of it.
//
// Unlike a cable, a socket lets the receiver hold the sender back. Bytes read while the input
// port has no free buffer stay here, and the socket is not read again until the port has taken
// them, so a program that falls behind slows the device down instead of losing its messages.
// Only a stopped input port drops what comes, as a cable nobody listens to.
//
// Threads: Attach/Detach, Start/Stop and the Queue calls come from the ports' threads; adding
// an input buffer (the port's input thread) wakes the I/O thread; the I/O thread reads, parses,
// fills input buffers and sends completions. `mutex_` guards everything below it, and the I/O
// thread holds it while it touches a buffer, so once a Detach or AbandonOutput has returned no
// buffer of that port is touched again.

#include <array>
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
  [[nodiscard]] static MidiResult Open(const std::string& socketPath,
                                       std::shared_ptr<VirtualConnection>& connection);
  ~VirtualConnection();
  VirtualConnection(const VirtualConnection&) = delete;
  VirtualConnection& operator=(const VirtualConnection&) = delete;

  [[nodiscard]] MidiResult AttachInput(InputBufferQueue& buffers);
  void DetachInput();
  void SetInputStarted(bool started);

  [[nodiscard]] MidiResult AttachOutput(OutputNotifications& receiver);
  // Waits until the queued output is written, the connection is lost or |timeout| passes;
  // abandons what is left and sends no completion afterwards.
  void DetachOutput(std::chrono::milliseconds timeout);
  [[nodiscard]] MidiResult QueueShort(std::span<const std::uint8_t> bytes);
  [[nodiscard]] MidiResult QueueLong(MidiHeader& header);
  // Drops every message not yet written; each long one gets its completion.
  void AbandonOutput();

 private:
  VirtualConnection(int socket, int lock, int wake);

  void Run();
  void Wake();
  void ReadLocked();
  bool InputWaitingLocked() const;
  void FeedInputLocked();
  void DropInputLocked();
  void WriteLocked();
  [[nodiscard]] MidiResult Queue(const OutputMessage& message);
  void LoseLocked();
  // Once the connection is lost and every byte read before has reached the port's buffers,
  // tells the port, once, that the device is gone.
  void ReportLossLocked();

  const int socket_;
  const int lock_;
  const int wake_;  // eventfd: wakes the I/O thread for new output, a free input buffer, the end

  std::mutex mutex_;
  bool stopping_ = false;
  bool connected_ = true;
  bool lossReported_ = false;
  InputBufferQueue* input_ = nullptr;
  bool inputStarted_ = false;
  MidiStreamParser parser_;
  // Read from the socket but not yet parsed, [unreadBegin_, unreadEnd_), and pieces parsed but
  // not yet taken by a buffer.
  std::array<std::uint8_t, 4096> unread_{};
  std::size_t unreadBegin_ = 0;
  std::size_t unreadEnd_ = 0;
  HeldInputSink held_;
  OutputNotifications* output_ = nullptr;
  std::deque<OutputMessage> pending_;
  std::condition_variable outputDrained_;  // pending_ emptied or the connection lost

  std::thread thread_;
};

}  // namespace vantrel::portlink

// The ALSA layer's input side: the reader that takes a client's events on a thread of its own,
// and the input device that cuts the device's SysEx data into the port's buffers.

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "portlink/AlsaDeviceParts.h"
#include "portlink/InputBufferQueue.h"
#include "portlink/MidiStreamParser.h"

namespace vantrel::portlink::alsa {
namespace {

// Reads what the sequencer sends one of our clients, on a thread of its own, until Stop: the
// device's data and the kernel's notices, and the news that the kernel dropped input.
class SequencerReader {
 public:
  // Called on the reader's thread.
  class Handler {
   public:
    virtual ~Handler() = default;
    // False ends the reading: the device is gone.
    virtual bool OnEvent(const snd_seq_event_t& event) = 0;
    // The kernel's input pool overflowed and was emptied.
    virtual void OnInputDropped() = 0;
    // The client can no longer be read.
    virtual void OnReadFailed() = 0;
  };

  ~SequencerReader() { Stop(); }

  MidiResult Start(AlsaSequencer& sequencer, AlsaSequencerClient& client, Handler& handler) {
    // Without its wake-up descriptor the reader could never be told to end.
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
      return kMidiNoMemory;
    }
    try {
      thread_ = sequencer.StartThread([this, &client, &handler] { Run(client, handler); });
    } catch (const std::system_error&) {
      ::close(wake_);
      wake_ = -1;
      return kMidiNoMemory;
    }
    return kMidiNoError;
  }

  void Stop() {
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof(one));
      thread_.join();
    }
    if (wake_ >= 0) {
      ::close(wake_);
      wake_ = -1;
    }
  }

 private:
  void Run(AlsaSequencerClient& client, Handler& handler) {
    std::vector<pollfd> fds{{wake_, POLLIN, 0}};
    if (client.PollDescriptors(fds, POLLIN) <= 0) {
      handler.OnReadFailed();
      return;
    }
    for (;;) {
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) {
          continue;
        }
        handler.OnReadFailed();
        return;
      }
      if (fds[0].revents != 0) {
        return;
      }
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) {
          handler.OnReadFailed();
          return;
        }
      }
      // The sound library reads several events at once: take all it holds before the next poll.
      for (;;) {
        snd_seq_event_t* event = nullptr;
        const int result = client.EventInput(&event);
        if (result == -EAGAIN || result == -EINTR) {
          break;
        }
        if (result == -ENOSPC) {
          handler.OnInputDropped();
          continue;
        }
        if (result < 0) {
          handler.OnReadFailed();
          return;
        }
        if (event != nullptr && !handler.OnEvent(*event)) {
          return;
        }
      }
    }
  }

  int wake_ = -1;
  std::thread thread_;
};

// Reads the sequencer's events on a thread of its own. Only SysEx events carry data for the
// port; their bytes go through the stream parser, which cuts them into 256-byte buffers
// whatever size the sequencer split them into. When the kernel dropped input, or the device is
// gone, the message in progress ends without its end byte. `mutex_` guards the flags and the
// parser; the buffers have their own lock.
class AlsaInputDevice : public QueuedInputDevice, private SequencerReader::Handler {
 public:
  AlsaInputDevice(std::unique_ptr<AlsaSequencerClient> client, const Link& link,
                  InputNotifications& receiver)
      : QueuedInputDevice(receiver), client_(std::move(client)), link_(link) {}
  ~AlsaInputDevice() override { Close(); }

  MidiResult StartReading(AlsaSequencer& sequencer) {
    return reader_.Start(sequencer, *client_, *this);
  }

  MidiResult Close() override {
    reader_.Stop();
    Buffers().Detach();
    return kMidiNoError;
  }

 private:
  MidiResult SetStarted(bool started) override {
    std::lock_guard lock(mutex_);
    if (started && gone_) {
      return kMidiNoDevice;
    }
    if (started && !started_) {
      parser_.Reset();
    }
    started_ = started;
    return kMidiNoError;
  }

  bool OnEvent(const snd_seq_event_t& event) override {
    std::lock_guard lock(mutex_);
    if (link_.TellsGone(event)) {
      EndLocked();
      return false;
    }
    // Only the device's own data counts: any client may address our port directly.
    if (event.type != SND_SEQ_EVENT_SYSEX || !snd_seq_ev_is_variable(&event) || !started_ ||
        event.data.ext.ptr == nullptr || !SameAddress(event.source, link_.device)) {
      return true;
    }
    InputBufferSink sink(Buffers());
    parser_.Feed(std::span(static_cast<const std::uint8_t*>(event.data.ext.ptr),
                           event.data.ext.len),
                 sink);
    return true;
  }

  void OnInputDropped() override {
    std::lock_guard lock(mutex_);
    InterruptLocked();
  }

  void OnReadFailed() override {
    std::lock_guard lock(mutex_);
    EndLocked();
  }

  void EndLocked() {
    gone_ = true;
    InterruptLocked();
    Buffers().ReportGone();
  }

  void InterruptLocked() {
    if (started_) {
      InputBufferSink sink(Buffers());
      parser_.Interrupt(sink);
    } else {
      parser_.Reset();
    }
  }

  std::unique_ptr<AlsaSequencerClient> client_;
  const Link link_;
  std::mutex mutex_;
  bool started_ = false;
  bool gone_ = false;
  MidiStreamParser parser_;
  SequencerReader reader_;
};

}  // namespace

MidiResult StartInputDevice(std::unique_ptr<AlsaSequencerClient> client, const Link& link,
                            InputNotifications& receiver, AlsaSequencer& sequencer,
                            std::unique_ptr<MidiInputDevice>& device) {
  auto opened = std::make_unique<AlsaInputDevice>(std::move(client), link, receiver);
  if (const MidiResult result = opened->StartReading(sequencer); result != kMidiNoError) {
    return result;
  }
  device = std::move(opened);
  return kMidiNoError;
}

}  // namespace vantrel::portlink::alsa

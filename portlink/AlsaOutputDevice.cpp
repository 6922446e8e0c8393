// The ALSA layer's output side: the output device, which encodes each message on the
// sender's thread and writes it on a writer thread of its own, paced to the cable; it completes
// a message once its last byte has had its time on the cable, and a write the kernel refuses
// fails every later send.

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "portlink/AlsaDeviceParts.h"
#include "portlink/MidiStreamParser.h"
#include "portlink/OutputMessage.h"

namespace vantrel::portlink::alsa {
namespace {

// A MIDI cable carries 31 250 bits a second, ten bits a byte. The device's driver keeps what we
// send in a buffer of 4096 bytes and drops what does not fit, while our write still succeeds;
// so the writer offers no more than the buffer can take by the time it comes, and a message
// counts as sent once its last byte has had its time on the cable.
constexpr std::chrono::microseconds kCableByteTime{320};
constexpr std::size_t kCableBufferBytes = 4096;
// How many events a send reads from the output client's input, at most.
constexpr int kMostNoticesPerSend = 256;
// How soon a write the kernel had no room for is tried again, at the least.
constexpr std::chrono::milliseconds kRetryPause{1};

MidiResult ResultOfWrite(int error) {
  switch (error) {
    case -ENODEV:
    case -ENOENT:
    case -ENXIO:
      return kMidiNoDevice;
    default:
      return kMidiError;
  }
}

// One message, encoded into sequencer events on the sender's thread: the events' variable bytes
// are copied, so the writer never reads the port's slot.
struct EncodedEvent {
  snd_seq_event_t event{};
  std::size_t dataOffset = 0;
  std::size_t cableBytes = 0;
};

struct QueuedMessage {
  OutputMessage message;  // its slot, or none for a short message
  std::vector<std::uint8_t> data;
  std::vector<EncodedEvent> events;
  std::size_t next = 0;
};

struct SentMessage {
  OutputMessage message;
  DeviceClock::TimePoint doneAt;
};

// Writes queued messages to the device on a thread of its own, so a send never waits. The
// writer paces itself to the cable, so the driver's buffer never overflows, and completes a
// long message once its last byte has had its time on the cable, so the sixteen slots hold the
// sender back to the cable's pace. A write the kernel refuses (the device is gone, among
// others) fails every later send with its result; the kernel's notice that the device is gone
// is read at each send. Messages the port cannot get out whole fail at once.
//
// Threads: the sends, Reset and Close come from the port's calling thread, which alone uses the
// encoder and reads the client's notices; the writer thread writes and completes. `mutex_`
// guards everything below it; the writer holds it while it writes (without waiting: the client
// does not block) and while it completes, never while it waits for time to pass.
class AlsaOutputDevice : public MidiOutputDevice {
 public:
  AlsaOutputDevice(std::unique_ptr<AlsaSequencerClient> client, const Link& link,
                   std::unique_ptr<AlsaMidiEncoder> encoder, DeviceClock& clock,
                   OutputNotifications& receiver)
      : client_(std::move(client)),
        link_(link),
        encoder_(std::move(encoder)),
        clock_(clock),
        receiver_(receiver) {}
  ~AlsaOutputDevice() override { Close(); }

  MidiResult StartWriting(AlsaSequencer& sequencer) {
    try {
      writer_ = sequencer.StartThread([this] { RunWriter(); });
    } catch (const std::system_error&) {
      return kMidiNoMemory;
    }
    return kMidiNoError;
  }

  MidiResult ShortMessage(std::uint32_t packed) override {
    const std::uint8_t status = static_cast<std::uint8_t>(packed);
    const std::size_t length = MidiMessageLength(status);
    if (length == 0) {
      return kMidiInvalidParameter;
    }
    std::array<std::uint8_t, 3> bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(packed >> (8 * i));
    }
    return Send(std::span(bytes.data(), length), nullptr);
  }

  MidiResult LongMessage(MidiHeader& header) override {
    if (!(header.flags.load(std::memory_order_relaxed) & kHeaderPrepared)) {
      return kMidiUnprepared;
    }
    return Send(std::span(header.data.get(), header.bufferLength), &header);
  }

  MidiResult Reset() override {
    std::lock_guard lock(mutex_);
    AbandonLocked();
    return kMidiNoError;
  }

  MidiResult Close() override {
    if (!writer_.joinable()) {
      return kMidiNoError;
    }
    {
      std::unique_lock lock(mutex_);
      const DeviceClock::TimePoint deadline = clock_.Now() + kOutputDrainTimeout;
      while ((!pending_.empty() || !sent_.empty()) && clock_.Now() < deadline) {
        clock_.WaitUntil(drained_, lock, deadline);
      }
      AbandonLocked();
      stopping_ = true;
    }
    wakeWriter_.notify_all();
    writer_.join();
    return kMidiNoError;
  }

 private:
  MidiResult Send(std::span<const std::uint8_t> bytes, MidiHeader* header) {
    ReadNotices();
    QueuedMessage queued;
    try {
      if (const MidiResult encoded = Encode(bytes, queued); encoded != kMidiNoError) {
        return encoded;
      }
    } catch (const std::bad_alloc&) {
      return kMidiNoMemory;
    }
    {
      std::lock_guard lock(mutex_);
      if (failure_ != kMidiNoError) {
        return failure_;
      }
      if (stopping_) {
        return kMidiInvalidHandle;
      }
      if (header != nullptr) {
        queued.message = OutputMessage::Long(*header);
        queued.message.MarkQueued();
      }
      pending_.push_back(std::move(queued));
    }
    wakeWriter_.notify_all();
    return kMidiNoError;
  }

  // The kernel tells our client when the device's port goes away. Only its notices are
  // expected here; a client that keeps sending to our port cannot hold the sender for long.
  void ReadNotices() {
    for (int i = 0; i < kMostNoticesPerSend; ++i) {
      snd_seq_event_t* event = nullptr;
      const int result = client_->EventInput(&event);
      if (result == -ENOSPC) {
        continue;  // notices were dropped; a write to a device that is gone fails anyway
      }
      if (result < 0) {
        return;
      }
      if (event != nullptr && link_.TellsGone(*event)) {
        std::lock_guard lock(mutex_);
        failure_ = kMidiNoDevice;
        wakeWriter_.notify_all();
      }
    }
  }

  // Encodes the whole message, or refuses it: a message that would go out in part (a SysEx
  // without its end, a channel message cut short, an encoder that fails) is lost data.
  MidiResult Encode(std::span<const std::uint8_t> bytes, QueuedMessage& queued) {
    encoder_->Reset();
    std::size_t held = 0;  // bytes the encoder has taken without making an event of them yet
    bool inSysEx = false;
    while (!bytes.empty()) {
      snd_seq_event_t event;
      snd_seq_ev_clear(&event);
      const long count = static_cast<long>(std::min<std::size_t>(bytes.size(), LONG_MAX));
      const long used = encoder_->Encode(bytes.data(), count, &event);
      if (used <= 0 || used > count) {
        return kMidiError;
      }
      // A real-time byte becomes an event of its own, even inside a SysEx message.
      const bool realTime = bytes[static_cast<std::size_t>(used) - 1] >= 0xF8;
      held += static_cast<std::size_t>(used);
      bytes = bytes.subspan(static_cast<std::size_t>(used));
      if (event.type == SND_SEQ_EVENT_NONE) {
        continue;
      }
      EncodedEvent encoded{event, queued.data.size(), realTime ? 1 : held};
      held = realTime ? held - 1 : 0;
      if (snd_seq_ev_is_variable(&event)) {
        const auto* data = static_cast<const std::uint8_t*>(event.data.ext.ptr);
        const std::size_t length = event.data.ext.len;
        if (data == nullptr && length != 0) {
          return kMidiError;
        }
        queued.data.insert(queued.data.end(), data, data + length);
        encoded.event.data.ext.ptr = nullptr;
        if (event.type == SND_SEQ_EVENT_SYSEX) {
          inSysEx = length == 0 || data[length - 1] != 0xF7;
        }
      }
      queued.events.push_back(encoded);
    }
    if (held != 0 || inSysEx || queued.events.empty()) {
      return kMidiInvalidParameter;
    }
    return kMidiNoError;
  }

  void RunWriter() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      const DeviceClock::TimePoint now = clock_.Now();
      while (!sent_.empty() && sent_.front().doneAt <= now) {
        sent_.front().message.Complete(&receiver_);
        sent_.pop_front();
      }
      if (failure_ != kMidiNoError) {
        AbandonLocked();
      }
      if (pending_.empty() && sent_.empty()) {
        drained_.notify_all();
      }
      DeviceClock::TimePoint wakeAt = DeviceClock::kNever;
      if (!pending_.empty()) {
        const EncodedEvent& next = pending_.front().events[pending_.front().next];
        const DeviceClock::TimePoint writableAt = std::max(retryAt_, WritableAt(next));
        if (writableAt <= now) {
          WriteLocked(now);
          continue;
        }
        wakeAt = writableAt;
      }
      if (!sent_.empty()) {
        wakeAt = std::min(wakeAt, sent_.front().doneAt);
      }
      clock_.WaitUntil(wakeWriter_, lock, wakeAt);
    }
  }

  // When the driver's buffer will have room for |event|.
  DeviceClock::TimePoint WritableAt(const EncodedEvent& event) const {
    const std::size_t bytes = std::min(event.cableBytes, kCableBufferBytes);
    return cableFreeAt_ - kCableByteTime * static_cast<long>(kCableBufferBytes - bytes);
  }

  void WriteLocked(DeviceClock::TimePoint now) {
    QueuedMessage& front = pending_.front();
    const EncodedEvent& next = front.events[front.next];
    snd_seq_event_t event = next.event;
    snd_seq_ev_set_source(&event, link_.ours.port);
    // Straight to the device rather than to our subscribers: once its port is gone the write
    // fails, where one to no subscriber at all would succeed.
    snd_seq_ev_set_dest(&event, link_.device.client, link_.device.port);
    snd_seq_ev_set_direct(&event);
    if (snd_seq_ev_is_variable(&event)) {
      event.data.ext.ptr = front.data.data() + next.dataOffset;
    }
    const int result = client_->EventOutputDirect(&event);
    if (result == -EAGAIN || result == -ENOMEM) {
      // The kernel has no room for the event now: its receiver has not taken what came before.
      retryAt_ = now + std::max<std::chrono::nanoseconds>(
                           kRetryPause, kCableByteTime * static_cast<long>(next.cableBytes));
      return;
    }
    if (result < 0) {
      failure_ = ResultOfWrite(result);
      return;
    }
    cableFreeAt_ = std::max(cableFreeAt_, now) +
                   kCableByteTime * static_cast<long>(std::max<std::size_t>(next.cableBytes, 1));
    if (++front.next == front.events.size()) {
      if (front.message.header != nullptr) {
        sent_.push_back({front.message, cableFreeAt_});
      }
      pending_.pop_front();
    }
  }

  // Gives every message back: those not yet written, and those still on their way.
  void AbandonLocked() {
    for (const SentMessage& sent : sent_) {
      sent.message.Complete(&receiver_);
    }
    sent_.clear();
    for (const QueuedMessage& queued : pending_) {
      queued.message.Complete(&receiver_);
    }
    pending_.clear();
    drained_.notify_all();
  }

  const std::unique_ptr<AlsaSequencerClient> client_;
  const Link link_;
  const std::unique_ptr<AlsaMidiEncoder> encoder_;
  DeviceClock& clock_;
  OutputNotifications& receiver_;
  std::mutex mutex_;
  std::condition_variable wakeWriter_;
  std::condition_variable drained_;
  bool stopping_ = false;
  MidiResult failure_ = kMidiNoError;
  std::deque<QueuedMessage> pending_;
  std::deque<SentMessage> sent_;
  // When the driver's buffer will have sent all we wrote, and when a refused write is retried.
  DeviceClock::TimePoint cableFreeAt_{};
  DeviceClock::TimePoint retryAt_{};
  std::thread writer_;
};

}  // namespace

MidiResult StartOutputDevice(std::unique_ptr<AlsaSequencerClient> client, const Link& link,
                             std::unique_ptr<AlsaMidiEncoder> encoder, DeviceClock& clock,
                             OutputNotifications& receiver, AlsaSequencer& sequencer,
                             std::unique_ptr<MidiOutputDevice>& device) {
  auto opened = std::make_unique<AlsaOutputDevice>(std::move(client), link, std::move(encoder),
                                                   clock, receiver);
  if (const MidiResult result = opened->StartWriting(sequencer); result != kMidiNoError) {
    return result;
  }
  device = std::move(opened);
  return kMidiNoError;
}

}  // namespace vantrel::portlink::alsa

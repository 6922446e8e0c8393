#pragma once
// What the ALSA backend asks of the system, as an interface: the sound library's sequencer calls
// (snd_seq_*) on a client of our own, its MIDI event encoder, and the threads that run beside a
// client. The library uses the real sound library (SystemAlsaSequencer); the backend's tests put
// a small model of the kernel's sequencer in its place. Results are those of the sound library:
// 0 or more on success, a negated errno on failure.
//
// Threads: a client is used by one thread at a time for each direction: its reader takes its
// input, one other thread writes to it. Opening and closing clients may happen on any thread.

#include <alsa/asoundlib.h>
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vantrel::portlink {

// One sequencer client (snd_seq_t); destroying it closes the client.
class AlsaSequencerClient {
 public:
  virtual ~AlsaSequencerClient() = default;
  virtual int ClientId() = 0;
  // Enumeration: start with client (or port) -1 in |info|; each call moves to the next one.
  [[nodiscard]] virtual int QueryNextClient(snd_seq_client_info_t* info) = 0;
  [[nodiscard]] virtual int QueryNextPort(snd_seq_port_info_t* info) = 0;
  [[nodiscard]] virtual int CreateSimplePort(const char* name, unsigned capabilities,
                                             unsigned type) = 0;
  [[nodiscard]] virtual int ConnectFrom(int port, int senderClient, int senderPort) = 0;
  [[nodiscard]] virtual int ConnectTo(int port, int destClient, int destPort) = 0;
  // How many events the kernel keeps for us before it drops input, and how many bytes the
  // sound library reads at once.
  [[nodiscard]] virtual int SetClientPoolInput(std::size_t events) = 0;
  [[nodiscard]] virtual int SetInputBufferSize(std::size_t bytes) = 0;
  // Appends the descriptors to poll for |events|.
  [[nodiscard]] virtual int PollDescriptors(std::vector<pollfd>& fds, short events) = 0;
  [[nodiscard]] virtual int EventOutputDirect(snd_seq_event_t* event) = 0;
  // The next event, valid until the next call; -EAGAIN when none is waiting, -ENOSPC once after
  // the kernel dropped input.
  [[nodiscard]] virtual int EventInput(snd_seq_event_t** event) = 0;
};

// Turns a MIDI byte stream into sequencer events (snd_midi_event_t). A SysEx event's data
// points into the encoder and is valid until the next call.
class AlsaMidiEncoder {
 public:
  virtual ~AlsaMidiEncoder() = default;
  virtual void Reset() = 0;
  // Bytes consumed; |event| holds an event when its type is not SND_SEQ_EVENT_NONE.
  virtual long Encode(const std::uint8_t* bytes, long count, snd_seq_event_t* event) = 0;
};

class AlsaSequencer {
 public:
  virtual ~AlsaSequencer() = default;
  // A client named |name|; -ENOENT without a sequencer.
  [[nodiscard]] virtual int Open(int streams, int mode, const char* name,
                                 std::unique_ptr<AlsaSequencerClient>& client) = 0;
  [[nodiscard]] virtual int NewEncoder(std::size_t bufferBytes,
                                       std::unique_ptr<AlsaMidiEncoder>& encoder) = 0;
  // Runs |body| on a new thread; throws std::system_error, as std::thread does, when no thread
  // can be started.
  virtual std::thread StartThread(std::function<void()> body) = 0;
};

// The real sound library.
class SystemAlsaSequencer final : public AlsaSequencer {
 public:
  [[nodiscard]] int Open(int streams, int mode, const char* name,
                         std::unique_ptr<AlsaSequencerClient>& client) override;
  [[nodiscard]] int NewEncoder(std::size_t bufferBytes,
                               std::unique_ptr<AlsaMidiEncoder>& encoder) override;
  std::thread StartThread(std::function<void()> body) override;
};

}  // namespace vantrel::portlink

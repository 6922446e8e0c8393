/*
 * Puts the real ALSA sequencer library behind the AlsaSequencerClient and AlsaMidiEncoder
 * interfaces. SystemClient owns one snd_seq_t handle and passes each call straight to the matching
 * snd_seq_* function, so its results are the library's own; SystemEncoder does the same for one
 * snd_midi_event_t. SystemAlsaSequencer makes these objects: Open checks for the device file,
 * opens and names a client and hands it back through the out parameter, NewEncoder does the same
 * for an encoder, and StartThread starts a plain thread.
 */
#include "portlink/AlsaSequencer.h"

#include <unistd.h>

#include <cerrno>

namespace vantrel::portlink {
namespace {

constexpr char kSequencerDevice[] = "/dev/snd/seq";

class SystemClient final : public AlsaSequencerClient {
 public:
  explicit SystemClient(snd_seq_t* sequencer) : sequencer_(sequencer) {}
  ~SystemClient() override { snd_seq_close(sequencer_); }
  // Copying is deleted because two copies would each close the same handle when destroyed.
  SystemClient(const SystemClient&) = delete;
  SystemClient& operator=(const SystemClient&) = delete;

  int ClientId() override { return snd_seq_client_id(sequencer_); }
  int QueryNextClient(snd_seq_client_info_t* info) override {
    return snd_seq_query_next_client(sequencer_, info);
  }
  int QueryNextPort(snd_seq_port_info_t* info) override {
    return snd_seq_query_next_port(sequencer_, info);
  }
  int CreateSimplePort(const char* name, unsigned capabilities, unsigned type) override {
    return snd_seq_create_simple_port(sequencer_, name, capabilities, type);
  }
  int ConnectFrom(int port, int senderClient, int senderPort) override {
    return snd_seq_connect_from(sequencer_, port, senderClient, senderPort);
  }
  int ConnectTo(int port, int destClient, int destPort) override {
    return snd_seq_connect_to(sequencer_, port, destClient, destPort);
  }
  int SetClientPoolInput(std::size_t events) override {
    return snd_seq_set_client_pool_input(sequencer_, events);
  }
  int SetInputBufferSize(std::size_t bytes) override {
    return snd_seq_set_input_buffer_size(sequencer_, bytes);
  }
  int PollDescriptors(std::vector<pollfd>& fds, short events) override {
    const int count = snd_seq_poll_descriptors_count(sequencer_, events);
    if (count <= 0) {
      return count;
    }
    // Descriptors are appended after whatever |fds| already holds: with 2 entries and a count of 1
    // it grows to 3 and the library fills index 2, so one vector can gather several clients'
    // descriptors. A count of 0 or an error is returned before any resize, leaving |fds| as it
    // was.
    const std::size_t first = fds.size();
    fds.resize(first + static_cast<std::size_t>(count));
    return snd_seq_poll_descriptors(sequencer_, fds.data() + first, static_cast<unsigned>(count),
                                    events);
  }
  int EventOutputDirect(snd_seq_event_t* event) override {
    return snd_seq_event_output_direct(sequencer_, event);
  }
  int EventInput(snd_seq_event_t** event) override {
    return snd_seq_event_input(sequencer_, event);
  }

 private:
  snd_seq_t* sequencer_;
};

class SystemEncoder final : public AlsaMidiEncoder {
 public:
  explicit SystemEncoder(snd_midi_event_t* encoder) : encoder_(encoder) {}
  ~SystemEncoder() override { snd_midi_event_free(encoder_); }
  SystemEncoder(const SystemEncoder&) = delete;
  SystemEncoder& operator=(const SystemEncoder&) = delete;

  void Reset() override { snd_midi_event_reset_encode(encoder_); }
  long Encode(const std::uint8_t* bytes, long count, snd_seq_event_t* event) override {
    return snd_midi_event_encode(encoder_, bytes, count, event);
  }

 private:
  snd_midi_event_t* encoder_;
};

}  // namespace

int SystemAlsaSequencer::Open(int streams, int mode, const char* name,
                              std::unique_ptr<AlsaSequencerClient>& client) {
  // Looking for the device file first keeps the sound library from reporting a missing
  // sequencer on every listing.
  if (::access(kSequencerDevice, F_OK) != 0) {
    return -ENOENT;
  }
  snd_seq_t* sequencer = nullptr;
  const int result = snd_seq_open(&sequencer, "default", streams, mode);
  if (result < 0) {
    return result;
  }
  snd_seq_set_client_name(sequencer, name);
  // |client| is only written on success; every failure path above returns first and leaves it as
  // the caller had it.
  client = std::make_unique<SystemClient>(sequencer);
  return 0;
}

int SystemAlsaSequencer::NewEncoder(std::size_t bufferBytes,
                                    std::unique_ptr<AlsaMidiEncoder>& encoder) {
  snd_midi_event_t* raw = nullptr;
  const int result = snd_midi_event_new(bufferBytes, &raw);
  // A null handle with a non-negative result is answered as -ENOMEM, so a caller never receives an
  // encoder around null.
  if (result < 0 || raw == nullptr) {
    return result < 0 ? result : -ENOMEM;
  }
  encoder = std::make_unique<SystemEncoder>(raw);
  return 0;
}

std::thread SystemAlsaSequencer::StartThread(std::function<void()> body) {
  return std::thread(std::move(body));
}

}  // namespace vantrel::portlink

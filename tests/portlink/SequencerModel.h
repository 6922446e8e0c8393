#pragma once
// A small model of the kernel's ALSA sequencer, put under the ALSA backend in place of the sound
// library. What it imitates of the kernel, and nothing more:
// - clients: the kernel's own, which the test adds with their fixed numbers (0 System with its
//   Announce port 1 is always there), and ours, numbered from 128 as they are opened; ports with
//   capabilities and types, listed in number order; subscriptions, checked against the
//   capabilities of the other client's port;
// - a device port with a MIDI cable behind it: its 4096-byte output buffer drains at 31 250 baud
//   (320 us a byte, by the test's clock). The bytes of an event sent to it are passed on 32 at a
//   time, and a piece that finds no room is dropped (the kernel logs "MIDI output buffer
//   overrun") while the sender is told success;
// - SysEx coming in on a device's cable reaches the port's subscribers as events of at most 256
//   bytes;
// - each of our clients opened for input keeps its events in an input pool of 28-byte cells (200
//   by default). An event that finds no room is dropped, its sender gets -EAGAIN (-ENOMEM when
//   it could never fit), and the client's next read fails with -ENOSPC and empties the pool.
//   Reads go through the sound library's read buffer (500 events' worth by default): an event
//   larger than that is never read, each read returns -EAGAIN and the descriptor stays readable;
// - a client opened without input receives nothing;
// - unplugging: each port of the removed client ends its subscriptions; clients listening on
//   System:Announce get PORT_EXIT, each subscriber's port gets PORT_UNSUBSCRIBED, then the
//   listeners get CLIENT_EXIT. An event sent straight to a port that is gone fails with -ENODEV;
//   one sent to the subscribers of a port that has none goes nowhere, successfully.
//
// Threads: one mutex guards the whole model; the backend's threads and the test's thread call
// it at will. Waits for what the backend did take a deadline.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ManualDeviceClock.h"
#include "portlink/AlsaSequencer.h"

namespace vantrel::portlink::testing {

class SequencerModel : public AlsaSequencer {
 public:
  using Bytes = std::vector<std::uint8_t>;
  struct Address {
    int client = 0;
    int port = 0;
    auto operator<=>(const Address&) const = default;
  };

  static constexpr std::size_t kCableBufferBytes = 4096;
  static constexpr std::chrono::microseconds kCableByteTime{320};
  static constexpr std::size_t kCableInputEventBytes = 256;
  static constexpr std::size_t kCellBytes = 28;  // the size of one event, and of one pool cell
  static constexpr std::size_t kDefaultInputPool = 200;
  static constexpr std::size_t kDefaultReadBufferBytes = 500 * kCellBytes;
  static constexpr unsigned kDeviceCapabilities =
      SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_READ |
      SND_SEQ_PORT_CAP_SUBS_WRITE | SND_SEQ_PORT_CAP_DUPLEX;

  explicit SequencerModel(ManualDeviceClock& clock);
  ~SequencerModel() override;

  // The kernel's side, set up by the test.
  void AddKernelClient(int client, const std::string& name);
  void AddPort(Address address, const std::string& name, unsigned capabilities,
               unsigned type = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE);
  // A kernel client with one duplex port 0 that has a MIDI cable behind it.
  Address AddCableDevice(int client, const std::string& name);
  // The device is unplugged.
  void RemoveClient(int client);
  // Bytes arriving on the device's cable (SysEx), as events to the port's subscribers.
  void ReceiveOnCable(Address device, const Bytes& bytes);
  // One SysEx event of any size from |source| to its subscribers, as a program would send it.
  void SendSysExEvent(Address source, const Bytes& bytes);
  // The pool size our clients get when they open; the kernel's own default unless changed.
  void SetDefaultInputPool(std::size_t cells);
  void FailThreadStarts(bool fail);
  void FailEncoding(bool fail);
  // The next |times| events our clients send fail with |error|.
  void FailWrites(int error, std::size_t times = SIZE_MAX);
  // The kernel drops what waits for each of our clients, as when their input pools run full.
  void DropInput();

  // What happened.
  Bytes CableBytes(Address device);
  std::size_t DroppedCableBytes(Address device);
  // How many subscriptions were ever made from or to the port: which device was opened.
  std::size_t ConnectionsEverMade(Address port);
  std::size_t OpenClients();
  std::size_t ClientsEverOpened();
  // Waits, up to |timeout|, until the device's cable has taken |count| bytes.
  bool WaitForCableBytes(Address device, std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits until our clients have tried to send |count| events in all.
  bool WaitForWrites(std::size_t count,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits until every client of ours that reads has read all that was sent to it.
  bool WaitUntilInputTaken(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits until a reader has found its next event too large to read |times| times in a row.
  bool WaitForStuckReads(std::size_t times,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // The sound library's side.
  int Open(int streams, int mode, const char* name,
           std::unique_ptr<AlsaSequencerClient>& client) override;
  int NewEncoder(std::size_t bufferBytes, std::unique_ptr<AlsaMidiEncoder>& encoder) override;
  std::thread StartThread(std::function<void()> body) override;

 private:
  class Client;
  class Encoder;
  friend class Client;
  friend class Encoder;

  struct Event {
    snd_seq_event_t event{};
    Bytes data;  // a variable-length event's bytes
  };
  struct Port {
    std::string name;
    unsigned capabilities = 0;
    unsigned type = 0;
    bool cable = false;
    std::size_t level = 0;  // bytes in the output buffer
    DeviceClock::TimePoint drainedAt{};
    Bytes wire;
    std::size_t dropped = 0;
    std::size_t connections = 0;  // subscriptions ever made from or to it
  };
  struct ClientState {
    std::string name;
    bool ours = false;
    bool reads = false;
    std::map<int, Port> ports;
    std::deque<Event> pool;
    std::size_t cellsUsed = 0;
    std::size_t poolCells = kDefaultInputPool;
    std::size_t readBufferBytes = kDefaultReadBufferBytes;
    bool overflow = false;
    int readable = -1;  // eventfd: readable while input waits
    bool signalled = false;
    Event current;
    std::size_t stuckReads = 0;
  };
  struct Subscription {
    Address sender;
    Address dest;
  };

  Port* FindPort(Address address);
  void DrainLocked(Port& port);
  int DeliverLocked(Address dest, const Event& event);
  void NotifyLocked(Address dest, const Event& event);
  void UpdateReadableLocked(ClientState& client);
  void ChangedLocked() { changed_.notify_all(); }
  template <typename Predicate>
  bool Wait(Predicate predicate, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, predicate);
  }

  // Client calls, with the model locked.
  void CloseClient(int number);
  int QueryNextClient(snd_seq_client_info_t* info);
  int QueryNextPort(snd_seq_port_info_t* info);
  int CreatePort(int client, const char* name, unsigned capabilities, unsigned type);
  int Subscribe(Address sender, Address dest, int subscriber);
  int Output(int client, const snd_seq_event_t& event);
  int Input(int client, snd_seq_event_t** event);

  ManualDeviceClock& clock_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int, ClientState> clients_;
  std::vector<Subscription> subscriptions_;
  std::size_t defaultInputPool_ = kDefaultInputPool;
  std::size_t everOpened_ = 0;
  bool failThreadStarts_ = false;
  bool failEncoding_ = false;
  int writeError_ = 0;
  std::size_t failingWrites_ = 0;
  std::size_t writes_ = 0;
};

}  // namespace vantrel::portlink::testing

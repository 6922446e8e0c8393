/*
 * Implements the sequencer model that stands in for the sound library: the test thread drives the
 * kernel side through the public methods, and the backend reaches it through Open, which hands out
 * a Client whose calls lock the one mutex and forward to the private Locked helpers and client
 * calls. Outgoing events go through Output to DeliverLocked, which either meters bytes into a
 * cable port's buffer or queues them in a reading client's cell pool. Input takes them back out of
 * that pool. Every change calls ChangedLocked, so that the Wait helpers re-check their predicates.
 */
#include "SequencerModel.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vantrel::portlink::testing {
namespace {

// Our clients get the lowest free number at or above this, so a number freed by a closed client is
// given out again.
constexpr int kFirstUserClient = 128;
// Bytes sent to a cable port are checked for buffer room in pieces of this size; each piece is
// kept or dropped as a whole.
constexpr std::size_t kKernelPieceBytes = 32;

bool IsVariable(const snd_seq_event_t& event) {
  return (event.flags & SND_SEQ_EVENT_LENGTH_MASK) == SND_SEQ_EVENT_LENGTH_VARIABLE;
}

// Counts the pool cells an event takes: one for the event itself, plus whole cells for a variable
// event's bytes. A 100-byte SysEx needs 1 + (100 + 27) / 28 = 5 cells; a fixed-length event needs
// 1.
std::size_t CellsFor(const snd_seq_event_t& event, std::size_t dataBytes) {
  return 1 + (IsVariable(event) ? (dataBytes + SequencerModel::kCellBytes - 1) /
                                      SequencerModel::kCellBytes
                                : 0);
}

}  // namespace

// Handed out by Open and bound to one client number. Each call takes the model's mutex and
// forwards to a private helper that expects it held.
class SequencerModel::Client final : public AlsaSequencerClient {
 public:
  Client(SequencerModel& model, int number) : model_(model), number_(number) {}
  // Destroying the handle closes the client: its subscriptions are dropped and its eventfd is
  // closed, without any announce notices.
  ~Client() override {
    std::lock_guard lock(model_.mutex_);
    model_.CloseClient(number_);
  }
  int ClientId() override { return number_; }
  int QueryNextClient(snd_seq_client_info_t* info) override {
    std::lock_guard lock(model_.mutex_);
    return model_.QueryNextClient(info);
  }
  int QueryNextPort(snd_seq_port_info_t* info) override {
    std::lock_guard lock(model_.mutex_);
    return model_.QueryNextPort(info);
  }
  int CreateSimplePort(const char* name, unsigned capabilities, unsigned type) override {
    std::lock_guard lock(model_.mutex_);
    return model_.CreatePort(number_, name, capabilities, type);
  }
  // The client doing the subscribing is this one, so Subscribe checks permissions only on the
  // other end's port.
  int ConnectFrom(int port, int senderClient, int senderPort) override {
    std::lock_guard lock(model_.mutex_);
    return model_.Subscribe({senderClient, senderPort}, {number_, port}, number_);
  }
  int ConnectTo(int port, int destClient, int destPort) override {
    std::lock_guard lock(model_.mutex_);
    return model_.Subscribe({number_, port}, {destClient, destPort}, number_);
  }
  int SetClientPoolInput(std::size_t events) override {
    std::lock_guard lock(model_.mutex_);
    model_.clients_.at(number_).poolCells = events;
    return 0;
  }
  int SetInputBufferSize(std::size_t bytes) override {
    std::lock_guard lock(model_.mutex_);
    // The read buffer never gets smaller than one cell, so a fixed-length event can always be
    // read.
    model_.clients_.at(number_).readBufferBytes = std::max(bytes, kCellBytes);
    return 0;
  }
  int PollDescriptors(std::vector<pollfd>& fds, short events) override {
    std::lock_guard lock(model_.mutex_);
    const ClientState& client = model_.clients_.at(number_);
    // Clients opened without input have no eventfd and report no descriptors.
    if (!(events & POLLIN) || client.readable < 0) {
      return 0;
    }
    fds.push_back({client.readable, POLLIN, 0});
    return 1;
  }
  int EventOutputDirect(snd_seq_event_t* event) override {
    std::lock_guard lock(model_.mutex_);
    return model_.Output(number_, *event);
  }
  int EventInput(snd_seq_event_t** event) override {
    std::lock_guard lock(model_.mutex_);
    return model_.Input(number_, event);
  }

 private:
  SequencerModel& model_;
  const int number_;
};

// The sound library's own encoder, which can be told to fail.
class SequencerModel::Encoder final : public AlsaMidiEncoder {
 public:
  // Owns the library encoder passed in and frees it in the destructor.
  Encoder(SequencerModel& model, snd_midi_event_t* encoder) : model_(model), encoder_(encoder) {}
  ~Encoder() override { snd_midi_event_free(encoder_); }
  void Reset() override { snd_midi_event_reset_encode(encoder_); }
  long Encode(const std::uint8_t* bytes, long count, snd_seq_event_t* event) override {
    {
      std::lock_guard lock(model_.mutex_);
      // The flag is read under the lock, but the real encoder runs outside it, so encoding never
      // blocks the model.
      if (model_.failEncoding_) {
        return -ENOMEM;
      }
    }
    return snd_midi_event_encode(encoder_, bytes, count, event);
  }

 private:
  SequencerModel& model_;
  snd_midi_event_t* encoder_;
};

// AddKernelClient and AddPort take the mutex themselves, so the constructor must not hold it while
// calling them.
SequencerModel::SequencerModel(ManualDeviceClock& clock) : clock_(clock) {
  AddKernelClient(SND_SEQ_CLIENT_SYSTEM, "System");
  AddPort({SND_SEQ_CLIENT_SYSTEM, 0}, "Timer", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE);
  AddPort({SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE}, "Announce",
          SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
}

SequencerModel::~SequencerModel() {
  for (auto& [number, client] : clients_) {
    if (client.readable >= 0) {
      ::close(client.readable);
    }
  }
}

// Adding a number that already exists only renames that client and keeps its ports.
void SequencerModel::AddKernelClient(int client, const std::string& name) {
  std::lock_guard lock(mutex_);
  clients_[client].name = name;
  ChangedLocked();
}

void SequencerModel::AddPort(Address address, const std::string& name, unsigned capabilities,
                             unsigned type) {
  std::lock_guard lock(mutex_);
  // at() throws std::out_of_range when the client was never added, so kernel clients must exist
  // before their ports are added.
  Port& port = clients_.at(address.client).ports[address.port];
  port.name = name;
  port.capabilities = capabilities;
  port.type = type;
}

SequencerModel::Address SequencerModel::AddCableDevice(int client, const std::string& name) {
  AddKernelClient(client, name);
  const Address address{client, 0};
  AddPort(address, name + " MIDI 1", kDeviceCapabilities);
  // The lock is taken only here because std::mutex is not recursive and both calls above lock it
  // themselves.
  std::lock_guard lock(mutex_);
  Port& port = clients_.at(client).ports.at(0);
  port.cable = true;
  // Starting the drain clock now means the new, empty buffer has no earlier idle time to count.
  port.drainedAt = clock_.Now();
  return address;
}

void SequencerModel::RemoveClient(int number) {
  std::lock_guard lock(mutex_);
  auto found = clients_.find(number);
  if (found == clients_.end()) {
    return;
  }
  const Address announce{SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE};
  // Recomputed on each use because subscriptions_ shrinks as ports are removed; a listener that is
  // itself being removed stops getting notices once its subscription is gone.
  auto announceListeners = [&] {
    std::vector<Address> listeners;
    for (const Subscription& subscription : subscriptions_) {
      if (subscription.sender == announce) {
        listeners.push_back(subscription.dest);
      }
    }
    return listeners;
  };
  // Port by port: the listeners hear PORT_EXIT first, then each subscription to or from the port
  // ends and its surviving end gets PORT_UNSUBSCRIBED.
  for (const auto& [portNumber, port] : found->second.ports) {
    const Address gone{number, portNumber};
    Event exit;
    exit.event.type = SND_SEQ_EVENT_PORT_EXIT;
    exit.event.data.addr.client = static_cast<unsigned char>(number);
    exit.event.data.addr.port = static_cast<unsigned char>(portNumber);
    for (const Address& listener : announceListeners()) {
      NotifyLocked(listener, exit);
    }
    std::vector<Subscription> ended;
    std::erase_if(subscriptions_, [&](const Subscription& subscription) {
      if (subscription.sender == gone || subscription.dest == gone) {
        ended.push_back(subscription);
        return true;
      }
      return false;
    });
    for (const Subscription& subscription : ended) {
      Event unsubscribed;
      unsubscribed.event.type = SND_SEQ_EVENT_PORT_UNSUBSCRIBED;
      unsubscribed.event.data.connect.sender.client =
          static_cast<unsigned char>(subscription.sender.client);
      unsubscribed.event.data.connect.sender.port =
          static_cast<unsigned char>(subscription.sender.port);
      unsubscribed.event.data.connect.dest.client =
          static_cast<unsigned char>(subscription.dest.client);
      unsubscribed.event.data.connect.dest.port =
          static_cast<unsigned char>(subscription.dest.port);
      // Whichever end is not the departing port is the one told.
      NotifyLocked(subscription.sender == gone ? subscription.dest : subscription.sender,
                   unsubscribed);
    }
  }
  // The client is erased before CLIENT_EXIT is sent, so none of its own ports can receive it.
  clients_.erase(found);
  Event exit;
  exit.event.type = SND_SEQ_EVENT_CLIENT_EXIT;
  exit.event.data.addr.client = static_cast<unsigned char>(number);
  for (const Address& listener : announceListeners()) {
    NotifyLocked(listener, exit);
  }
  ChangedLocked();
}

// Cable input arrives as SysEx events of at most 256 bytes: 600 bytes become events of 256, 256
// and 88. Delivery failures at a subscriber are ignored, as with a kernel that drops events.
void SequencerModel::ReceiveOnCable(Address device, const Bytes& bytes) {
  std::lock_guard lock(mutex_);
  for (std::size_t at = 0; at < bytes.size(); at += kCableInputEventBytes) {
    Event event;
    event.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(
                                          std::min(bytes.size(), at + kCableInputEventBytes)));
    event.event.type = SND_SEQ_EVENT_SYSEX;
    event.event.flags = SND_SEQ_EVENT_LENGTH_VARIABLE;
    event.event.source.client = static_cast<unsigned char>(device.client);
    event.event.source.port = static_cast<unsigned char>(device.port);
    for (const Subscription& subscription : subscriptions_) {
      if (subscription.sender == device) {
        DeliverLocked(subscription.dest, event);
      }
    }
  }
  ChangedLocked();
}

// Unlike cable input, the bytes stay in one event, so a large message can overflow a subscriber's
// pool with -ENOMEM.
void SequencerModel::SendSysExEvent(Address source, const Bytes& bytes) {
  std::lock_guard lock(mutex_);
  Event event;
  event.data = bytes;
  event.event.type = SND_SEQ_EVENT_SYSEX;
  event.event.flags = SND_SEQ_EVENT_LENGTH_VARIABLE;
  event.event.source.client = static_cast<unsigned char>(source.client);
  event.event.source.port = static_cast<unsigned char>(source.port);
  for (const Subscription& subscription : subscriptions_) {
    if (subscription.sender == source) {
      DeliverLocked(subscription.dest, event);
    }
  }
  ChangedLocked();
}

void SequencerModel::SetDefaultInputPool(std::size_t cells) {
  std::lock_guard lock(mutex_);
  defaultInputPool_ = cells;
}

void SequencerModel::FailThreadStarts(bool fail) {
  std::lock_guard lock(mutex_);
  failThreadStarts_ = fail;
}

void SequencerModel::FailEncoding(bool fail) {
  std::lock_guard lock(mutex_);
  failEncoding_ = fail;
}

// Each failing write counts down; with the default count the failures in effect never stop.
void SequencerModel::FailWrites(int error, std::size_t times) {
  std::lock_guard lock(mutex_);
  writeError_ = error;
  failingWrites_ = times;
}

// Marking overflow makes each reading client's descriptor readable and makes its next Input return
// -ENOSPC and clear its pool.
void SequencerModel::DropInput() {
  std::lock_guard lock(mutex_);
  for (auto& [number, client] : clients_) {
    if (client.ours && client.reads) {
      client.overflow = true;
      UpdateReadableLocked(client);
    }
  }
  ChangedLocked();
}

// writes_ counts every Output call, including those that fail.
bool SequencerModel::WaitForWrites(std::size_t count, std::chrono::milliseconds timeout) {
  return Wait([&] { return writes_ >= count; }, timeout);
}

SequencerModel::Bytes SequencerModel::CableBytes(Address device) {
  std::lock_guard lock(mutex_);
  Port* port = FindPort(device);
  return port != nullptr ? port->wire : Bytes{};
}

std::size_t SequencerModel::DroppedCableBytes(Address device) {
  std::lock_guard lock(mutex_);
  Port* port = FindPort(device);
  return port != nullptr ? port->dropped : 0;
}

std::size_t SequencerModel::ConnectionsEverMade(Address port) {
  std::lock_guard lock(mutex_);
  Port* found = FindPort(port);
  return found != nullptr ? found->connections : 0;
}

std::size_t SequencerModel::OpenClients() {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(
      clients_.begin(), clients_.end(), [](const auto& entry) { return entry.second.ours; }));
}

std::size_t SequencerModel::ClientsEverOpened() {
  std::lock_guard lock(mutex_);
  return everOpened_;
}

bool SequencerModel::WaitForCableBytes(Address device, std::size_t count,
                                       std::chrono::milliseconds timeout) {
  return Wait(
      [&] {
        Port* port = FindPort(device);
        // Dropped bytes count too, so this returns once every byte has been either accepted into
        // the buffer or dropped.
        return port != nullptr && port->wire.size() + port->dropped >= count;
      },
      timeout);
}

// Kernel clients never queue input, so only our reading clients can keep this false.
bool SequencerModel::WaitUntilInputTaken(std::chrono::milliseconds timeout) {
  return Wait(
      [&] {
        return std::all_of(clients_.begin(), clients_.end(), [](const auto& entry) {
          return entry.second.pool.empty() && !entry.second.overflow;
        });
      },
      timeout);
}

// stuckReads goes back to zero on any successful read, so this counts refusals in a row.
bool SequencerModel::WaitForStuckReads(std::size_t times, std::chrono::milliseconds timeout) {
  return Wait(
      [&] {
        return std::any_of(clients_.begin(), clients_.end(), [&](const auto& entry) {
          return entry.second.stuckReads >= times;
        });
      },
      timeout);
}

// The mode argument is ignored. Only an input stream gets a nonblocking eventfd, which starts
// unsignalled.
int SequencerModel::Open(int streams, int /*mode*/, const char* name,
                         std::unique_ptr<AlsaSequencerClient>& client) {
  std::lock_guard lock(mutex_);
  int number = kFirstUserClient;
  while (clients_.count(number) != 0) {
    ++number;
  }
  ClientState& state = clients_[number];
  state.name = name;
  state.ours = true;
  state.reads = (streams & SND_SEQ_OPEN_INPUT) != 0;
  state.poolCells = defaultInputPool_;
  if (state.reads) {
    state.readable = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  }
  ++everOpened_;
  client = std::make_unique<Client>(*this, number);
  ChangedLocked();
  return 0;
}

// On success the Encoder owns the library encoder; on failure the library's error is returned and
// the handle is left untouched.
int SequencerModel::NewEncoder(std::size_t bufferBytes, std::unique_ptr<AlsaMidiEncoder>& encoder) {
  snd_midi_event_t* raw = nullptr;
  const int result = snd_midi_event_new(bufferBytes, &raw);
  if (result < 0) {
    return result;
  }
  encoder = std::make_unique<Encoder>(*this, raw);
  return 0;
}

// Throwing std::system_error imitates std::thread's failure when a thread cannot be created.
std::thread SequencerModel::StartThread(std::function<void()> body) {
  {
    std::lock_guard lock(mutex_);
    if (failThreadStarts_) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
  }
  return std::thread(std::move(body));
}

// Expects the mutex held. The pointer stays valid until that port or its client is erased.
SequencerModel::Port* SequencerModel::FindPort(Address address) {
  auto client = clients_.find(address.client);
  if (client == clients_.end()) {
    return nullptr;
  }
  auto port = client->second.ports.find(address.port);
  return port != client->second.ports.end() ? &port->second : nullptr;
}

void SequencerModel::DrainLocked(Port& port) {
  const DeviceClock::TimePoint now = clock_.Now();
  // Whole byte times since the last drain: 1 ms is 3 bytes at 320 us each.
  const auto sent = static_cast<std::size_t>((now - port.drainedAt) / kCableByteTime);
  // An empty buffer restarts its clock at now, so idle time is not banked as credit.
  if (sent >= port.level) {
    port.level = 0;
    port.drainedAt = now;
  } else {
    port.level -= sent;
    // Only the whole byte times are used up: after 1 ms the clock moves 960 us and the other 40 us
    // count toward the next byte.
    port.drainedAt += sent * kCableByteTime;
  }
}

int SequencerModel::DeliverLocked(Address dest, const Event& event) {
  auto found = clients_.find(dest.client);
  Port* port = FindPort(dest);
  if (port == nullptr) {
    return -ENODEV;
  }
  // Cable ports never queue events; their bytes go to the buffer, and the sender is told success
  // even when pieces are dropped.
  if (port->cable) {
    DrainLocked(*port);
    const Bytes& bytes = event.data;
    if (!IsVariable(event.event)) {
      return 0;  // channel messages are not needed by these tests
    }
    for (std::size_t at = 0; at < bytes.size(); at += kKernelPieceBytes) {
      const std::size_t n = std::min(kKernelPieceBytes, bytes.size() - at);
      // With 4080 bytes buffered a 32-byte piece finds only 16 bytes of room and is dropped, while
      // a short last piece of 10 bytes would still fit.
      if (kCableBufferBytes - port->level < n) {
        port->dropped += n;
        continue;
      }
      port->level += n;
      port->wire.insert(port->wire.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    ChangedLocked();
    return 0;
  }
  // found is valid here because FindPort found the port inside that client.
  ClientState& client = found->second;
  // Events for kernel clients or for clients opened without input are accepted and discarded.
  if (!client.ours || !client.reads) {
    return 0;
  }
  const std::size_t cells = CellsFor(event.event, event.data.size());
  // An event needing at least the whole pool can never fit and gets -ENOMEM; one that merely finds
  // the pool too full gets -EAGAIN. Either way the event is lost and the reader is told with
  // -ENOSPC.
  if (cells >= client.poolCells || client.cellsUsed + cells > client.poolCells) {
    client.overflow = true;
    UpdateReadableLocked(client);
    return cells >= client.poolCells ? -ENOMEM : -EAGAIN;
  }
  // The copy records the destination so a reader can see which of its ports it came to.
  Event delivered = event;
  delivered.event.dest.client = static_cast<unsigned char>(dest.client);
  delivered.event.dest.port = static_cast<unsigned char>(dest.port);
  client.pool.push_back(std::move(delivered));
  client.cellsUsed += cells;
  UpdateReadableLocked(client);
  ChangedLocked();
  return 0;
}

void SequencerModel::NotifyLocked(Address dest, const Event& event) {
  Event notice = event;
  // Announce notices are always fixed-length and come from System:Announce, whatever the caller
  // filled in.
  notice.event.flags = SND_SEQ_EVENT_LENGTH_FIXED;
  notice.event.source.client = SND_SEQ_CLIENT_SYSTEM;
  notice.event.source.port = SND_SEQ_PORT_SYSTEM_ANNOUNCE;
  DeliverLocked(dest, notice);
}

// Keeps the eventfd counter at 1 while input waits and at 0 otherwise. signalled tracks the state
// so that writes never accumulate and a read is only done when the counter is 1.
void SequencerModel::UpdateReadableLocked(ClientState& client) {
  if (client.readable < 0) {
    return;
  }
  const bool readable = client.overflow || !client.pool.empty();
  if (readable == client.signalled) {
    return;
  }
  std::uint64_t value = 1;
  [[maybe_unused]] ssize_t n = readable ? ::write(client.readable, &value, sizeof(value))
                                        : ::read(client.readable, &value, sizeof(value));
  client.signalled = readable;
}

// Runs with the mutex held, from the Client destructor.
void SequencerModel::CloseClient(int number) {
  std::erase_if(subscriptions_, [&](const Subscription& subscription) {
    return subscription.sender.client == number || subscription.dest.client == number;
  });
  auto found = clients_.find(number);
  if (found != clients_.end()) {
    if (found->second.readable >= 0) {
      ::close(found->second.readable);
    }
    clients_.erase(found);
  }
  ChangedLocked();
}

int SequencerModel::QueryNextClient(snd_seq_client_info_t* info) {
  // upper_bound finds the next client strictly above the one asked for, so a listing started at -1
  // begins at client 0.
  auto next = clients_.upper_bound(snd_seq_client_info_get_client(info));
  if (next == clients_.end()) {
    return -ENOENT;
  }
  snd_seq_client_info_set_client(info, next->first);
  snd_seq_client_info_set_name(info, next->second.name.c_str());
  return 0;
}

// Returns the ports of the client named in info, in number order, one per call.
int SequencerModel::QueryNextPort(snd_seq_port_info_t* info) {
  auto client = clients_.find(snd_seq_port_info_get_client(info));
  if (client == clients_.end()) {
    return -ENOENT;
  }
  // The port number is one byte: the -1 that starts a listing reads as 255 and wraps to 0.
  auto next = client->second.ports.lower_bound((snd_seq_port_info_get_port(info) + 1) & 0xFF);
  if (next == client->second.ports.end()) {
    return -ENOENT;
  }
  snd_seq_port_info_set_port(info, next->first);
  snd_seq_port_info_set_name(info, next->second.name.c_str());
  snd_seq_port_info_set_capability(info, next->second.capabilities);
  snd_seq_port_info_set_type(info, next->second.type);
  return 0;
}

int SequencerModel::CreatePort(int client, const char* name, unsigned capabilities,
                               unsigned type) {
  std::map<int, Port>& ports = clients_.at(client).ports;
  // Ports of one client get the lowest free number from 0.
  int number = 0;
  while (ports.count(number) != 0) {
    ++number;
  }
  Port& port = ports[number];
  port.name = name;
  port.capabilities = capabilities;
  port.type = type;
  ChangedLocked();
  return number;
}

int SequencerModel::Subscribe(Address sender, Address dest, int subscriber) {
  Port* from = FindPort(sender);
  Port* to = FindPort(dest);
  if (from == nullptr || to == nullptr) {
    return -EINVAL;
  }
  // Only the other client's port is asked for its permission.
  const unsigned read = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
  const unsigned write = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
  // A client may connect its own ports however they are flagged; the other port needs both the
  // plain and the subscription capability for its direction.
  if ((sender.client != subscriber && (from->capabilities & read) != read) ||
      (dest.client != subscriber && (to->capabilities & write) != write)) {
    return -EPERM;
  }
  // A second identical subscription fails with -EBUSY rather than being counted twice.
  for (const Subscription& subscription : subscriptions_) {
    if (subscription.sender == sender && subscription.dest == dest) {
      return -EBUSY;
    }
  }
  subscriptions_.push_back({sender, dest});
  // These counts never go down when a subscription ends.
  ++from->connections;
  ++to->connections;
  ChangedLocked();
  return 0;
}

int SequencerModel::Output(int client, const snd_seq_event_t& event) {
  // The sending port is always one of the caller's own, taken from the event's source port.
  const Address source{client, event.source.port};
  // Counted and announced before any check, so WaitForWrites sees failed attempts too.
  ++writes_;
  ChangedLocked();
  if (FindPort(source) == nullptr) {
    return -EINVAL;
  }
  if (failingWrites_ != 0) {
    --failingWrites_;
    return writeError_;
  }
  Event sent;
  sent.event = event;
  // Variable bytes are copied out of the caller's memory and the stored pointer cleared; Input
  // points it at the copy again.
  if (IsVariable(event)) {
    const auto* bytes = static_cast<const std::uint8_t*>(event.data.ext.ptr);
    sent.data.assign(bytes, bytes + event.data.ext.len);
    sent.event.data.ext.ptr = nullptr;
  }
  // Success reports the event header plus the copied bytes, as a written size.
  const int size = static_cast<int>(sizeof(snd_seq_event_t) + sent.data.size());
  if (event.dest.client != SND_SEQ_ADDRESS_SUBSCRIBERS) {
    const int result = DeliverLocked({event.dest.client, event.dest.port}, sent);
    return result < 0 ? result : size;
  }
  // Every subscriber is tried; the first error is the one returned, and a port with no subscribers
  // succeeds.
  int result = 0;
  for (const Subscription& subscription : subscriptions_) {
    if (subscription.sender == source) {
      const int delivered = DeliverLocked(subscription.dest, sent);
      if (delivered < 0 && result == 0) {
        result = delivered;
      }
    }
  }
  return result < 0 ? result : size;
}

// Returns 1 with an event, -EAGAIN when nothing can be read, -ENOSPC once after an overflow, or
// -EINVAL for a client opened without input.
int SequencerModel::Input(int number, snd_seq_event_t** event) {
  ClientState& client = clients_.at(number);
  if (!client.reads) {
    return -EINVAL;
  }
  // An overflow costs the reader everything still queued, not just the event that did not fit.
  if (client.overflow) {
    client.overflow = false;
    client.pool.clear();
    client.cellsUsed = 0;
    UpdateReadableLocked(client);
    ChangedLocked();
    return -ENOSPC;
  }
  if (client.pool.empty()) {
    return -EAGAIN;
  }
  Event& next = client.pool.front();
  // With the default 14000-byte buffer a 13973-byte SysEx needs 28 + 13973 = 14001 bytes, so it
  // stays at the front, every read fails and the descriptor stays readable.
  if (kCellBytes + next.data.size() > client.readBufferBytes) {
    ++client.stuckReads;
    ChangedLocked();
    return -EAGAIN;
  }
  client.stuckReads = 0;
  client.cellsUsed -= CellsFor(next.event, next.data.size());
  // The returned event lives in current; its pointer, and the data pointer of a variable event,
  // stay valid only until this client's next successful read.
  client.current = std::move(next);
  client.pool.pop_front();
  if (IsVariable(client.current.event)) {
    client.current.event.data.ext.len = static_cast<unsigned>(client.current.data.size());
    client.current.event.data.ext.ptr = client.current.data.data();
  }
  *event = &client.current.event;
  UpdateReadableLocked(client);
  ChangedLocked();
  return 1;
}

}  // namespace vantrel::portlink::testing

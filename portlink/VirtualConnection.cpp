#include "portlink/VirtualConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vantrel::portlink {
namespace {

// What the kernel keeps in flight for us: small, so that a long message counts as handed over
// only when it is close to the device, as on a cable.
constexpr int kSendBufferBytes = 16 * 1024;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

MidiResult VirtualConnection::Open(const std::string& socketPath,
                                   std::shared_ptr<VirtualConnection>& connection) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof(address.sun_path)) {
    return kMidiBadDeviceId;
  }
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

  FileDescriptor lock(::open((socketPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.Get() < 0) {
    return kMidiError;
  }
  if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? kMidiAllocated : kMidiError;
  }
  // Non-blocking before the connect: a provider that accepts nobody (stopped, hung) would
  // otherwise keep the caller waiting for ever once its queue of waiting connections is full.
  FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket.Get() < 0) {
    return kMidiNoMemory;
  }
  if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return kMidiNoDevice;
  }
  const int sendBuffer = kSendBufferBytes;
  ::setsockopt(socket.Get(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer));
  FileDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wake.Get() < 0) {
    return kMidiNoMemory;
  }
  connection.reset(new VirtualConnection(socket.Release(), lock.Release(), wake.Release()));
  connection->thread_ = std::thread([raw = connection.get()] { raw->Run(); });
  return kMidiNoError;
}

VirtualConnection::VirtualConnection(int socket, int lock, int wake)
    : socket_(socket), lock_(lock), wake_(wake) {}

VirtualConnection::~VirtualConnection() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  Wake();
  if (thread_.joinable()) {
    thread_.join();
  }
  ::close(socket_);
  ::close(wake_);
  ::close(lock_);  // releases the lock
}

MidiResult VirtualConnection::AttachInput(InputBufferQueue& buffers) {
  std::lock_guard lock(mutex_);
  if (input_ != nullptr) {
    return kMidiAllocated;
  }
  if (!connected_) {
    return kMidiNoDevice;
  }
  input_ = &buffers;
  inputStarted_ = false;
  // Input waiting for room goes on as soon as the port queues a buffer again.
  buffers.SetBufferAddedHook([this] { Wake(); });
  return kMidiNoError;
}

void VirtualConnection::DetachInput() {
  {
    std::lock_guard lock(mutex_);
    if (input_ != nullptr) {
      input_->SetBufferAddedHook({});
    }
    input_ = nullptr;
    inputStarted_ = false;
    DropInputLocked();
  }
  Wake();  // the socket may be read again
}

void VirtualConnection::SetInputStarted(bool started) {
  {
    std::lock_guard lock(mutex_);
    if (started && !inputStarted_) {
      // What came while stopped was dropped, so a message in progress cannot be trusted.
      parser_.Reset();
    }
    if (!started) {
      DropInputLocked();
    }
    inputStarted_ = started;
  }
  Wake();
}

MidiResult VirtualConnection::AttachOutput(OutputNotifications& receiver) {
  std::lock_guard lock(mutex_);
  if (output_ != nullptr) {
    return kMidiAllocated;
  }
  if (!connected_) {
    return kMidiNoDevice;
  }
  output_ = &receiver;
  return kMidiNoError;
}

void VirtualConnection::DetachOutput(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  outputDrained_.wait_for(lock, timeout, [this] { return pending_.empty() || !connected_; });
  while (!pending_.empty()) {
    pending_.front().Complete(output_);
    pending_.pop_front();
  }
  output_ = nullptr;
}

MidiResult VirtualConnection::QueueShort(std::span<const std::uint8_t> bytes) {
  return Queue(OutputMessage::Short(bytes));
}

MidiResult VirtualConnection::QueueLong(MidiHeader& header) {
  return Queue(OutputMessage::Long(header));
}

MidiResult VirtualConnection::Queue(const OutputMessage& message) {
  {
    std::lock_guard lock(mutex_);
    if (!connected_) {
      return kMidiNoDevice;
    }
    message.MarkQueued();
    pending_.push_back(message);
  }
  Wake();
  return kMidiNoError;
}

void VirtualConnection::AbandonOutput() {
  std::lock_guard lock(mutex_);
  while (!pending_.empty()) {
    pending_.front().Complete(output_);
    pending_.pop_front();
  }
}

void VirtualConnection::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof(one));
}

void VirtualConnection::Run() {
  for (;;) {
    pollfd fds[2] = {{wake_, POLLIN, 0}, {-1, 0, 0}};
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        return;
      }
      // Input that waits for a buffer keeps the socket unread: the sender waits instead.
      const short events = static_cast<short>((InputWaitingLocked() ? 0 : POLLIN) |
                                              (pending_.empty() ? 0 : POLLOUT));
      if (connected_ && events != 0) {
        fds[1].fd = socket_;
        fds[1].events = events;
      }
    }
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
      std::lock_guard lock(mutex_);
      LoseLocked();
      ReportLossLocked();
      continue;
    }
    if (fds[0].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] ssize_t n = ::read(wake_, &count, sizeof(count));
    }
    std::lock_guard lock(mutex_);
    if (stopping_) {
      return;
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      ReadLocked();
    }
    FeedInputLocked();
    if (connected_ && !pending_.empty()) {
      WriteLocked();
    }
    ReportLossLocked();
  }
}

void VirtualConnection::ReadLocked() {
  if (InputWaitingLocked()) {
    return;  // woken by a hang-up or an error while holding input: the write path sees it
  }
  const ssize_t n = ::recv(socket_, unread_.data(), unread_.size(), MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
    return;
  }
  if (n <= 0) {
    LoseLocked();
    return;
  }
  // Bytes that come while input is stopped are dropped, as on a cable nobody listens to.
  if (input_ != nullptr && inputStarted_) {
    unreadBegin_ = 0;
    unreadEnd_ = static_cast<std::size_t>(n);
  }
}

void VirtualConnection::ReportLossLocked() {
  if (connected_ || lossReported_ || input_ == nullptr || InputWaitingLocked()) {
    return;
  }
  lossReported_ = true;
  input_->ReportGone();
}

bool VirtualConnection::InputWaitingLocked() const {
  return unreadBegin_ != unreadEnd_ || !held_.Empty();
}

// Parses unread bytes while the port's buffers take what the parser finds. One byte at a time,
// so that what the parser finds never exceeds what the held pieces can keep.
void VirtualConnection::FeedInputLocked() {
  if (input_ == nullptr || !inputStarted_) {
    return;
  }
  while (held_.DeliverTo(*input_) && unreadBegin_ != unreadEnd_) {
    parser_.Feed(std::span(unread_.data() + unreadBegin_, 1), held_);
    ++unreadBegin_;
  }
}

// Forgets input not yet handed to the port: it came for a port that no longer listens.
void VirtualConnection::DropInputLocked() {
  unreadBegin_ = 0;
  unreadEnd_ = 0;
  held_.Clear();
}

void VirtualConnection::WriteLocked() {
  while (!pending_.empty()) {
    OutputMessage& front = pending_.front();
    const std::span<const std::uint8_t> bytes = front.Bytes();
    const ssize_t n = ::send(socket_, bytes.data() + front.written, bytes.size() - front.written,
                             MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
      if (errno != EAGAIN && errno != EINTR) {
        LoseLocked();
      }
      return;
    }
    front.written += static_cast<std::size_t>(n);
    if (front.written < bytes.size()) {
      return;
    }
    front.Complete(output_);
    pending_.pop_front();
  }
  outputDrained_.notify_all();
}

// The device went away: nothing more is read, waiting output is given back, later sends fail.
// Input read before the loss is still handed to the port as buffers free up.
void VirtualConnection::LoseLocked() {
  connected_ = false;
  while (!pending_.empty()) {
    pending_.front().Complete(output_);
    pending_.pop_front();
  }
  outputDrained_.notify_all();
}

}  // namespace vantrel::portlink

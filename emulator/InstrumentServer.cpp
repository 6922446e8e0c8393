#include "emulator/InstrumentServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "emulator/PollPlan.h"
#include "portlink/VirtualDeviceDirectory.h"

namespace vantrel::emulator {
namespace {

constexpr std::size_t kReadChunk = 4096;
// At full speed the session is drained in slices of this size, so that a file being sent is
// produced only as fast as the socket takes it and a stop from the program acts soon.
constexpr std::size_t kWriteSlice = 16 * 1024;

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool MakeFolder(const std::string& folder, std::string& error) {
  // Each missing level is created private to the user, as the device folder must be.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string level = folder.substr(0, slash);
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
      error = SystemError("cannot create the device folder \"" + level + "\"");
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A socket file that still answers belongs to a running instrument.
bool SomeoneListens(const sockaddr_un& address) {
  UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  return probe.Valid() &&
         ::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// The socket's own sink: every write of the session is kept apart until it goes out.
class PendingSink final : public ByteSink {
 public:
  explicit PendingSink(std::deque<protocol::Bytes>& pending) : pending_(pending) {}
  void Write(std::span<const std::uint8_t> bytes) override {
    pending_.emplace_back(bytes.begin(), bytes.end());
  }

 private:
  std::deque<protocol::Bytes>& pending_;
};

}  // namespace

std::unique_ptr<InstrumentServer> InstrumentServer::Create(InstrumentSession& session,
                                                           const ServerSettings& settings,
                                                           const Clock& clock, MessageLog* log,
                                                           std::string& error) {
  std::unique_ptr<InstrumentServer> server(new InstrumentServer(session, settings, clock, log));
  server->socketPath_ = settings.directory + "/" + settings.name + virtualmidi::kSocketSuffix;
  // The socket is bound under a name no device listing matches, and appears under its own name
  // only once it listens: whoever sees the device can connect at once.
  const std::string bindingPath = server->socketPath_ + "~";
  sockaddr_un address{};
  sockaddr_un bindingAddress{};
  if (!FillAddress(server->socketPath_, address) || !FillAddress(bindingPath, bindingAddress)) {
    error = "the socket path \"" + server->socketPath_ + "\" is too long for a Unix socket";
    return nullptr;
  }
  if (!MakeFolder(settings.directory, error)) return nullptr;

  struct stat existing {};
  if (::lstat(server->socketPath_.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode)) {
      error = "\"" + server->socketPath_ + "\" exists and is not a socket; not replacing it";
      return nullptr;
    }
    if (SomeoneListens(address)) {
      error = "the name \"" + settings.name + "\" is taken: an instrument is already serving " +
              server->socketPath_;
      return nullptr;
    }
    ::unlink(server->socketPath_.c_str());
  }
  // Left by an instrument that ended while binding.
  if (::lstat(bindingPath.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode)) ::unlink(bindingPath.c_str());

  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = SystemError("cannot create a pipe");
    return nullptr;
  }
  server->wakeRead_.Reset(pipeEnds[0]);
  server->wakeWrite_.Reset(pipeEnds[1]);

  server->listener_.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!server->listener_.Valid()) {
    error = SystemError("cannot create a socket");
    return nullptr;
  }
  if (::bind(server->listener_.Get(), reinterpret_cast<const sockaddr*>(&bindingAddress), sizeof bindingAddress) != 0) {
    error = errno == EADDRINUSE ? "the name \"" + settings.name + "\" is taken: " + bindingPath + " exists"
                                : SystemError("cannot bind " + bindingPath);
    return nullptr;
  }
  if (::listen(server->listener_.Get(), 4) != 0) {
    error = SystemError("cannot listen on " + bindingPath);
    ::unlink(bindingPath.c_str());
    return nullptr;
  }
  // A link, not a rename: an instrument of the same name that appeared meanwhile keeps its socket.
  const bool published = ::link(bindingPath.c_str(), server->socketPath_.c_str()) == 0;
  const int publishError = errno;
  ::unlink(bindingPath.c_str());
  if (!published) {
    errno = publishError;
    error = publishError == EEXIST ? "the name \"" + settings.name + "\" is taken: " + server->socketPath_ + " exists"
                                   : SystemError("cannot publish " + server->socketPath_);
    return nullptr;
  }
  struct stat bound {};
  if (::stat(server->socketPath_.c_str(), &bound) == 0) server->socketInode_ = bound.st_ino;
  return server;
}

std::unique_ptr<InstrumentServer> InstrumentServer::CreateOnRawMidi(InstrumentSession& session,
                                                                    const std::string& path,
                                                                    unsigned baud, const Clock& clock,
                                                                    MessageLog* log, std::string& error) {
  std::unique_ptr<InstrumentServer> server(new InstrumentServer(session, {"", "", baud}, clock, log));
  server->socketPath_ = path;
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = SystemError("cannot create a pipe");
    return nullptr;
  }
  server->wakeRead_.Reset(pipeEnds[0]);
  server->wakeWrite_.Reset(pipeEnds[1]);
  server->connection_.Reset(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!server->connection_.Valid()) {
    error = SystemError("cannot open " + path);
    return nullptr;
  }
  server->rawMidi_ = true;
  session.Reset();
  return server;
}

InstrumentServer::InstrumentServer(InstrumentSession& session, const ServerSettings& settings,
                                   const Clock& clock, MessageLog* log)
    : session_(session),
      clock_(clock),
      log_(log),
      readPacer_(settings.baud),
      writePacer_(settings.baud) {}

InstrumentServer::~InstrumentServer() {
  connection_.Reset();
  listener_.Reset();
  // Removes the socket only while it is still the one bound here.
  struct stat current {};
  if (socketInode_ != 0 && ::lstat(socketPath_.c_str(), &current) == 0 &&
      current.st_ino == socketInode_) {
    ::unlink(socketPath_.c_str());
  }
}

void InstrumentServer::Stop() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite_.Get(), &byte, 1);
}

bool InstrumentServer::Run(std::string& error) {
  for (;;) {
    WriteOutput();
    if (connection_.Valid() && session_.DisconnectRequested() && pending_.empty()) {
      CloseConnection("closed by a fault rule");
    }
    std::array<pollfd, 3> fds{};
    fds[0] = {wakeRead_.Get(), POLLIN, 0};
    fds[1] = {listener_.Get(), POLLIN, 0};
    nfds_t count = 2;
    int timeoutMs = -1;
    if (connection_.Valid()) {
      // One reading for both what to watch and how long: read twice, the read allowance could
      // come back in between and leave the loop watching nothing, forever.
      const TimePoint now = clock_.Now();
      const PollPlan plan = PlanPoll(now, readPacer_, writePacer_, !pending_.empty(),
                                     session_.NextOutputTime(now));
      // A hang-up is reported whatever is asked for; while the read allowance is spent it
      // could not be acted on and would wake the loop at once, again and again, until the
      // allowance returns. With nothing to watch, the time-out alone brings the loop back.
      fds[2] = {plan.events != 0 ? connection_.Get() : -1, plan.events, 0};
      count = 3;
      timeoutMs = plan.timeoutMs;
    }
    if (::poll(fds.data(), count, timeoutMs) < 0) {
      if (errno == EINTR) continue;
      error = SystemError("poll failed");
      return false;
    }
    if (fds[0].revents != 0) return true;
    // The served connection first: a program that closed and at once connected again must
    // find its old connection gone, not be turned away as a second one.
    if (count == 3 && connection_.Valid()) {
      if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
      if (connection_.Valid() && (fds[2].revents & POLLOUT)) {
        // A connection lost while writing has been closed inside; the loop goes on serving.
        (void)FlushPending();
      }
    }
    if (fds[1].revents & POLLIN) Accept();
  }
}

void InstrumentServer::Accept() {
  UniqueFd incoming(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!incoming.Valid()) return;
  if (connection_.Valid()) {
    std::uint8_t byte = 0;
    const bool peerClosed = ::recv(connection_.Get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    // Like a cable, the device serves one program; a second one is turned away at once.
    if (!peerClosed) return;
    CloseConnection("closed by the program");
  }
  connection_ = std::move(incoming);
  session_.Reset();
  if (log_ != nullptr) log_->Note("connection opened");
}

void InstrumentServer::CloseConnection(const char* why) {
  connection_.Reset();
  pending_.clear();
  pendingOffset_ = 0;
  session_.Reset();
  if (log_ != nullptr) log_->Note(std::string("connection ") + why);
}

void InstrumentServer::ReadInput() {
  std::array<std::uint8_t, kReadChunk> buffer{};
  const std::size_t budget = std::min(readPacer_.Budget(clock_.Now()), buffer.size());
  if (budget == 0) return;
  const ssize_t got = rawMidi_ ? ::read(connection_.Get(), buffer.data(), budget)
                               : ::recv(connection_.Get(), buffer.data(), budget, 0);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (got <= 0) {
    CloseConnection("closed by the program");
    return;
  }
  readPacer_.Spend(static_cast<std::size_t>(got), clock_.Now());
  session_.Feed(std::span(buffer).first(static_cast<std::size_t>(got)));
}

void InstrumentServer::WriteOutput() {
  if (!connection_.Valid()) return;
  while (FlushPending() && pending_.empty()) {
    const TimePoint now = clock_.Now();
    const std::size_t budget = std::min(writePacer_.Budget(now), kWriteSlice);
    if (budget == 0) return;
    PendingSink sink(pending_);
    const std::size_t written = session_.Pump(sink, budget);
    if (written == 0) return;
    writePacer_.Spend(written, now);
  }
}

// Sends what is pending, one session write per send; false when the connection broke.
bool InstrumentServer::FlushPending() {
  while (!pending_.empty()) {
    const protocol::Bytes& front = pending_.front();
    const std::uint8_t* data = front.data() + pendingOffset_;
    const std::size_t left = front.size() - pendingOffset_;
    const ssize_t sent = rawMidi_ ? ::write(connection_.Get(), data, left)
                                  : ::send(connection_.Get(), data, left, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (sent < 0) {
      CloseConnection("lost while writing");
      return false;
    }
    pendingOffset_ += static_cast<std::size_t>(sent);
    if (pendingOffset_ == front.size()) {
      pending_.pop_front();
      pendingOffset_ = 0;
    }
  }
  return true;
}

}  // namespace vantrel::emulator

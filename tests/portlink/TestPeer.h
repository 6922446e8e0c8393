#pragma once
// The providing side of a virtual MIDI device, for tests: listens on <folder>/<name>.midi,
// accepts one connection and reads or writes raw bytes with deadlines, so a test never hangs on
// a library that misbehaves.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/DeviceSocket.h"

namespace vantrel::portlink::testing {

inline constexpr std::chrono::milliseconds kDeadline{10000};

class TestPeer {
 public:
  TestPeer(const std::string& folder, const std::string& name)
      : listener_(folder + "/" + name + ".midi") {}
  ~TestPeer() { CloseConnection(); }
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  bool Accept() {
    if (!listener_.Listening() || !Wait(listener_.Fd(), POLLIN)) {
      return false;
    }
    connection_ = ::accept4(listener_.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
    return connection_ >= 0;
  }

  // Writes everything, in pieces of at most |piece| bytes; false once the library is gone.
  bool Write(const std::vector<std::uint8_t>& bytes, std::size_t piece = SIZE_MAX) {
    for (std::size_t at = 0; at < bytes.size();) {
      if (!Wait(connection_, POLLOUT)) {
        return false;
      }
      const ssize_t n = ::send(connection_, bytes.data() + at, std::min(piece, bytes.size() - at),
                               MSG_NOSIGNAL);
      if (n <= 0) {
        return false;
      }
      at += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Reads exactly |count| bytes, or fewer when the deadline passes or the library hangs up.
  std::vector<std::uint8_t> Read(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t at = 0;
    while (at < count && Wait(connection_, POLLIN)) {
      const ssize_t n = ::recv(connection_, bytes.data() + at, count - at, 0);
      if (n <= 0) {
        break;
      }
      at += static_cast<std::size_t>(n);
    }
    bytes.resize(at);
    return bytes;
  }

  // True when the library has closed its end.
  bool WaitForHangUp() {
    std::uint8_t byte;
    while (Wait(connection_, POLLIN)) {
      if (::recv(connection_, &byte, 1, 0) <= 0) {
        return true;
      }
    }
    return false;
  }

  void CloseConnection() {
    if (connection_ >= 0) {
      ::close(connection_);
      connection_ = -1;
    }
  }

 private:
  static bool Wait(int fd, short events) {
    pollfd pfd{fd, events, 0};
    return ::poll(&pfd, 1, static_cast<int>(kDeadline.count())) == 1;
  }

  vantrel::testing::DeviceListener listener_;
  int connection_ = -1;
};

}  // namespace vantrel::portlink::testing

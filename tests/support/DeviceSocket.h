#pragma once
// A virtual device's socket file, as tests and benchmarks play the program that provides it:
// bound with nobody listening (enough for anything that only lists the devices), or listening
// for the library's connection.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace vantrel::testing {

// The socket address of `path`; none when the path is too long for one.
inline std::optional<sockaddr_un> DeviceSocketAddress(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// False when the path is too long for a socket address or the socket cannot be bound.
inline bool MakeDeviceSocket(const std::filesystem::path& path) {
  const auto address = DeviceSocketAddress(path);
  if (!address) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
  ::close(fd);
  return bound;
}

// The providing side of a device: listens on `path` from construction and removes the file it
// made at the end. Accepting and what goes over a connection are the owner's.
class DeviceListener {
 public:
  explicit DeviceListener(std::filesystem::path path, int backlog = 4) : path_(std::move(path)) {
    const auto address = DeviceSocketAddress(path_);
    if (!address) {
      errno = ENAMETOOLONG;
      return;
    }
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    if (!bound_ || ::listen(fd_, backlog) != 0) {
      const int error = errno;
      ::close(fd_);
      fd_ = -1;
      errno = error;
    }
  }
  ~DeviceListener() {
    if (fd_ >= 0) ::close(fd_);
    if (bound_) ::unlink(path_.c_str());
  }
  DeviceListener(const DeviceListener&) = delete;
  DeviceListener& operator=(const DeviceListener&) = delete;

  // False when the socket could not be made, bound or set listening; errno says why.
  bool Listening() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool bound_ = false;
};

}  // namespace vantrel::testing

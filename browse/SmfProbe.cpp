#include "browse/SmfProbe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "smf/SmfHeader.h"

namespace vantrel {
namespace {

// Reads the first bytes of an open file for the format 1 test, and closes it; none when it is
// no open regular file. The file is opened without waiting, so a pipe or a device behind a name
// cannot stop the listing; only regular files are read.
std::optional<bool> SmfFormat1OfFd(int fd) {
  if (fd < 0) return std::nullopt;
  std::optional<bool> result;
  struct stat info{};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    std::uint8_t header[kSmfHeaderSize];
    std::size_t got = 0;
    while (got < sizeof header) {
      const ssize_t n = ::read(fd, header + got, sizeof header - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    result = IsSmfFormat1Header(std::span<const std::uint8_t>(header, got));
  }
  ::close(fd);
  return result;
}

constexpr int kProbeFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

std::optional<bool> SmfFormat1InFolder(int folderFd, const std::string& name) {
  return SmfFormat1OfFd(::openat(folderFd, name.c_str(), kProbeFlags));
}

std::optional<bool> SmfFormat1OfFile(const std::string& path) {
  return SmfFormat1OfFd(::open(path.c_str(), kProbeFlags));
}

bool IsSmfFormat1File(const std::string& path) { return SmfFormat1OfFile(path).value_or(false); }

}  // namespace vantrel

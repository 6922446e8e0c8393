#include "smf/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace vantrel {

namespace {

// Large writes go in pieces: Linux writes at most about 2 GiB per call.
constexpr std::size_t kMaxWriteChunk = std::size_t{1} << 30;

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, std::min(size, kMaxWriteChunk));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// The file a path names, with symbolic links resolved, so that replacing it keeps the links.
std::string ResolvedPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;  // the file does not exist (yet): write at the path itself
  std::string resolved(real);
  std::free(real);
  return resolved;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Gives the new file the former one's owner and group where that is allowed. Only the superuser
// may give a file away, but the owner may keep the group; otherwise the new file belongs to
// whoever converts it, which loses nothing of the song.
void KeepOwner(int fd, const struct stat& former) {
  if (::fchown(fd, former.st_uid, former.st_gid) == 0) return;
  if (::fchown(fd, static_cast<uid_t>(-1), former.st_gid) == 0) return;
}

// Makes the rename itself durable. A failure here is not reported: the rename has happened and
// the folder holds the new content either way.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

ReplaceResult ReplaceFileContent(const std::string& path, std::span<const std::uint8_t> content) {
  const std::string target = ResolvedPath(path);
  const std::string folder = FolderOf(target);

  struct stat former {};
  const bool exists = ::stat(target.c_str(), &former) == 0;
  const mode_t mode = exists ? ((former.st_mode & 07777) | S_IWUSR) : 0644;

  std::string temporary = folder + "/.vantrel-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return ReplaceResult::kCannotCreate;

  bool written = WriteAll(fd, content.data(), content.size());
  if (written && exists) KeepOwner(fd, former);
  // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
  written = written && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return ReplaceResult::kWriteFailed;
  }
  SyncFolder(folder);
  return ReplaceResult::kReplaced;
}

}  // namespace vantrel

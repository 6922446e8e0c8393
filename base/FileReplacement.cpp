#include "base/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace vantrel {

namespace {

// Linux moves at most about 2 GiB per write call.
constexpr std::size_t kMaxWriteChunk = std::size_t{1} << 30;

// Of the file's name in its temporary's: names may hold 255 bytes, and ".", ".part-", the pid
// and the counter take at most 25.
constexpr std::size_t kLongestTemporaryStem = 200;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names with symbolic links resolved; the path itself when nothing exists there
// yet (the new file is then written at the path).
std::string ResolvedPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved(real);
  std::free(real);
  return resolved;
}

// A new, empty file beside `path` that no other writer uses; -1 (errno set) when none can be made.
int CreateTemporaryBeside(const std::string& path, std::string& temporary) {
  // Unique within the process by the counter, across processes by the pid; O_EXCL settles the
  // rest. The leading dot keeps it out of ordinary listings while it is being written.
  static std::atomic<std::uint32_t> counter{0};
  const std::string folder = FolderOf(path);
  // Cut short so that a name near the file system's longest still leaves room for the suffix.
  const std::string name = NameOf(path).substr(0, kLongestTemporaryStem);
  for (int attempt = 0; attempt < 16; ++attempt) {
    temporary = folder + "/." + name + ".part-" + std::to_string(::getpid()) + "-" +
                std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int WriteAll(int fd, std::span<const std::uint8_t> content) {
  for (std::size_t done = 0; done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, std::min(content.size() - done, kMaxWriteChunk));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return errno;
    } else if (n == 0) {
      return EIO;
    }
  }
  return 0;
}

// Only the superuser may give a file away, but the owner may keep the group; otherwise the new
// file belongs to whoever wrote it, which loses nothing of its content.
void KeepOwner(int fd, const struct stat& former) {
  if (::fchown(fd, former.st_uid, former.st_gid) == 0) return;
  if (::fchown(fd, static_cast<uid_t>(-1), former.st_gid) == 0) return;
}

// Makes the rename durable. A failure is not reported: the rename has happened either way.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FileReplaceResult ReplaceFileWhole(const std::string& path, std::span<const std::uint8_t> content,
                                   const FileReplaceOptions& options) {
  const std::string target = options.links == SymlinkPolicy::kFollowLink ? ResolvedPath(path) : path;

  std::string temporary;
  const int fd = CreateTemporaryBeside(target, temporary);
  if (fd < 0) return {FileReplaceStatus::kCannotCreate, errno};

  int error = WriteAll(fd, content);
  // stat follows a link: with kReplaceLink the new file still takes the bits of the file the
  // link pointed to, as a user who replaced it by hand would expect.
  struct stat former {};
  const bool existed = ::stat(target.c_str(), &former) == 0 && S_ISREG(former.st_mode);
  if (error == 0 && existed && options.keepOwner) KeepOwner(fd, former);
  // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
  if (error == 0) {
    const bool setMode = existed || options.newFileMode.has_value();
    const mode_t mode = existed ? ((former.st_mode & 07777) | S_IWUSR) : options.newFileMode.value_or(0);
    if (setMode && ::fchmod(fd, mode) != 0) error = errno;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return {FileReplaceStatus::kWriteFailed, error};
  }
  SyncFolder(FolderOf(target));
  return {};
}

}  // namespace vantrel

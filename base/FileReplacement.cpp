#include "base/FileReplacement.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/Files.h"
#include "platform/Process.h"

namespace vantrel {

namespace {

// Linux moves at most about 2 GiB per write call.
constexpr std::size_t kMaxWriteChunk = std::size_t{1} << 30;

// Of the file's name in its temporary's: names may hold 255 bytes, and ".", ".part-", the pid
// and the counter take at most 25.
constexpr std::size_t kLongestTemporaryStem = 200;

// Split at the system's own separators too: a path the system made may use only those.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = platform::LastSeparator(path);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = platform::LastSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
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
    temporary = folder + "/." + name + ".part-" + std::to_string(platform::ProcessId()) + "-" +
                std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    const int fd = platform::CreateNewFile(temporary);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int WriteAll(int fd, std::span<const std::uint8_t> content) {
  for (std::size_t done = 0; done < content.size();) {
    const std::int64_t n =
        platform::WriteSome(fd, content.data() + done, std::min(content.size() - done, kMaxWriteChunk));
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

}  // namespace

FileReplaceResult ReplaceFileWhole(const std::string& path, std::span<const std::uint8_t> content,
                                   const FileReplaceOptions& options) {
  // With links resolved the new content goes to the file a link points to; where nothing
  // exists yet the new file is written at the path itself.
  const std::string target =
      options.links == SymlinkPolicy::kFollowLink ? platform::ResolvedPath(path) : path;

  std::string temporary;
  const int fd = CreateTemporaryBeside(target, temporary);
  if (fd < 0) return {FileReplaceStatus::kCannotCreate, errno};

  int error = WriteAll(fd, content);
  // Read through a link: with kReplaceLink the new file still takes the bits of the file the
  // link pointed to, as a user who replaced it by hand would expect.
  const std::optional<platform::FileAttributes> former = platform::RegularFileAttributes(target);
  if (error == 0 && former && options.keepOwner) platform::TakeOwner(fd, *former);
  // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
  if (error == 0) {
    constexpr unsigned kOwnerWrite = 0200;
    if (former) {
      error = platform::SetMode(fd, former->mode | kOwnerWrite);
    } else if (options.newFileMode) {
      error = platform::SetMode(fd, *options.newFileMode);
    }
  }
  if (error == 0) error = platform::SyncFile(fd);
  if (const int closed = platform::CloseFile(fd); closed != 0 && error == 0) error = closed;
  if (error == 0) error = platform::MoveOver(temporary, target);
  if (error != 0) {
    // The write's failure is what is reported; a removal that fails as well changes nothing in that.
    (void)platform::RemoveFile(temporary);
    return {FileReplaceStatus::kWriteFailed, error};
  }
  // Makes the move durable. A failure is not reported: the move has happened either way.
  platform::SyncFolder(FolderOf(target));
  return {};
}

}  // namespace vantrel

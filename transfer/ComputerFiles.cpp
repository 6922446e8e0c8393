#include "transfer/ComputerFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace vantrel {

namespace {

// Linux moves at most about 2 GiB per read or write call.
constexpr std::size_t kMaxIoChunk = std::size_t{1} << 30;

bool IsFullDiskError(int error) { return error == ENOSPC || error == EDQUOT; }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes a rename durable. A failure is not reported: the rename has happened either way.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A new, empty file beside `path` that no other writer uses; -1 when none can be made.
int CreateTemporaryBeside(const std::string& path, std::string& temporary) {
  // Unique within the process by the counter, across processes by the pid; O_EXCL settles the
  // rest. The leading dot keeps it out of ordinary listings while it is being written.
  static std::atomic<std::uint32_t> counter{0};
  const std::string folder = FolderOf(path);
  const std::string name(FileNameOf(path));
  for (int attempt = 0; attempt < 16; ++attempt) {
    temporary = folder + "/." + name + ".part-" + std::to_string(::getpid()) + "-" +
                std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool IsSafeComputerFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // A control character would reach terminals and scripts that list the folder later.
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':';
  });
}

std::string WithTrailingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

ComputerEntry LookUpComputerEntry(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return S_ISREG(info.st_mode) ? ComputerEntry::kFile : ComputerEntry::kOther;
  if (::lstat(path.c_str(), &info) == 0) return ComputerEntry::kOther;  // a dangling link
  return ComputerEntry::kNone;
}

std::optional<std::uint64_t> FileSystemFreeSpace(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.empty() ? "." : path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::optional<std::uint64_t> ComputerFileSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

WriteResult WriteFileWhole(const std::string& path, std::span<const std::uint8_t> content) {
  std::string temporary;
  const int fd = CreateTemporaryBeside(path, temporary);
  if (fd < 0) return IsFullDiskError(errno) ? WriteResult::kDiskFull : WriteResult::kCannotCreate;

  int error = 0;
  for (std::size_t done = 0; done < content.size() && error == 0;) {
    const ssize_t n = ::write(fd, content.data() + done, std::min(content.size() - done, kMaxIoChunk));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      error = errno;
    } else if (n == 0) {
      error = EIO;
    }
  }
  struct stat former {};
  if (error == 0 && ::stat(path.c_str(), &former) == 0 && S_ISREG(former.st_mode) &&
      ::fchmod(fd, (former.st_mode & 07777) | S_IWUSR) != 0) {
    error = errno;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  // The link itself is replaced, never what it points to: a received file lands in the
  // destination folder and nowhere else.
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return IsFullDiskError(error) ? WriteResult::kDiskFull : WriteResult::kWriteFailed;
  }
  SyncFolder(FolderOf(path));
  return WriteResult::kWritten;
}

ReadResult ReadFileWhole(const std::string& path, std::span<std::uint8_t> room, std::uint32_t& size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ReadResult::kCannotOpen;
  struct stat info {};
  ReadResult result = ReadResult::kRead;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    result = ReadResult::kCannotOpen;
  } else if (static_cast<std::uint64_t>(info.st_size) > room.size()) {
    result = ReadResult::kTooLarge;
  } else {
    const auto length = static_cast<std::size_t>(info.st_size);
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = ::read(fd, room.data() + done, std::min(length - done, kMaxIoChunk));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // One byte more than the length said means the file grew while it was read.
    std::uint8_t extra = 0;
    if (done != length || ::read(fd, &extra, 1) != 0) result = ReadResult::kReadFailed;
    size = static_cast<std::uint32_t>(done);
  }
  ::close(fd);
  return result;
}

}  // namespace vantrel

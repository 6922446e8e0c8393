#include "transfer/ComputerFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/FileReplacement.h"

namespace vantrel {

namespace {

// Linux moves at most about 2 GiB per read or write call.
constexpr std::size_t kMaxIoChunk = std::size_t{1} << 30;

bool IsFullDiskError(int error) { return error == ENOSPC || error == EDQUOT; }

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

namespace {
DeadlineClock& ClockOf(const ComputerLookUps& lookUps) {
  return lookUps.clock != nullptr ? *lookUps.clock : SystemDeadlineClock();
}
}  // namespace

std::optional<bool> ComputerLookUps::IsFolder(const std::string& path) const {
  return CallWithDeadline<bool>(ClockOf(*this), kFileSystemAnswerTime, [query = isFolder, path] {
    if (query) return query(path);
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  });
}

std::optional<ComputerEntry> ComputerLookUps::Entry(const std::string& path) const {
  return CallWithDeadline<ComputerEntry>(ClockOf(*this), kFileSystemAnswerTime, [query = entry, path] {
    return query ? query(path) : LookUpComputerEntry(path);
  });
}

std::optional<std::optional<std::uint64_t>> ComputerLookUps::FileSize(const std::string& path) const {
  return CallWithDeadline<std::optional<std::uint64_t>>(ClockOf(*this), kFileSystemAnswerTime,
                                                        [query = fileSize, path] {
                                                          return query ? query(path) : ComputerFileSize(path);
                                                        });
}

std::optional<std::uint64_t> ComputerLookUps::FreeSpace(const FreeSpaceProbe& probe, const std::string& path) const {
  return CallWithDeadline<std::optional<std::uint64_t>>(ClockOf(*this), kFileSystemAnswerTime,
                                                        [probe, path] {
                                                          return probe ? probe(path) : FileSystemFreeSpace(path);
                                                        })
      .value_or(std::nullopt);
}

WriteResult WriteFileWhole(const std::string& path, std::span<const std::uint8_t> content) {
  // The link itself is replaced, never what it points to: a received file lands in the
  // destination folder and nowhere else.
  const FileReplaceResult result = ReplaceFileWhole(
      path, content, {.links = SymlinkPolicy::kReplaceLink, .newFileMode = std::nullopt, .keepOwner = false});
  switch (result.status) {
    case FileReplaceStatus::kReplaced:
      return WriteResult::kWritten;
    case FileReplaceStatus::kCannotCreate:
      return IsFullDiskError(result.error) ? WriteResult::kDiskFull : WriteResult::kCannotCreate;
    case FileReplaceStatus::kWriteFailed:
      break;
  }
  return IsFullDiskError(result.error) ? WriteResult::kDiskFull : WriteResult::kWriteFailed;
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

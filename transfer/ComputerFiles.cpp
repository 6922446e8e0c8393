/*
 * Helpers for the computer side of a transfer: a test for names received from the card, path
 * pieces, what stands at a path, and whole-file writes and reads. File-system look-ups run through
 * CallWithDeadline or StartDeadlineCall on an injectable clock, bounded by kFileSystemAnswerTime,
 * and give an empty optional when the call has not returned in time. Each look-up of
 * ComputerLookUps uses its stored query when one is set and the platform call otherwise. The batch
 * look-ups spread many paths over at most kMostCalls calls that share one deadline.
 */
#include "transfer/ComputerFiles.h"

#include <algorithm>
#include <cerrno>

#include "base/FileReplacement.h"
#include "platform/Files.h"

namespace vantrel {

namespace {

// Linux moves at most about 2 GiB per read or write call.
constexpr std::size_t kMaxIoChunk = std::size_t{1} << 30;

// A full disk and an exceeded quota (where the platform defines EDQUOT) both count as no room.
bool IsFullDiskError(int error) {
#ifdef EDQUOT
  if (error == EDQUOT) return true;
#endif
  return error == ENOSPC;
}

}  // namespace

bool IsSafeComputerFileName(std::string_view name) {
  // Rejects the empty name and the two dot entries, which would name the folder itself or its
  // parent; bytes 0x80 and up pass.
  if (name.empty() || name == "." || name == "..") return false;
  // A control character would reach terminals and scripts that list the folder later.
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':';
  });
}

std::string WithTrailingSlash(std::string folder) {
  // An empty folder stays empty; "out" becomes "out/", and "out/" is left alone.
  if (!folder.empty() && !platform::IsSeparator(folder.back())) folder += '/';
  return folder;
}

std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = platform::LastSeparator(path);
  // "a/b.mid" gives "b.mid"; a path with no separator comes back whole, and one ending in a
  // separator gives an empty view.
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

ComputerEntry LookUpComputerEntry(const std::string& path) {
  // Links are followed first, so a link to a file is kFile, while a folder, device or the like is
  // kOther.
  switch (platform::KindOf(path, true)) {
    case platform::EntryKind::kFile:
      return ComputerEntry::kFile;
    case platform::EntryKind::kNone:
      // A dangling link still stands in the way.
      return platform::KindOf(path, false) == platform::EntryKind::kNone ? ComputerEntry::kNone
                                                                         : ComputerEntry::kOther;
    default:
      return ComputerEntry::kOther;
  }
}

std::optional<std::uint64_t> FileSystemFreeSpace(const std::string& path) {
  return platform::FreeSpace(path);
}

std::optional<std::uint64_t> ComputerFileSize(const std::string& path) {
  return platform::FileSize(path);
}

namespace {
DeadlineClock& ClockOf(const ComputerLookUps& lookUps) {
  // Without an injected clock, every deadline is measured on the system clock.
  return lookUps.clock != nullptr ? *lookUps.clock : SystemDeadlineClock();
}
}  // namespace

std::optional<bool> ComputerLookUps::IsFolder(const std::string& path) const {
  // Query and path are captured by value; without a stored query it answers from the platform,
  // following links.
  return CallWithDeadline<bool>(ClockOf(*this), kFileSystemAnswerTime, [query = isFolder, path] {
    if (query) return query(path);
    return platform::KindOf(path, true) == platform::EntryKind::kFolder;
  });
}

std::optional<ComputerEntry> ComputerLookUps::Entry(const std::string& path) const {
  return CallWithDeadline<ComputerEntry>(ClockOf(*this), kFileSystemAnswerTime, [query = entry, path] {
    return query ? query(path) : LookUpComputerEntry(path);
  });
}

namespace {

// The most calls one look-up starts: up to this many paths each get their own, so that one that
// hangs keeps no other from answering; more share the calls evenly, so that a batch of
// thousands of names needs few threads.
constexpr std::size_t kMostCalls = 64;

// `ask` for every path, on calls all started at once and waited for until one deadline. A path
// whose call has not answered gets none.
template <typename T, typename Ask>
std::vector<std::optional<T>> AskSideBySide(const ComputerLookUps& lookUps, const std::vector<std::string>& paths,
                                            const Ask& ask) {
  // The deadline is fixed once, before any call starts, so the whole batch waits at most
  // kFileSystemAnswerTime however many calls it has.
  DeadlineClock& clock = ClockOf(lookUps);
  const DeadlineClock::TimePoint deadline = clock.Now() + kFileSystemAnswerTime;
  // Rounds up: 64 paths or fewer get one call each; 100 take 2 per call on 50 calls; 130 take 3
  // per call on 44 calls. No paths start no calls and give an empty result.
  const std::size_t perCall = std::max<std::size_t>(1, (paths.size() + kMostCalls - 1) / kMostCalls);
  std::vector<PendingCall<std::vector<T>>> calls;
  for (std::size_t first = 0; first < paths.size(); first += perCall) {
    std::vector<std::string> share(paths.begin() + static_cast<std::ptrdiff_t>(first),
                                   paths.begin() + static_cast<std::ptrdiff_t>(std::min(paths.size(), first + perCall)));
    calls.push_back(StartDeadlineCall<std::vector<T>>(clock, [ask, share = std::move(share)] {
      std::vector<T> answers;
      answers.reserve(share.size());
      for (const std::string& path : share) answers.push_back(ask(path));
      return answers;
    }));
  }
  std::vector<std::optional<T>> answers;
  answers.reserve(paths.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const std::optional<std::vector<T>> share = calls[i].WaitUntil(deadline);
    // The last call may hold fewer: with 130 paths and 3 per call, call 43 starts at path 129 and
    // holds 1.
    const std::size_t count = std::min(perCall, paths.size() - i * perCall);
    for (std::size_t k = 0; k < count; ++k) {
      // A share that has not answered leaves every one of its paths without an answer, even those
      // whose look-up had finished.
      answers.push_back(share ? std::optional<T>((*share)[k]) : std::nullopt);
    }
  }
  return answers;
}

ComputerKind KindAt(const std::string& path) {
  switch (platform::KindOf(path, true)) {
    case platform::EntryKind::kNone: return ComputerKind::kNone;
    case platform::EntryKind::kFile: return ComputerKind::kFile;
    case platform::EntryKind::kFolder: return ComputerKind::kFolder;
    default: return ComputerKind::kOther;
  }
}

}  // namespace

std::vector<std::optional<ComputerEntry>> ComputerLookUps::Entries(const std::vector<std::string>& paths) const {
  return AskSideBySide<ComputerEntry>(*this, paths, [query = entry](const std::string& path) {
    return query ? query(path) : LookUpComputerEntry(path);
  });
}

std::vector<std::optional<ComputerKind>> ComputerLookUps::Kinds(const std::vector<std::string>& paths) const {
  return AskSideBySide<ComputerKind>(*this, paths, [query = kind](const std::string& path) {
    return query ? query(path) : KindAt(path);
  });
}

// The outer optional says whether the call answered in time, the inner one whether a size was
// found.
std::vector<std::optional<std::optional<std::uint64_t>>> ComputerLookUps::FileSizes(
    const std::vector<std::string>& paths) const {
  return AskSideBySide<std::optional<std::uint64_t>>(*this, paths, [query = fileSize](const std::string& path) {
    return query ? query(path) : ComputerFileSize(path);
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
  // Each failure status whose error is a full disk becomes kDiskFull, so the caller can tell no
  // room from other failures.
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
  const int fd = platform::OpenForReading(path);
  if (fd < 0) return ReadResult::kCannotOpen;
  const std::optional<std::uint64_t> fileSize = platform::RegularFileSize(fd);
  ReadResult result = ReadResult::kRead;
  // An open descriptor that yields no size counts as a file that cannot be opened.
  if (!fileSize) {
    result = ReadResult::kCannotOpen;
  } else if (*fileSize > room.size()) {
    result = ReadResult::kTooLarge;
  } else {
    const auto length = static_cast<std::size_t>(*fileSize);
    std::size_t done = 0;
    while (done < length) {
      const std::int64_t n = platform::ReadSome(fd, room.data() + done, std::min(length - done, kMaxIoChunk));
      // A read interrupted by a signal is retried; any other error, or an end of file before
      // length, stops the loop with done short.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // One byte more than the length said means the file grew while it was read.
    std::uint8_t extra = 0;
    if (done != length || platform::ReadSome(fd, &extra, 1) != 0) result = ReadResult::kReadFailed;
    // size reports the bytes read even when the result is kReadFailed.
    size = static_cast<std::uint32_t>(done);
  }
  (void)platform::CloseFile(fd);  // read only: closing cannot lose anything that was read
  return result;
}

}  // namespace vantrel

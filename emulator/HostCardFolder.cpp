/*
 * Serves the card interface from a host directory whose descriptor is opened once as the card
 * root. Each path operation parses the card path and walks down from the root one folder at a time
 * with openat. At each step it matches the card name against a sorted, case-blind listing of the
 * host folder, so a card name reaches its host entry whatever its letter case. Host entries stay
 * invisible when their names are not card names, when they are neither plain files nor folders, or
 * when a file is too large for a 28-bit size. Free space is the configured capacity less the bytes
 * of visible files, recounted on each call. The write-protect setting and the host owner-write
 * bits become the card's refusals.
 */
#include "emulator/HostCardFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "emulator/CardNames.h"

namespace vantrel::emulator {
namespace {

// A card folder tree deeper than this is not walked when counting used bytes; no real card
// nests that deep, and a bound keeps a hostile host tree from exhausting descriptors.
constexpr int kMaxFolderDepth = 32;

// hostName is the exact host spelling, used for every later system call; size is 0 for folders.
struct HostEntry {
  std::string hostName;
  bool folder = false;
  bool readOnly = false;
  std::uint64_t size = 0;
};

// A parsed card path resolved as far as its parent folder.
struct ResolvedPath {
  // An owned descriptor of the parent folder. It is invalid when some folder on the way is missing
  // or is a file, and then entry stays empty.
  UniqueFd parent;
  std::string name;                // the last card name as the message gave it
  std::optional<HostEntry> entry;  // the host entry of that name, if there is one
  bool parentReadOnly = false;
};

// O_DIRECTORY makes a file fail to open as a folder, and O_NOFOLLOW refuses a symbolic link in the
// last name, so each step of a walk opens a real folder or fails.
constexpr int kOpenFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// AT_SYMLINK_NOFOLLOW describes a link itself, which is neither folder nor regular file, so links,
// devices and sockets are dropped. So is any file above the 28-bit limit. Read-only means the
// owner write bit is clear.
std::optional<HostEntry> DescribeEntry(int folderFd, const char* hostName) {
  struct stat info {};
  if (::fstatat(folderFd, hostName, &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  const bool folder = S_ISDIR(info.st_mode);
  if (!folder && !S_ISREG(info.st_mode)) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (!folder && size > kMaxCardNumber) return std::nullopt;
  return HostEntry{hostName, folder, (info.st_mode & S_IWUSR) == 0, folder ? 0 : size};
}

// The entries the card shows, in the card's order: by name without letter case. Of host
// names that differ only in letter case the card sees the first in byte order.
std::vector<HostEntry> ReadFolder(int folderFd) {
  std::vector<HostEntry> entries;
  // fdopendir takes over the descriptor it is given and closedir closes it, so a fresh descriptor
  // of the same folder is opened here and the caller's folderFd stays open.
  const int listFd = ::openat(folderFd, ".", kOpenFolderFlags);
  if (listFd < 0) return entries;
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return entries;
  }
  while (const dirent* item = ::readdir(dir)) {
    // This drops "." and ".." along with every host name the card could not hold; List adds the
    // dot entries itself.
    if (!IsCardFileName(item->d_name)) continue;
    if (auto entry = DescribeEntry(folderFd, item->d_name)) entries.push_back(std::move(*entry));
  }
  ::closedir(dir);
  // Sorts case-blind, with byte order breaking ties, so "A.MID" sorts before "a.mid". unique then
  // keeps the first of each case-blind run, which is the spelling that comes first in byte order.
  std::sort(entries.begin(), entries.end(), [](const HostEntry& a, const HostEntry& b) {
    if (CardNameLess(a.hostName, b.hostName)) return true;
    if (CardNameLess(b.hostName, a.hostName)) return false;
    return a.hostName < b.hostName;
  });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const HostEntry& a, const HostEntry& b) {
                              return SameCardName(a.hostName, b.hostName);
                            }),
                entries.end());
  return entries;
}

// Reads and sorts the whole folder on each lookup; the result carries the host spelling of the
// card name.
std::optional<HostEntry> FindEntry(int folderFd, std::string_view cardName) {
  for (HostEntry& entry : ReadFolder(folderFd)) {
    if (SameCardName(entry.hostName, cardName)) return std::move(entry);
  }
  return std::nullopt;
}

UniqueFd OpenSubfolder(int folderFd, std::string_view cardName) {
  const std::optional<HostEntry> entry = FindEntry(folderFd, cardName);
  if (!entry || !entry->folder) return UniqueFd{};
  return UniqueFd(::openat(folderFd, entry->hostName.c_str(), kOpenFolderFlags));
}

// Starts from a fresh descriptor of the root so the caller owns what it gets back. After a failed
// step the descriptor stays invalid to the end, and an empty name list gives the root itself.
UniqueFd OpenFolder(int rootFd, const std::vector<std::string>& names) {
  UniqueFd folder(::openat(rootFd, ".", kOpenFolderFlags));
  for (const std::string& name : names) {
    if (!folder.Valid()) break;
    folder = OpenSubfolder(folder.Get(), name);
  }
  return folder;
}

// A failed fstat counts as writable.
bool FolderIsReadOnly(int folderFd) {
  struct stat info {};
  return ::fstat(folderFd, &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

// nullopt for an invalid path or the card root; a path whose parent folder is missing
// resolves with an invalid parent descriptor.
std::optional<ResolvedPath> Resolve(int rootFd, std::string_view path) {
  // For example "0:\SONGS\A.MID" gives name "A.MID" with SONGS as parent, and entry is set only if
  // SONGS holds A.MID in some letter case. "0:" gives nullopt, so the root itself is never a
  // target.
  std::optional<std::vector<std::string>> names = ParseCardPath(path);
  if (!names || names->empty()) return std::nullopt;
  ResolvedPath resolved;
  resolved.name = names->back();
  names->pop_back();
  resolved.parent = OpenFolder(rootFd, *names);
  if (resolved.parent.Valid()) {
    resolved.entry = FindEntry(resolved.parent.Get(), resolved.name);
    resolved.parentReadOnly = FolderIsReadOnly(resolved.parent.Get());
  }
  return resolved;
}

// Only visible file sizes count: hidden host files, folders themselves and anything deeper than
// kMaxFolderDepth levels add nothing.
std::uint64_t UsedBytes(int folderFd, int depth) {
  std::uint64_t used = 0;
  for (const HostEntry& entry : ReadFolder(folderFd)) {
    if (!entry.folder) {
      used += entry.size;
    } else if (depth < kMaxFolderDepth) {
      UniqueFd child(::openat(folderFd, entry.hostName.c_str(), kOpenFolderFlags));
      if (child.Valid()) used += UsedBytes(child.Get(), depth + 1);
    }
  }
  return used;
}

class HostFileReader final : public CardFileReader {
 public:
  HostFileReader(UniqueFd file, std::uint32_t size) : file_(std::move(file)), size_(size) {}
  std::uint32_t Size() const override { return size_; }
  std::size_t Read(std::span<std::uint8_t> buffer) override {
    std::size_t filled = 0;
    // Reads until the buffer is full, retrying after a signal. A short count therefore means end
    // of file or an error, and bytes read before an error are still returned.
    while (filled < buffer.size()) {
      const ssize_t got = ::read(file_.Get(), buffer.data() + filled, buffer.size() - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      filled += static_cast<std::size_t>(got);
    }
    return filled;
  }

 private:
  UniqueFd file_;
  std::uint32_t size_;
};

class HostFileWriter final : public CardFileWriter {
 public:
  HostFileWriter(UniqueFd file, std::uint32_t size) : file_(std::move(file)), room_(size) {}
  bool Append(std::span<const std::uint8_t> bytes) override {
    // The free space was checked for the announced size; nothing beyond it is written.
    if (bytes.size() > room_) return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t put = ::write(file_.Get(), bytes.data() + written, bytes.size() - written);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      written += static_cast<std::size_t>(put);
    }
    room_ -= bytes.size();
    return true;
  }
  // EINVAL means the descriptor does not support synchronisation, and that is taken as success.
  bool Finish() override { return ::fsync(file_.Get()) == 0 || errno == EINVAL; }

 private:
  UniqueFd file_;
  std::size_t room_;
};

}  // namespace

std::unique_ptr<HostCardFolder> HostCardFolder::Open(const HostCardSettings& settings,
                                                     std::string& error) {
  // There is no O_NOFOLLOW here, so the configured folder may itself be a symbolic link; links
  // inside it are still not followed.
  UniqueFd root(::open(settings.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.Valid()) {
    error = "cannot use \"" + settings.folder + "\" as the card: " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<HostCardFolder>(new HostCardFolder(std::move(root), settings));
}

HostCardFolder::HostCardFolder(UniqueFd root, const HostCardSettings& settings)
    : root_(std::move(root)), capacity_(settings.capacity), writeProtected_(settings.writeProtected) {}

// The order of the checks decides which error is reported: name, protection, missing parent, an
// existing entry in any letter case, read-only parent, then no free space. "0:\NEW.DIR" is
// InvalidName because a folder name takes no dot, and the folder keeps the letter case the message
// used.
CardError HostCardFolder::CreateFolder(std::string_view path) {
  std::optional<ResolvedPath> target = Resolve(root_.Get(), path);
  if (!target || !IsCardFolderName(target->name)) return CardError::InvalidName;
  if (writeProtected_) return CardError::WriteProtected;
  if (!target->parent.Valid()) return CardError::NotFound;
  if (target->entry) return CardError::Exists;
  if (target->parentReadOnly) return CardError::ReadOnly;
  if (FreeBytes() == 0) return CardError::Full;
  // EEXIST also covers an entry that appeared after the lookup, or a host entry the card does not
  // show.
  if (::mkdirat(target->parent.Get(), target->name.c_str(), 0777) != 0) {
    return errno == EEXIST ? CardError::Exists : CardError::Failed;
  }
  return CardError::None;
}

CardError HostCardFolder::DeleteFile(std::string_view path) {
  std::optional<ResolvedPath> target = Resolve(root_.Get(), path);
  if (!target) return CardError::InvalidName;
  if (writeProtected_) return CardError::WriteProtected;
  // A missing parent folder leaves entry empty, so that also reports NotFound; the host spelling
  // from the listing is what gets removed.
  if (!target->entry || target->entry->folder) return CardError::NotFound;
  if (target->entry->readOnly) return CardError::ReadOnly;
  if (::unlinkat(target->parent.Get(), target->entry->hostName.c_str(), 0) != 0) {
    return CardError::Failed;
  }
  return CardError::None;
}

CardError HostCardFolder::DeleteFolder(std::string_view path) {
  std::optional<ResolvedPath> target = Resolve(root_.Get(), path);
  if (!target) return CardError::InvalidName;
  if (writeProtected_) return CardError::WriteProtected;
  if (!target->entry || !target->entry->folder) return CardError::NotFound;
  if (target->entry->readOnly) return CardError::ReadOnly;
  // Host entries the card does not show still keep the folder: the host refuses to remove it.
  if (::unlinkat(target->parent.Get(), target->entry->hostName.c_str(), AT_REMOVEDIR) != 0) {
    // The host reports a non-empty folder with either ENOTEMPTY or EEXIST.
    return (errno == ENOTEMPTY || errno == EEXIST) ? CardError::NotEmpty : CardError::Failed;
  }
  return CardError::None;
}

CardError HostCardFolder::Rename(std::string_view oldPath, std::string_view newPath) {
  const std::optional<std::vector<std::string>> oldNames = ParseCardPath(oldPath);
  const std::optional<std::vector<std::string>> newNames = ParseCardPath(newPath);
  // Both paths must parse to the same depth with the same folders, compared without letter case,
  // and the root cannot be renamed. "0:\A\X.MID" to "0:\a\Y.MID" passes, but "0:\A\X.MID" to
  // "0:\B\X.MID" is InvalidName.
  if (!oldNames || !newNames || oldNames->empty() || oldNames->size() != newNames->size() ||
      !std::equal(oldNames->begin(), oldNames->end() - 1, newNames->begin(), SameCardName)) {
    return CardError::InvalidName;
  }
  std::optional<ResolvedPath> source = Resolve(root_.Get(), oldPath);
  if (writeProtected_) return CardError::WriteProtected;
  if (!source || !source->entry) return CardError::NotFound;
  if (source->entry->readOnly) return CardError::ReadOnly;
  const std::string& newName = newNames->back();
  // The exact same spelling counts as success with nothing done.
  if (newName == source->entry->hostName) return CardError::None;
  // Only the letter case may change when the new name is the entry's own.
  if (!SameCardName(newName, source->entry->hostName) && FindEntry(source->parent.Get(), newName)) {
    return CardError::Exists;
  }
  const int parent = source->parent.Get();
  // RENAME_NOREPLACE makes the host refuse rather than overwrite an entry that appeared after the
  // lookup or that the card does not show.
  if (::renameat2(parent, source->entry->hostName.c_str(), parent, newName.c_str(),
                  RENAME_NOREPLACE) != 0) {
    return errno == EEXIST ? CardError::Exists : CardError::Failed;
  }
  return CardError::None;
}

std::optional<std::vector<CardEntry>> HostCardFolder::List(std::string_view folderPath,
                                                           std::string_view pattern) {
  const std::optional<std::vector<std::string>> names = ParseCardPath(folderPath);
  if (!names) return std::nullopt;
  UniqueFd folder = OpenFolder(root_.Get(), *names);
  if (!folder.Valid()) return std::nullopt;
  std::vector<CardEntry> entries;
  // The root gets no dot entries; in a sub-folder they are still filtered by the pattern.
  if (!names->empty()) {
    // A sub-folder of a FAT card begins with its own entry and its parent's.
    for (const char* dots : {".", ".."}) {
      if (MatchesCardPattern(pattern, dots)) entries.push_back({dots, kAttributeFolder, 0});
    }
  }
  for (const HostEntry& entry : ReadFolder(folder.Get())) {
    if (!MatchesCardPattern(pattern, entry.hostName)) continue;
    std::uint8_t attribute = entry.readOnly ? kAttributeReadOnly : 0;
    if (entry.folder) attribute |= kAttributeFolder;
    // The cast cannot lose bits, because DescribeEntry drops files above kMaxCardNumber and
    // folders carry 0.
    entries.push_back({entry.hostName, attribute, static_cast<std::uint32_t>(entry.size)});
  }
  return entries;
}

std::uint64_t HostCardFolder::FreeBytes() {
  // Recounted from the host on every call. When the host holds more than the capacity, the card
  // reports 0 rather than wrapping.
  const std::uint64_t used = UsedBytes(root_.Get(), 0);
  return used >= capacity_ ? 0 : capacity_ - used;
}

std::unique_ptr<CardFileReader> HostCardFolder::OpenForReading(std::string_view path) {
  std::optional<ResolvedPath> target = Resolve(root_.Get(), path);
  if (!target || !target->entry || target->entry->folder) return nullptr;
  UniqueFd file(::openat(target->parent.Get(), target->entry->hostName.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  // The opened file is checked again because it may have changed since the listing, and its size
  // comes from the opened file, not the listing.
  if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > kMaxCardNumber) {
    return nullptr;
  }
  return std::make_unique<HostFileReader>(std::move(file), static_cast<std::uint32_t>(info.st_size));
}

std::unique_ptr<CardFileWriter> HostCardFolder::OpenForWriting(std::string_view path,
                                                               std::uint32_t size,
                                                               CardError& error) {
  std::optional<ResolvedPath> target = Resolve(root_.Get(), path);
  error = CardError::None;
  if (!target) {
    error = CardError::InvalidName;
  } else if (writeProtected_) {
    error = CardError::WriteProtected;
  } else if (!target->parent.Valid()) {
    error = CardError::NotFound;
  } else if (target->entry && target->entry->folder) {
    error = CardError::Exists;
  } else if ((target->entry && target->entry->readOnly) || target->parentReadOnly) {
    error = CardError::ReadOnly;
  } else if (size > FreeBytes() + (target->entry ? target->entry->size : 0)) {
    error = CardError::Full;
  }
  if (error != CardError::None) return nullptr;
  // An existing file keeps its host spelling, so writing "0:\A.MID" over "a.mid" leaves "a.mid"; a
  // new file takes the message's spelling. O_TRUNC empties the old content as the open succeeds.
  const std::string& hostName = target->entry ? target->entry->hostName : target->name;
  UniqueFd file(::openat(target->parent.Get(), hostName.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.Valid()) {
    error = CardError::Failed;
    return nullptr;
  }
  // The writer's room starts at the announced size, so it refuses to append past what the
  // free-space check allowed.
  return std::make_unique<HostFileWriter>(std::move(file), size);
}

}  // namespace vantrel::emulator

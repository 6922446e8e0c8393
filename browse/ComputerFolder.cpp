#include "browse/ComputerFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "browse/ExtensionKey.h"
#include "browse/Shortcut.h"
#include "shell/Language.h"
#include "shell/StringNumbers.h"

namespace vantrel {
namespace {

std::string Text(int baseId) { return std::string(LoadString(baseId + LanguageOffset())); }

// Seconds from 1601-01-01 to 1970-01-01, and file time units in a second.
constexpr std::int64_t kUnixEpochInFileTime = 11644473600;
constexpr std::int64_t kFileTimeUnitsPerSecond = 10000000;

std::uint64_t FileTimeOf(const struct stat& info) {
  return FileTimeFromUnix(static_cast<std::int64_t>(info.st_mtim.tv_sec),
                          static_cast<std::int64_t>(info.st_mtim.tv_nsec));
}

bool EndsWithMidIgnoringCase(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view tail = name.substr(name.size() - 4);
  static constexpr char kMid[] = ".mid";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kMid[i]) return false;
  }
  return true;
}

// A file counts as read-only when nobody may write it (as a file marked read-only) or when the
// user may not: the system's administrator may write anything, yet a file without write
// permission is still one the user meant to keep as it is.
//
// In a folder of the user's own files the owner's write bit answers without asking the system
// once more per file (the owner's access is those bits, whatever else the file's access list
// says); `readOnlyVolume` says whether the folder's volume is mounted read-only.
bool IsReadOnly(const struct stat& info, int folderFd, const char* name, bool readOnlyVolume) {
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || readOnlyVolume) return true;
  const uid_t user = ::geteuid();
  if (user != 0 && info.st_uid == user) return (info.st_mode & S_IWUSR) == 0;
  return ::faccessat(folderFd, name, W_OK, 0) != 0;
}

bool IsReadOnlyPath(const struct stat& info, const std::string& path) {
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::access(path.c_str(), W_OK) != 0;
}

// Whether the folder at `path` (already known to exist as `info`) is the top of a mounted
// volume: its parent lies on another device, or it is its own parent (the root).
bool IsMountPoint(const std::string& path, const struct stat& info) {
  struct stat parent{};
  if (::stat(JoinFolderPath(path, "..").c_str(), &parent) != 0) return false;
  return parent.st_dev != info.st_dev || parent.st_ino == info.st_ino;
}

// Reads the first bytes of an open file for the format 1 test, and closes it; none when it is
// no open regular file. The file is opened without waiting, so a pipe or a device behind a name
// cannot stop the listing; only regular files are read.
std::optional<bool> SmfFormat1OfFd(int fd) {
  if (fd < 0) return std::nullopt;
  std::optional<bool> result;
  struct stat info{};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    unsigned char header[14];
    std::size_t got = 0;
    while (got < sizeof header) {
      const ssize_t n = ::read(fd, header + got, sizeof header - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    result = IsSmfFormat1Header(header, got);
  }
  ::close(fd);
  return result;
}

constexpr int kProbeFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The key for the case-insensitive name order: the name's characters with upper-case letters
// folded to lower case. Bytes that are not valid UTF-8 keep their place, after every character.
std::u32string FoldedName(std::string_view name) {
  std::u32string key;
  key.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    const auto byte = static_cast<unsigned char>(name[i]);
    char32_t c = byte;
    std::size_t length = 1;
    if (byte >= 0x80) {
      std::size_t need = 0;
      if (byte >= 0xC2 && byte <= 0xDF) {
        need = 1;
        c = byte & 0x1F;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        need = 2;
        c = byte & 0x0F;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        need = 3;
        c = byte & 0x07;
      }
      bool valid = need > 0 && name.size() - i > need;
      for (std::size_t k = 1; valid && k <= need; ++k) {
        const auto next = static_cast<unsigned char>(name[i + k]);
        if ((next & 0xC0) != 0x80) valid = false;
        c = (c << 6) | (next & 0x3F);
      }
      // Overlong forms, surrogates and values beyond Unicode are no characters.
      if (valid && ((need == 2 && c < 0x800) || (need == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
                    (c >= 0xD800 && c <= 0xDFFF))) {
        valid = false;
      }
      if (valid) {
        length = need + 1;
      } else {
        c = 0x110000 + byte;
      }
    }
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9) ||
        (c >= 0x410 && c <= 0x42F) || (c >= 0xFF21 && c <= 0xFF3A)) {
      c += 0x20;
    } else if (c >= 0x400 && c <= 0x40F) {
      c += 0x50;
    }
    key.push_back(c);
    i += length;
  }
  return key;
}

// Sorts names in the case-insensitive order, names that fold alike by their bytes so that the
// order is the same on every run.
void SortNames(std::vector<std::string>& names) {
  std::vector<std::pair<std::u32string, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) keyed.emplace_back(FoldedName(name), std::move(name));
  std::sort(keyed.begin(), keyed.end());
  names.clear();
  for (auto& [key, name] : keyed) names.push_back(std::move(name));
}

// The extension key of a name, or a value no key has for a name without extension.
std::uint64_t TypeKeyOf(std::string_view name) {
  const std::optional<std::uint32_t> key = ExtensionKey(name);
  return key ? *key : std::uint64_t{1} << 32;
}

// What the listing learns of one name of a folder's file pass.
struct FileProbe {
  bool listed = false;
  bool shortcut = false;  // a link with a target: the shortcut slot, not the name's
  bool folderTarget = false;  // a link to a folder or a volume
  bool format1 = false;
  std::uint64_t modified = 0;  // of the entry itself, a link's own
  std::string sizeText;        // likewise
  std::string dateText;
};

// The admission, read-only and format 1 rules for one name of the open folder `folderFd`.
FileProbe ProbeFile(int folderFd, bool readOnlyVolume, const std::string& folder, const std::string& name,
                    bool allFiles) {
  FileProbe probe;
  struct stat own{};
  if (::fstatat(folderFd, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return probe;
  if (S_ISREG(own.st_mode)) {
    if (!allFiles && !EndsWithMidIgnoringCase(name)) return probe;
    if (IsReadOnly(own, folderFd, name.c_str(), readOnlyVolume)) return probe;
    probe.format1 = SmfFormat1OfFd(::openat(folderFd, name.c_str(), kProbeFlags)).value_or(false);
  } else if (S_ISLNK(own.st_mode)) {
    const std::optional<std::string> target = ResolveShortcut(JoinFolderPath(folder, name));
    struct stat aim{};
    if (!target || ::stat(target->c_str(), &aim) != 0) {
      // A link that leads nowhere is listed as the plain entry it is; there is nothing behind
      // it to read or to find read-only.
      if (!allFiles && !EndsWithMidIgnoringCase(name)) return probe;
    } else if (S_ISDIR(aim.st_mode) && IsMountPoint(*target, aim)) {
      probe.shortcut = true;  // a volume is listed whatever the filter and its write access
      probe.folderTarget = true;
    } else {
      if (!S_ISDIR(aim.st_mode) && !S_ISREG(aim.st_mode)) return probe;
      if (!allFiles && !S_ISDIR(aim.st_mode) && !EndsWithMidIgnoringCase(*target)) return probe;
      if (IsReadOnlyPath(aim, *target)) return probe;
      probe.shortcut = true;
      probe.folderTarget = S_ISDIR(aim.st_mode);
      if (S_ISREG(aim.st_mode)) probe.format1 = IsSmfFormat1File(*target);
    }
  } else {
    return probe;
  }
  probe.listed = true;
  probe.modified = FileTimeOf(own);
  probe.sizeText = FileSizeText(static_cast<std::uint64_t>(own.st_size));
  probe.dateText = DateText(probe.modified);
  return probe;
}

// Runs work(0) to work(count - 1), spread over a few helper threads when there are many: each
// item of a large folder waits on the file system several times, and those waits overlap. Every
// item is done exactly once, also when no helper thread can be started.
template <typename Work>
void ForEachInParallel(std::size_t count, const Work& work) {
  constexpr std::size_t kChunk = 128;
  const std::size_t helpers =
      count < 4 * kChunk ? 0 : std::min<std::size_t>(std::max(2u, std::thread::hardware_concurrency()), 8) - 1;
  // Only the hand-out of chunks is shared; the results are read after the threads are joined.
  std::atomic<std::size_t> next{0};
  const auto run = [&] {
    for (;;) {
      const std::size_t begin = next.fetch_add(kChunk, std::memory_order_relaxed);
      if (begin >= count) return;
      const std::size_t end = std::min(count, begin + kChunk);
      for (std::size_t i = begin; i < end; ++i) work(i);
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < helpers; ++t) {
    try {
      threads.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // the caller's own thread does what is left
    }
  }
  run();
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

FolderRead ReadComputerFolder(const std::string& path, bool allFiles) {
  FolderRead read;
  const std::string folder = path.empty() ? std::string("/") : path;
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return read;
  DIR* dir = ::fdopendir(folderFd);
  if (dir == nullptr) {
    ::close(folderFd);
    return read;
  }
  std::vector<std::string> folders;
  std::vector<std::string> files;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      // Some file systems do not tell the kind in their listing.
      struct stat info{};
      if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(info.st_mode)   ? DT_DIR
             : S_ISREG(info.st_mode) ? DT_REG
             : S_ISLNK(info.st_mode) ? DT_LNK
                                     : DT_UNKNOWN;
    }
    switch (type) {
      case DT_DIR:
        if (name.front() != '.') folders.emplace_back(name);
        break;
      case DT_REG:
        // Files the filter leaves out need no look-up at all.
        if (allFiles || EndsWithMidIgnoringCase(name)) files.emplace_back(name);
        break;
      case DT_LNK:
        files.emplace_back(name);
        break;
      default:
        break;  // pipes, sockets and devices are no files to convert
    }
  }
  SortNames(folders);
  SortNames(files);

  for (std::string& name : folders) {
    struct stat info{};
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) continue;
    FolderRead::Entry folderEntry;
    folderEntry.name = std::move(name);
    folderEntry.modified = FileTimeOf(info);
    folderEntry.dateText = DateText(folderEntry.modified);
    read.folders.push_back(std::move(folderEntry));
  }

  struct statvfs volume{};
  const bool readOnlyVolume = ::fstatvfs(folderFd, &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
  std::vector<FileProbe> probes(files.size());
  ForEachInParallel(files.size(), [&](std::size_t i) {
    probes[i] = ProbeFile(folderFd, readOnlyVolume, folder, files[i], allFiles);
  });
  for (std::size_t i = 0; i < files.size(); ++i) {
    FileProbe& probe = probes[i];
    if (!probe.listed) continue;
    FolderRead::Entry file;
    file.name = std::move(files[i]);
    file.shortcut = probe.shortcut;
    file.folderTarget = probe.folderTarget;
    file.format1 = probe.format1;
    file.modified = probe.modified;
    file.sizeText = std::move(probe.sizeText);
    file.dateText = std::move(probe.dateText);
    read.files.push_back(std::move(file));
  }
  ::closedir(dir);  // closes folderFd too
  return read;
}

namespace {

// The entries of one folder in natural order, appended to `items`. The folder is read on a
// thread of its own: a folder on a share that has stopped answering gives no entries once the
// read time is over, as an unreadable one, and the read ends on its own whenever it can. The
// type names and icon slots come from the icon list, which belongs to this thread.
void ListFolderEntries(const std::string& path, bool allFiles, FileTypeNames& types, const ComputerPlaces& places,
                       std::vector<CFolderItem>& items) {
  auto reader = places.readFolder;
  std::optional<FolderRead> read =
      CallWithDeadline<FolderRead>(places.clock != nullptr ? *places.clock : SystemDeadlineClock(), kFolderReadTime,
                                   [reader, path, allFiles] {
                                     return reader ? reader(path, allFiles) : ReadComputerFolder(path, allFiles);
                                   });
  if (!read) return;

  const std::string folderText = Text(kStringFolder);
  for (FolderRead::Entry& folder : read->folders) {
    CFolderItem item;
    item.name = std::move(folder.name);
    item.iconSlot = kListSlotFolder;
    item.column2 = folderText;
    item.modified = folder.modified;
    item.column3 = std::move(folder.dateText);
    items.push_back(std::move(item));
  }

  // The icon list answers alike for every name of one extension key, so it is asked once per key.
  struct KnownType {
    std::optional<std::string> typeName;
    std::optional<int> iconSlot;
  };
  std::unordered_map<std::uint64_t, KnownType> knownTypes;
  for (FolderRead::Entry& file : read->files) {
    CFolderItem item;
    item.name = std::move(file.name);
    KnownType& known = knownTypes[TypeKeyOf(item.name)];
    if (!known.typeName) known.typeName = types.TypeName(item.name);
    if (file.shortcut) {
      item.iconSlot = kListSlotShortcut;
      item.shortcutToFolder = file.folderTarget;
    } else {
      if (!known.iconSlot) known.iconSlot = types.IconSlot(item.name);
      item.iconSlot = *known.iconSlot;
    }
    item.column1 = std::move(file.sizeText);
    item.column2 = *known.typeName;
    item.modified = file.modified;
    item.column3 = std::move(file.dateText);
    item.isSmfFormat1 = file.format1 ? 1 : 0;
    items.push_back(std::move(item));
  }
}

// Decodes the octal escapes (\040 for a blank and the like) of a mount table field.
std::string UnescapeMountField(std::string_view field) {
  std::string text;
  text.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && field.size() - i > 3) {
      int value = 0;
      bool octal = true;
      for (std::size_t k = 1; k <= 3; ++k) {
        const char digit = field[i + k];
        if (digit < '0' || digit > '7') octal = false;
        value = value * 8 + (digit - '0');
      }
      if (octal && value > 0 && value < 256) {
        text.push_back(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    text.push_back(field[i]);
  }
  return text;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// File systems that hold no files of the user's: the kernel's views of itself, memory-backed
// scratch space, and system images.
bool IsPseudoFileSystem(std::string_view type) {
  static constexpr std::string_view kPseudo[] = {
      "proc",      "sysfs",     "tmpfs",     "devtmpfs",    "devpts",         "cgroup",     "cgroup2",
      "securityfs", "debugfs",  "tracefs",   "pstore",      "bpf",            "mqueue",     "hugetlbfs",
      "configfs",  "fusectl",   "autofs",    "binfmt_misc", "efivarfs",       "ramfs",      "rpc_pipefs",
      "nsfs",      "selinuxfs", "squashfs",  "nfsd",        "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs",
      "sockfs",    "pipefs",    "anon_inodefs", "none",     "rootfs",         "overlayfs-meta"};
  return std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo);
}

bool IsNetworkFileSystem(std::string_view type) {
  static constexpr std::string_view kNetwork[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs"};
  return std::find(std::begin(kNetwork), std::end(kNetwork), type) != std::end(kNetwork);
}

bool StartsWithFolder(std::string_view path, std::string_view folder) {
  return path == folder || (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
                            path[folder.size()] == '/');
}

bool ReadsOne(const std::string& path) {
  std::ifstream file(path);
  int value = 0;
  return (file >> value) && value == 1;
}

bool SystemRemovableDevice(unsigned major, unsigned minor) {
  if (major == 0) return false;  // no block device behind the file system
  const std::string device = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
  // A partition has no flag of its own; its disk, one folder up, has.
  struct stat info{};
  if (::stat((device + "/removable").c_str(), &info) == 0) return ReadsOne(device + "/removable");
  return ReadsOne(device + "/../removable");
}

std::string ReadSystemMountTable() {
  std::ifstream file("/proc/self/mountinfo");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The value of "X:" without its last two characters as a number; saturates instead of
// wrapping on absurd texts.
std::uint64_t LeadingNumber(std::string_view text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
    value = value * 10 + digit;
  }
  return value;
}

std::uint64_t FileSizeValue(const std::string& column) {
  if (column.size() < 2) return 0;
  return LeadingNumber(std::string_view(column).substr(0, column.size() - 2));
}

std::uint64_t VolumeSizeValue(const std::string& column) {
  if (column.empty() || column.front() == '0' || column.size() < 2) return 0;
  const std::uint64_t value = LeadingNumber(std::string_view(column).substr(0, column.size() - 2));
  if (column[column.size() - 2] != 'M') return value;
  return value > UINT64_MAX / 1024 ? UINT64_MAX : value * 1024;
}

template <typename Key>
void StableSortBy(std::vector<int>::iterator first, std::vector<int>::iterator last, const std::vector<Key>& keys) {
  std::stable_sort(first, last, [&keys](int a, int b) {
    return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
  });
}

std::string DecimalText(std::uint64_t value, const char* unit) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu%s", static_cast<unsigned long long>(value), unit);
  return text;
}

}  // namespace

std::string DefaultFileTypeNames::TypeName(std::string_view fileName) {
  std::string_view extension = FileExtension(fileName);
  if (!extension.empty()) extension.remove_prefix(1);
  std::string text;
  for (char c : extension) text.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  return text + Text(kStringFile);
}

int DefaultFileTypeNames::IconSlot(std::string_view) { return kListSlotFile; }

std::array<FolderColumn, kFolderColumnCount> FolderColumns(FolderLevel level) {
  if (level == FolderLevel::MyComputer) {
    return {{{kStringNameHeading, 120, false},
             {kStringKindHeading, 144, false},
             {kStringTotalSizeHeading, 100, true},
             {kStringFreeSpaceHeading, 92, true}}};
  }
  return {{{kStringNameHeading, 196, false},
           {kStringSizeHeading, 72, true},
           {kStringTypeHeading, 80, false},
           {kStringModifiedHeading, 104, false}}};
}

std::string FolderColumnHeading(FolderLevel level, int column) {
  if (column < 0 || column >= kFolderColumnCount) return {};
  return Text(FolderColumns(level)[static_cast<std::size_t>(column)].headingId);
}

std::vector<CFolderItem> ListComputerFolder(FolderLevel level, const std::string& path, bool allFiles,
                                            const ComputerPlaces& places) {
  std::vector<CFolderItem> items;
  DefaultFileTypeNames defaultTypes;
  FileTypeNames& types = places.fileTypes != nullptr ? *places.fileTypes : defaultTypes;
  switch (level) {
    case FolderLevel::Desktop: {
      CFolderItem computer;
      computer.name = Text(kStringMyComputer);
      computer.iconSlot = kListSlotComputer;
      computer.column2 = Text(kStringSystemFolder);
      items.push_back(std::move(computer));
      // Without a desktop folder the Desktop holds My Computer alone (an empty path would be
      // the root folder elsewhere).
      if (!path.empty()) ListFolderEntries(path, allFiles, types, places, items);
      break;
    }
    case FolderLevel::MyComputer: {
      const std::vector<ComputerVolume> volumes = ListComputerVolumes(places);
      std::vector<std::string> mountPoints;
      for (const ComputerVolume& volume : volumes) mountPoints.push_back(volume.mountPoint);
      const std::vector<std::optional<VolumeSpace>> spaces = VolumeSpacesWithin(mountPoints, places);
      for (std::size_t i = 0; i < volumes.size(); ++i) {
        const ComputerVolume& volume = volumes[i];
        CFolderItem item;
        item.name = volume.mountPoint;
        item.iconSlot = volume.iconSlot;
        switch (volume.iconSlot) {
          case kListSlotRemovableDrive: item.column1 = Text(kStringRemovableDisk); break;
          case kListSlotLocalDrive: item.column1 = Text(kStringLocalDisk); break;
          case kListSlotNetworkDrive: item.column1 = Text(kStringNetworkDrive); break;
          case kListSlotCdRomDrive: item.column1 = Text(kStringCdRomDisc); break;
          default: break;
        }
        // A volume that cannot tell its size, or not in time, is shown without one: not ready.
        const std::optional<VolumeSpace>& space = spaces[i];
        if (space) {
          item.column2 = VolumeSizeText(space->totalBytes / 1024, false);
          item.column3 = VolumeSizeText(space->freeBytes / 1024, true);
        }
        items.push_back(std::move(item));
      }
      break;
    }
    case FolderLevel::Folder:
      ListFolderEntries(path, allFiles, types, places, items);
      break;
  }
  return items;
}

std::vector<int> SortFolderItems(FolderLevel level, const std::vector<CFolderItem>& items, int column,
                                 SortState& sortState) {
  std::vector<int> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  if (column < 0 || column >= kFolderColumnCount) return order;

  if ((sortState & kSortColumnMask) != column) {
    sortState = column;
  } else {
    sortState = ((sortState & kSortDescending) ^ kSortDescending) | column;
  }

  if (level == FolderLevel::MyComputer) {
    if (column == 1) {
      std::vector<std::string> keys;
      keys.reserve(items.size());
      for (const CFolderItem& item : items) keys.push_back(item.column1);
      StableSortBy(order.begin(), order.end(), keys);
    } else if (column >= 2) {
      std::vector<std::uint64_t> keys;
      keys.reserve(items.size());
      for (const CFolderItem& item : items) keys.push_back(VolumeSizeValue(column == 2 ? item.column2 : item.column3));
      StableSortBy(order.begin(), order.end(), keys);
    }
  } else {
    const auto firstFile = std::find_if(items.begin(), items.end(),
                                        [](const CFolderItem& item) { return !IsContainerSlot(item.iconSlot); });
    const auto files = order.begin() + (firstFile - items.begin());
    if (column == 1) {
      std::vector<std::uint64_t> keys;
      keys.reserve(items.size());
      for (const CFolderItem& item : items) keys.push_back(FileSizeValue(item.column1));
      StableSortBy(files, order.end(), keys);
    } else if (column == 2) {
      std::vector<std::string> keys;
      keys.reserve(items.size());
      for (const CFolderItem& item : items) keys.push_back(item.column2);
      StableSortBy(files, order.end(), keys);
    } else if (column == 3) {
      std::vector<std::uint64_t> keys;
      keys.reserve(items.size());
      for (const CFolderItem& item : items) keys.push_back(item.modified);
      StableSortBy(order.begin(), files, keys);
      StableSortBy(files, order.end(), keys);
    }
  }
  if ((sortState & kSortDescending) != 0) std::reverse(order.begin(), order.end());
  return order;
}

std::vector<ComputerVolume> ParseMountTable(std::string_view mountInfo,
                                            const std::function<bool(unsigned, unsigned)>& isRemovableDevice) {
  std::vector<ComputerVolume> volumes;
  while (!mountInfo.empty()) {
    const std::size_t end = mountInfo.find('\n');
    const std::string_view line = mountInfo.substr(0, end);
    mountInfo.remove_prefix(end == std::string_view::npos ? mountInfo.size() : end + 1);

    // id parent major:minor root mount-point options [optional...] - type source super-options
    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() < 7) continue;
    const auto dash = std::find(fields.begin() + 6, fields.end(), std::string_view("-"));
    if (dash == fields.end() || fields.end() - dash < 2) continue;
    const std::string_view type = *(dash + 1);
    // A mount of a part of a file system elsewhere shows again what its volume holds.
    if (fields[3] != "/") continue;
    if (IsPseudoFileSystem(type)) continue;
    const std::string mountPoint = UnescapeMountField(fields[4]);
    if (mountPoint.empty() || mountPoint.front() != '/') continue;
    if (StartsWithFolder(mountPoint, "/proc") || StartsWithFolder(mountPoint, "/sys") ||
        StartsWithFolder(mountPoint, "/dev")) {
      continue;
    }
    unsigned major = 0;
    unsigned minor = 0;
    const std::string_view device = fields[2];
    const std::size_t colon = device.find(':');
    if (colon != std::string_view::npos) {
      major = static_cast<unsigned>(std::min<std::uint64_t>(LeadingNumber(device.substr(0, colon)), UINT32_MAX));
      minor = static_cast<unsigned>(std::min<std::uint64_t>(LeadingNumber(device.substr(colon + 1)), UINT32_MAX));
    }

    ComputerVolume volume;
    volume.mountPoint = mountPoint;
    volume.fileSystem = std::string(type);
    if (IsNetworkFileSystem(type)) {
      volume.iconSlot = kListSlotNetworkDrive;
    } else if (type == "iso9660" || type == "udf") {
      volume.iconSlot = kListSlotCdRomDrive;
    } else if (StartsWithFolder(mountPoint, "/media") || StartsWithFolder(mountPoint, "/run/media") ||
               StartsWithFolder(mountPoint, "/mnt") || (isRemovableDevice && isRemovableDevice(major, minor))) {
      volume.iconSlot = kListSlotRemovableDrive;
    } else {
      volume.iconSlot = kListSlotLocalDrive;
    }
    // A later mount at the same place hides the earlier one.
    std::erase_if(volumes, [&mountPoint](const ComputerVolume& v) { return v.mountPoint == mountPoint; });
    volumes.push_back(std::move(volume));
  }
  std::sort(volumes.begin(), volumes.end(),
            [](const ComputerVolume& a, const ComputerVolume& b) { return a.mountPoint < b.mountPoint; });
  return volumes;
}

std::vector<ComputerVolume> ListComputerVolumes(const ComputerPlaces& places) {
  const std::string table = places.mountTable ? places.mountTable() : ReadSystemMountTable();
  if (places.isRemovableDevice) return ParseMountTable(table, places.isRemovableDevice);
  return ParseMountTable(table, SystemRemovableDevice);
}

std::vector<std::optional<VolumeSpace>> VolumeSpacesWithin(const std::vector<std::string>& mountPoints,
                                                           const ComputerPlaces& places) {
  DeadlineClock& clock = places.clock != nullptr ? *places.clock : SystemDeadlineClock();
  // Every volume is asked at once, so hung ones cost the answer time once, not once each.
  const DeadlineClock::TimePoint deadline = clock.Now() + kFileSystemAnswerTime;
  std::vector<PendingCall<std::optional<VolumeSpace>>> calls;
  for (const std::string& mountPoint : mountPoints) {
    if (std::find(places.silentVolumes.begin(), places.silentVolumes.end(), mountPoint) != places.silentVolumes.end()) {
      calls.emplace_back();  // no call: no answer
      continue;
    }
    calls.push_back(StartDeadlineCall<std::optional<VolumeSpace>>(clock, [query = places.volumeSpace, mountPoint] {
      return query ? query(mountPoint) : QueryVolumeSpace(mountPoint);
    }));
  }
  std::vector<std::optional<VolumeSpace>> spaces;
  for (auto& call : calls) spaces.push_back(call.WaitUntil(deadline).value_or(std::nullopt));
  return spaces;
}

std::optional<bool> FolderAnswer(const std::string& path, const ComputerPlaces& places) {
  DeadlineClock& clock = places.clock != nullptr ? *places.clock : SystemDeadlineClock();
  return CallWithDeadline<bool>(clock, kFileSystemAnswerTime, [query = places.isFolder, path] {
    if (query) return query(path);
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  });
}

bool FolderAnswers(const std::string& path, const ComputerPlaces& places) {
  return FolderAnswer(path, places).value_or(false);
}

std::optional<VolumeSpace> QueryVolumeSpace(const std::string& mountPoint) {
  struct statvfs info{};
  if (::statvfs(mountPoint.c_str(), &info) != 0) return std::nullopt;
  VolumeSpace space;
  const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(info.f_blocks), unit, &space.totalBytes)) {
    space.totalBytes = UINT64_MAX;
  }
  // What the user may still write, not what only the administrator may.
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(info.f_bavail), unit, &space.freeBytes)) {
    space.freeBytes = UINT64_MAX;
  }
  return space;
}

std::string DesktopFolderPathFrom(std::string_view userDirs, const std::string& home) {
  const std::string fallback = JoinFolderPath(home.empty() ? "/" : home, "Desktop");
  std::string found;
  while (!userDirs.empty()) {
    const std::size_t end = userDirs.find('\n');
    std::string_view line = userDirs.substr(0, end);
    userDirs.remove_prefix(end == std::string_view::npos ? userDirs.size() : end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    static constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    if (line.empty() || line.front() != '"') continue;
    line.remove_prefix(1);
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value.push_back(line[++i]);
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value.push_back(line[i]);
      }
    }
    if (!closed) continue;
    // The value is "$HOME/..." or an absolute path; anything else is not understood.
    static constexpr std::string_view kHome = "$HOME";
    if (value.substr(0, kHome.size()) == kHome && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
      value = (home.empty() ? std::string() : home) + value.substr(kHome.size());
    } else if (value.empty() || value.front() != '/') {
      continue;
    }
    found = value;  // the last assignment counts, as in the shell
  }
  if (found.empty()) return fallback;
  while (found.size() > 1 && found.back() == '/') found.pop_back();
  return found.empty() ? std::string("/") : found;
}

std::string DesktopFolderPath() {
  std::string home;
  if (const char* value = std::getenv("HOME"); value != nullptr && *value != '\0') {
    home = value;
  } else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
    home = user->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  std::string configHome;
  if (const char* value = std::getenv("XDG_CONFIG_HOME"); value != nullptr && value[0] == '/') {
    configHome = value;
  } else {
    configHome = JoinFolderPath(home.empty() ? "/" : home, ".config");
  }
  std::ifstream file(JoinFolderPath(configHome, "user-dirs.dirs"));
  std::ostringstream text;
  if (file) text << file.rdbuf();
  return DesktopFolderPathFrom(text.str(), home);
}

bool IsSmfFormat1Header(const unsigned char* bytes, std::size_t size) {
  return bytes != nullptr && size >= 14 && bytes[0] == 'M' && bytes[1] == 'T' && bytes[2] == 'h' &&
         bytes[3] == 'd' && bytes[9] == 1;
}

std::optional<bool> SmfFormat1OfFile(const std::string& path) {
  return SmfFormat1OfFd(::open(path.c_str(), kProbeFlags));
}

bool IsSmfFormat1File(const std::string& path) { return SmfFormat1OfFile(path).value_or(false); }

std::string FileSizeText(std::uint64_t bytes) {
  const std::uint64_t kilobytes = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
  return DecimalText(kilobytes, "KB");
}

std::string VolumeSizeText(std::uint64_t kilobytes, bool isFree) {
  if (isFree && kilobytes == 0) return Text(kStringZeroBytes);
  if (kilobytes < 1024) return DecimalText(kilobytes, "KB");
  return DecimalText(kilobytes / 1024, "MB");
}

std::string DateText(std::uint64_t fileTime) {
  const auto seconds = static_cast<std::time_t>(static_cast<std::int64_t>(fileTime / kFileTimeUnitsPerSecond) -
                                                kUnixEpochInFileTime);
  std::tm fields{};
  if (::localtime_r(&seconds, &fields) == nullptr) return {};
  char text[64];
  const std::string format(LoadString(kStringDateFormat));
  std::snprintf(text, sizeof text, format.c_str(), (fields.tm_year + 1900) % 100, fields.tm_mon + 1,
                fields.tm_mday, fields.tm_hour, fields.tm_min);
  return text;
}

std::uint64_t FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  if (seconds < -kUnixEpochInFileTime) return 0;
  const auto sinceEpoch = static_cast<std::uint64_t>(seconds + kUnixEpochInFileTime);
  if (sinceEpoch > (UINT64_MAX - 9999999) / kFileTimeUnitsPerSecond) return UINT64_MAX;
  const std::int64_t units = nanoseconds >= 0 && nanoseconds < 1000000000 ? nanoseconds / 100 : 0;
  return sinceEpoch * kFileTimeUnitsPerSecond + static_cast<std::uint64_t>(units);
}

std::string JoinFolderPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace vantrel

#include "browse/ComputerFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "browse/ComputerVolumes.h"
#include "browse/ExtensionKey.h"
#include "browse/FolderColumns.h"
#include "browse/Shortcut.h"
#include "browse/SmfProbe.h"
#include "shell/Language.h"
#include "shell/StringNumbers.h"

namespace vantrel {
namespace {

std::string Text(int baseId) { return std::string(LoadString(baseId + LanguageOffset())); }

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
    probe.format1 = SmfFormat1InFolder(folderFd, name).value_or(false);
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

}  // namespace

std::string DefaultFileTypeNames::TypeName(std::string_view fileName) {
  std::string_view extension = FileExtension(fileName);
  if (!extension.empty()) extension.remove_prefix(1);
  std::string text;
  for (char c : extension) text.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  return text + Text(kStringFile);
}

int DefaultFileTypeNames::IconSlot(std::string_view) { return kListSlotFile; }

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

std::string JoinFolderPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace vantrel

/*
 * Turns the mount table into the volumes My Computer lists and asks how large they are.
 * ParseMountTable walks the table line by line. It drops mounts that show only part of a file
 * system, pseudo file systems and places under /proc, /sys and /dev, picks an icon slot for each
 * remaining mount, keeps the last mount per place and sorts them by mount point bytes.
 * ListComputerVolumes feeds it either the places' fixtures or /proc/self/mountinfo and the sysfs
 * removable flag. VolumeSpacesWithin starts one deadline call per volume against a single shared
 * deadline, and each call runs QueryVolumeSpace unless the places give their own query.
 */
#include "browse/ComputerVolumes.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

#include "browse/LeadingNumber.h"

namespace vantrel {
namespace {

// Decodes the octal escapes (\040 for a blank and the like) of a mount table field.
std::string UnescapeMountField(std::string_view field) {
  std::string text;
  text.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A backslash is decoded only when at least three more bytes follow it, so a "\04" at the end
    // of a field stays as written.
    if (field[i] == '\\' && field.size() - i > 3) {
      int value = 0;
      bool octal = true;
      for (std::size_t k = 1; k <= 3; ++k) {
        const char digit = field[i + k];
        if (digit < '0' || digit > '7') octal = false;
        value = value * 8 + (digit - '0');
      }
      // Only three octal digits with a value from 1 to 255 are decoded, and the loop then skips
      // those digits: "\040" becomes a blank, while "\000" or "\09x" is copied byte for byte.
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

// Splits at runs of blanks and tabs, so leading, trailing and repeated separators give no empty
// fields.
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

// True for the folder itself or anything below it: "/media" and "/media/usb" match "/media", but
// "/mediafiles" does not.
bool StartsWithFolder(std::string_view path, std::string_view folder) {
  return path == folder || (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
                            path[folder.size()] == '/');
}

// True only when the file opens and its first value reads as the integer 1, so a missing file or
// "0" gives false.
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

// When the table cannot be opened, nothing is inserted, so the text stays empty and no volumes are
// listed.
std::string ReadSystemMountTable() {
  std::ifstream file("/proc/self/mountinfo");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

std::vector<ComputerVolume> ParseMountTable(std::string_view mountInfo,
                                            const std::function<bool(unsigned, unsigned)>& isRemovableDevice) {
  std::vector<ComputerVolume> volumes;
  // Each pass takes one line, and the last line may have no newline.
  while (!mountInfo.empty()) {
    const std::size_t end = mountInfo.find('\n');
    const std::string_view line = mountInfo.substr(0, end);
    mountInfo.remove_prefix(end == std::string_view::npos ? mountInfo.size() : end + 1);

    // id parent major:minor root mount-point options [optional...] - type source super-options
    const std::vector<std::string_view> fields = SplitFields(line);
    // A line with fewer than seven fields cannot hold the six fixed fields and the dash, so it is
    // skipped.
    if (fields.size() < 7) continue;
    // The optional fields from index 6 on vary in number, so the dash is searched for and the type
    // is the field after it. Example: "22 1 8:1 / / rw - ext4 /dev/sda1 rw" has its dash at index
    // 6 and type ext4.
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
      // Both numbers are read as leading numbers and clamped to UINT32_MAX. A device field without
      // a colon leaves both at 0, which the system check reads as no block device.
      major = static_cast<unsigned>(std::min<std::uint64_t>(LeadingNumber(device.substr(0, colon)), UINT32_MAX));
      minor = static_cast<unsigned>(std::min<std::uint64_t>(LeadingNumber(device.substr(colon + 1)), UINT32_MAX));
    }

    ComputerVolume volume;
    volume.mountPoint = mountPoint;
    volume.fileSystem = std::string(type);
    // The first matching rule decides: network types, then optical types, then removable places or
    // devices, else a local drive. The removable check is asked only when the mount point is under
    // none of /media, /run/media and /mnt.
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
  // Byte order puts a folder before what lies under it, so "/" comes before "/home", and "/home"
  // before "/media/usb".
  std::sort(volumes.begin(), volumes.end(),
            [](const ComputerVolume& a, const ComputerVolume& b) { return a.mountPoint < b.mountPoint; });
  return volumes;
}

std::vector<ComputerVolume> ListComputerVolumes(const ComputerPlaces& places) {
  // Fixtures replace the system table and the removable check separately; whatever is not given
  // comes from /proc/self/mountinfo and sysfs.
  const std::string table = places.mountTable ? places.mountTable() : ReadSystemMountTable();
  if (places.isRemovableDevice) return ParseMountTable(table, places.isRemovableDevice);
  return ParseMountTable(table, SystemRemovableDevice);
}

std::vector<std::optional<VolumeSpace>> VolumeSpacesWithin(const std::vector<std::string>& mountPoints,
                                                           const ComputerPlaces& places) {
  // One deadline serves every volume, so it is taken once, before any call starts.
  DeadlineClock& clock = places.clock != nullptr ? *places.clock : SystemDeadlineClock();
  // Every volume is asked at once, so hung ones cost the answer time once, not once each.
  const DeadlineClock::TimePoint deadline = clock.Now() + kFileSystemAnswerTime;
  std::vector<PendingCall<std::optional<VolumeSpace>>> calls;
  for (const std::string& mountPoint : mountPoints) {
    if (std::find(places.silentVolumes.begin(), places.silentVolumes.end(), mountPoint) != places.silentVolumes.end()) {
      calls.emplace_back();  // no call: no answer
      continue;
    }
    // The lambda holds copies of the query and the mount point, because a call that outlives the
    // deadline keeps running on its own thread after this function returns.
    calls.push_back(StartDeadlineCall<std::optional<VolumeSpace>>(clock, [query = places.volumeSpace, mountPoint] {
      return query ? query(mountPoint) : QueryVolumeSpace(mountPoint);
    }));
  }
  std::vector<std::optional<VolumeSpace>> spaces;
  // The outer optional is the call's answer and the inner one the query's, so a call that did not
  // answer and a query that failed both become none.
  for (auto& call : calls) spaces.push_back(call.WaitUntil(deadline).value_or(std::nullopt));
  return spaces;
}

std::optional<VolumeSpace> QueryVolumeSpace(const std::string& mountPoint) {
  struct statvfs info{};
  if (::statvfs(mountPoint.c_str(), &info) != 0) return std::nullopt;
  VolumeSpace space;
  // The block counts are in f_frsize units; when the system leaves that 0, f_bsize is used
  // instead.
  const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  // A product that overflows 64 bits saturates at UINT64_MAX instead of wrapping. For example,
  // 1,000,000 blocks of 4096 bytes give 4,096,000,000 bytes.
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(info.f_blocks), unit, &space.totalBytes)) {
    space.totalBytes = UINT64_MAX;
  }
  // What the user may still write, not what only the administrator may.
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(info.f_bavail), unit, &space.freeBytes)) {
    space.freeBytes = UINT64_MAX;
  }
  return space;
}

}  // namespace vantrel

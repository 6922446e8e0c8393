#pragma once
// The computer folder listing behind the SMF Convert dialog: what the user sees at one place on
// the computer (the Desktop, My Computer with its volumes, or one folder), as CFolderItem records
// in their natural order, with the texts of the Details view's columns and the Standard MIDI
// Files of format 1 marked. Beside it: the volumes of My Computer (browse/ComputerVolumes.h),
// the Details view's columns and sort (browse/FolderColumns.h), the desktop folder
// (browse/DesktopFolder.h) and the format 1 test of a file (browse/SmfProbe.h).
//
// The listing draws nothing and shows nothing. It asks the icon list for the type name and icon
// slot of each file through FileTypeNames, so it needs no window code; the dialog passes an
// adapter over CFileIconList.
//
// Shortcuts are symbolic links. Folder paths use "/" and carry no trailing "/" (the root folder
// "/" is the one exception; an empty path means the root as well). File names are bytes as the
// file system gives them and need not be valid UTF-8.
//
// Threads: the window thread calls everything here. What may hang on a file system that has
// stopped answering (reading a folder, a volume's size, whether a place is a folder) runs on a
// thread of its own per call (base/DeadlineCall.h) and is waited for no longer than its answer
// time; a call that outlives it ends on its own thread, with copies of what it uses, so the
// functions of ComputerPlaces that tests give must hold nothing of the test's by reference. A
// large folder's files are looked up and opened on a few short-lived helper threads inside the
// folder read, which only make system calls and are joined before it ends; FileTypeNames is
// asked on the calling thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DeadlineCall.h"

namespace vantrel {

// How long a folder's listing may take before it counts as unreadable. Far more than a healthy
// folder of thousands of songs on a slow share needs; a share that does not answer holds the
// window no longer than this.
inline constexpr std::chrono::milliseconds kFolderReadTime{5000};

// What is listed.
enum class FolderLevel : int {
  Desktop = 0,     // "My Computer", then the folders and files of the desktop folder
  MyComputer = 1,  // one entry per mounted volume
  Folder = 2,      // the folders and files of one folder
};

// Icon slots of the shared icon list (the same numbers as its fixed slots). A slot below
// kFirstFileSlot marks a container (the Desktop, My Computer, a volume, a folder), any other a
// file.
inline constexpr int kListSlotOtherDrive = 0;
inline constexpr int kListSlotDesktop = 1;
inline constexpr int kListSlotComputer = 2;
inline constexpr int kListSlotRemovableDrive = 3;
inline constexpr int kListSlotLocalDrive = 4;
inline constexpr int kListSlotCdRomDrive = 5;
inline constexpr int kListSlotNetworkDrive = 6;
inline constexpr int kListSlotFolder = 8;
inline constexpr int kListSlotOpenFolder = 9;
inline constexpr int kFirstFileSlot = 10;
inline constexpr int kListSlotFile = 10;
inline constexpr int kListSlotShortcut = 13;

[[nodiscard]] inline bool IsContainerSlot(int iconSlot) { return iconSlot < kFirstFileSlot; }

// One listed entry.
struct CFolderItem {
  // The name shown: a volume's mount point; "My Computer" in the user's language; otherwise the
  // name of the folder or file (a shortcut's own name).
  std::string name;
  // Image index in the shared icon list, and the entry's kind (see IsContainerSlot).
  std::int32_t iconSlot = kListSlotFile;
  // The texts of Details columns 1 to 3.
  std::string column1;
  std::string column2;
  std::string column3;
  // 1 when the file (a shortcut's target) is a Standard MIDI File of format 1, else 0.
  std::int32_t isSmfFormat1 = 0;
  // Last-write time in 100-nanosecond units since 1601-01-01 UTC; 0 for My Computer and volumes.
  std::uint64_t modified = 0;
  // A shortcut to a folder or a volume, as the listing found it: its icon is a folder's, drawn
  // without asking the file system again while the window paints.
  bool shortcutToFolder = false;
};

// The type name and icon slot of a file name, as the icon list knows them: the same for every
// name whose extension has the same key (browse/ExtensionKey.h), so a listing asks once per key.
// Without one the listing uses DefaultFileTypeNames.
class FileTypeNames {
 public:
  virtual ~FileTypeNames() = default;
  [[nodiscard]] virtual std::string TypeName(std::string_view fileName) = 0;
  [[nodiscard]] virtual int IconSlot(std::string_view fileName) = 0;
};

// The icon list's fallback for every name: the extension without its dot, upper-cased, followed
// by "File" in the user's language ("File" alone without extension), and the generic file slot.
class DefaultFileTypeNames : public FileTypeNames {
 public:
  std::string TypeName(std::string_view fileName) override;
  int IconSlot(std::string_view fileName) override;
};

// What reading one folder learns, before the icon list names the file types: its folders and
// the files the listing admits, each group in natural order, with the texts of their columns.
struct FolderRead {
  struct Entry {
    std::string name;
    bool shortcut = false;  // a link with a target
    bool format1 = false;   // a Standard MIDI File of format 1 (a link's target)
    std::uint64_t modified = 0;
    std::string sizeText;  // files only
    std::string dateText;
    bool folderTarget = false;  // a shortcut to a folder or a volume
  };
  std::vector<Entry> folders;
  std::vector<Entry> files;
};

// Reads the folder at `path` (the root when empty) with the listing's rules; nothing of a
// folder that cannot be opened.
[[nodiscard]] FolderRead ReadComputerFolder(const std::string& path, bool allFiles);

// The size of a volume as the system reports it for its user.
struct VolumeSpace {
  std::uint64_t totalBytes = 0;
  std::uint64_t freeBytes = 0;
};

// Where the listing learns about the computer. Every member may stay empty for the system's
// own; tests give fixtures.
struct ComputerPlaces {
  FileTypeNames* fileTypes = nullptr;
  // The text of the mount table in the form of /proc/self/mountinfo.
  std::function<std::string()> mountTable;
  // Whether the block device major:minor is removable (by /sys/dev/block/.../removable).
  std::function<bool(unsigned major, unsigned minor)> isRemovableDevice;
  // The size of the volume mounted at a path (statvfs); none when the query fails.
  std::function<std::optional<VolumeSpace>(const std::string& mountPoint)> volumeSpace;
  // Whether a path is a folder (stat, following links).
  std::function<bool(const std::string& path)> isFolder;
  // The reading of one folder (ReadComputerFolder).
  std::function<FolderRead(const std::string& path, bool allFiles)> readFolder;
  // The clock that the answer times run on; null: the computer's.
  DeadlineClock* clock = nullptr;
  // Volumes that have just not answered (a folder on them did not): shown not ready without
  // being asked again, which would only wait out the answer time once more.
  std::vector<std::string> silentVolumes;
};

// The entries of the place `level`/`path` in natural order: at Desktop, "My Computer" and then
// what `path` (the desktop folder; nothing when empty) holds; at MyComputer the volumes (path
// unused); at Folder, the folders of `path` and then its files, each group in case-insensitive
// name order. Without `allFiles` only ".mid" files (and shortcuts to folders, volumes and ".mid" files) are listed.
// Nothing is reported: an unreadable or missing folder gives no entries of its own.
[[nodiscard]] std::vector<CFolderItem> ListComputerFolder(FolderLevel level, const std::string& path, bool allFiles,
                                                          const ComputerPlaces& places = {});

// Whether `path` is a folder, as answered within kFileSystemAnswerTime; false when it is not or
// the file system does not answer in time.
[[nodiscard]] bool FolderAnswers(const std::string& path, const ComputerPlaces& places = {});
// The same, telling apart a file system that has not answered in time (none).
[[nodiscard]] std::optional<bool> FolderAnswer(const std::string& path, const ComputerPlaces& places = {});

// `folder` + "/" + `name`, without doubling the "/" of the root.
[[nodiscard]] std::string JoinFolderPath(std::string_view folder, std::string_view name);

}  // namespace vantrel

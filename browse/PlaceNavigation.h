#pragma once
// Where the SMF Convert dialog goes when the user asks for a place: the level it shows, the
// folder, and the look-in list's path down to it. A folder that cannot be opened gives way to
// the first usable folder above it, and the top of its volume to My Computer; a folder that
// does not answer in time gives My Computer at once, as every folder on its volume would keep
// the window waiting once more, and that volume is then shown not ready without being asked
// again. The dialog builds its look-in tree and its listing from what comes back.
//
// Threads: the window thread. The file system is asked as browse/ComputerFolder.h describes,
// each question waited for no longer than its answer time.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browse/ComputerFolder.h"

namespace vantrel {

// A place asked for: a level and, at Folder, the folder's path.
struct PlaceRequest {
  FolderLevel level = FolderLevel::Desktop;
  std::string path;
};

// The place to show.
struct NavigatedPlace {
  FolderLevel level = FolderLevel::Desktop;
  // Desktop: the desktop folder; My Computer: empty; Folder: the folder.
  std::string folder;
  // Folder: the mount point of the volume that holds the folder, and the names of the folders
  // from the volume's top down to the folder (none at the top itself). Empty at other levels.
  std::string volume;
  std::vector<std::string> lookInFolders;
  // Volumes that have not answered on the way, for the listing of the place (ComputerPlaces).
  std::vector<std::string> silentVolumes;
};

class PlaceNavigator {
 public:
  // Whether to try a place that cannot be opened again (the path); true: again.
  using RetryQuestion = std::function<bool(const std::string& path)>;

  // `volumes`: the mount points My Computer shows, in its order; `desktopPath`: the desktop
  // folder without a trailing "/" (empty: none); `places`: where the computer is asked.
  PlaceNavigator(std::vector<std::string> volumes, std::string desktopPath, ComputerPlaces places);

  // The first place: the opener's folder (`initialFolder`, a trailing "/" aside), or the
  // Desktop when there is none or it is the desktop folder.
  [[nodiscard]] PlaceRequest FirstPlace(std::string initialFolder) const;

  // The place to show for `level` and, at Folder, `path`. Every navigation after the first asks
  // `askRetry` (when given) about each folder that cannot be opened before climbing above it.
  [[nodiscard]] NavigatedPlace Navigate(FolderLevel level, std::string path, const RetryQuestion& askRetry = {});

  // The mount point of the volume that holds `path`: the longest one it lies under; none when
  // no volume does.
  [[nodiscard]] std::optional<std::string> VolumeOf(const std::string& path) const;
  [[nodiscard]] bool IsVolumeRoot(const std::string& path) const;
  // Whether the volume at `mountPoint` tells its size in time: one without a medium, or on a
  // share that does not answer, is not ready.
  [[nodiscard]] bool VolumeReady(const std::string& mountPoint) const;
  // Whether `path` can be opened; none when it has not answered in time.
  [[nodiscard]] std::optional<bool> PlaceUsable(const std::string& path) const;

 private:
  std::vector<std::string> volumes_;
  std::string desktopPath_;
  ComputerPlaces places_;
  bool firstNavigation_ = true;
};

}  // namespace vantrel

/*
 * PlaceNavigator turns a requested level and path into the place the dialog shows. FirstPlace
 * picks the opening request. Navigate climbs from a folder that cannot be opened to the nearest
 * usable one, or falls back to My Computer. It decides with PlaceUsable, which asks FolderAnswer
 * for ordinary folders and VolumeReady for volume tops; VolumeOf matches paths against the mount
 * points. The one piece of state, firstNavigation_, keeps the retry question from being asked
 * until one Navigate call has finished.
 */
#include "browse/PlaceNavigation.h"

#include <algorithm>
#include <utility>

#include "browse/ComputerVolumes.h"

namespace vantrel {

PlaceNavigator::PlaceNavigator(std::vector<std::string> volumes, std::string desktopPath, ComputerPlaces places)
    : volumes_(std::move(volumes)), desktopPath_(std::move(desktopPath)), places_(std::move(places)) {}

PlaceRequest PlaceNavigator::FirstPlace(std::string initialFolder) const {
  // "/home/u/" becomes "/home/u", but "/" keeps its only character, so the root stays a path.
  if (initialFolder.size() > 1 && initialFolder.back() == '/') initialFolder.pop_back();
  if (!initialFolder.empty() && initialFolder != desktopPath_) return {FolderLevel::Folder, std::move(initialFolder)};
  return {FolderLevel::Desktop, desktopPath_};
}

NavigatedPlace PlaceNavigator::Navigate(FolderLevel level, std::string path, const RetryQuestion& askRetry) {
  NavigatedPlace place;
  if (level == FolderLevel::Folder) {
    for (;;) {
      // A relative or empty path matches no mount point, so it goes straight to My Computer.
      if (path.empty() || path.front() != '/') {
        level = FolderLevel::MyComputer;
        break;
      }
      const std::optional<bool> usable = PlaceUsable(path);
      if (usable.value_or(false)) break;
      // `continue` asks the same path again without climbing; the first navigation never asks, so
      // the opening place never waits on the user.
      if (!firstNavigation_ && askRetry && askRetry(path)) continue;
      // One folder up; from a volume's top, My Computer. A folder that did not answer in time
      // lies on a volume that does not either: climbing would wait once more for each folder.
      const std::size_t slash = path.rfind('/');
      // The climb stops when a folder has not answered, at a volume's top, or when no slash is
      // left.
      if (!usable || IsVolumeRoot(path) || slash == std::string::npos) {
        if (std::optional<std::string> volume = VolumeOf(path); !usable && volume) {
          place.silentVolumes.push_back(std::move(*volume));
        }
        level = FolderLevel::MyComputer;
        break;
      }
      // "/a/b" climbs to "/a", and "/a" (slash at 0) climbs to "/".
      path = slash == 0 ? std::string("/") : path.substr(0, slash);
    }
  }
  // Cleared on every call, whatever the level, so only the first call skips the question.
  firstNavigation_ = false;

  const std::optional<std::string> volume = level == FolderLevel::Folder ? VolumeOf(path) : std::nullopt;
  // A folder under no known mount point cannot have a look-in path, so My Computer is shown
  // instead.
  if (level == FolderLevel::Folder && !volume) level = FolderLevel::MyComputer;
  place.level = level;
  switch (level) {
    case FolderLevel::Desktop:
      place.folder = desktopPath_;
      break;
    case FolderLevel::MyComputer:
      break;
    case FolderLevel::Folder: {
      place.volume = *volume;
      const std::string rest = path.size() > volume->size() ? path.substr(volume->size()) : std::string();
      std::size_t start = 0;
      while (start < rest.size()) {
        // A missing slash (npos) is clipped to the end. With volume "/mnt/card" and path
        // "/mnt/card/DIR/SUB", rest is "/DIR/SUB" and gives "DIR" and "SUB"; empty pieces from
        // doubled slashes are skipped.
        const std::size_t end = std::min(rest.find('/', start), rest.size());
        if (end > start) place.lookInFolders.push_back(rest.substr(start, end - start));
        start = end + 1;
      }
      place.folder = std::move(path);
      break;
    }
  }
  return place;
}

std::optional<std::string> PlaceNavigator::VolumeOf(const std::string& path) const {
  const std::string* best = nullptr;
  for (const std::string& mount : volumes_) {
    if (mount.empty()) continue;
    // Mount "/" holds every absolute path. Others need an exact match or a '/' right after, so
    // "/mnt/cardx" is not under "/mnt/card".
    const bool under = path == mount || (mount == "/" && !path.empty() && path.front() == '/') ||
                       (path.size() > mount.size() && path.compare(0, mount.size(), mount) == 0 &&
                        path[mount.size()] == '/');
    // `>=` lets a later mount point of equal length win over an earlier one.
    if (under && (best == nullptr || mount.size() >= best->size())) best = &mount;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

bool PlaceNavigator::IsVolumeRoot(const std::string& path) const {
  const std::optional<std::string> volume = VolumeOf(path);
  return volume && *volume == path;
}

bool PlaceNavigator::VolumeReady(const std::string& mountPoint) const {
  return VolumeSpacesWithin({mountPoint}, places_).front().has_value();
}

std::optional<bool> PlaceNavigator::PlaceUsable(const std::string& path) const {
  // Only a volume's top is tested by its size; any other path is asked directly.
  if (!IsVolumeRoot(path)) return FolderAnswer(path, places_);
  // A volume that is not ready is as good as one that does not answer.
  if (VolumeReady(path)) return true;
  return std::nullopt;
}

}  // namespace vantrel

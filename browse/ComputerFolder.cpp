#include "browse/ComputerFolder.h"

namespace vantrel {

std::string DefaultFileTypeNames::TypeName(std::string_view) { return {}; }
int DefaultFileTypeNames::IconSlot(std::string_view) { return kListSlotFile; }

std::array<FolderColumn, kFolderColumnCount> FolderColumns(FolderLevel) { return {}; }
std::string FolderColumnHeading(FolderLevel, int) { return {}; }

std::vector<CFolderItem> ListComputerFolder(FolderLevel, const std::string&, bool, const ComputerPlaces&) {
  return {};
}

std::vector<int> SortFolderItems(FolderLevel, const std::vector<CFolderItem>& items, int, SortState&) {
  std::vector<int> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  return order;
}

std::vector<ComputerVolume> ListComputerVolumes(const ComputerPlaces&) { return {}; }
std::vector<ComputerVolume> ParseMountTable(std::string_view, const std::function<bool(unsigned, unsigned)>&) {
  return {};
}
std::optional<VolumeSpace> QueryVolumeSpace(const std::string&) { return std::nullopt; }

std::string DesktopFolderPath() { return {}; }
std::string DesktopFolderPathFrom(std::string_view, const std::string&) { return {}; }

bool IsSmfFormat1Header(const unsigned char*, std::size_t) { return false; }
bool IsSmfFormat1File(const std::string&) { return false; }

std::string FileSizeText(std::uint64_t) { return {}; }
std::string VolumeSizeText(std::uint64_t, bool) { return {}; }
std::string DateText(std::uint64_t) { return {}; }
std::uint64_t FileTimeFromUnix(std::int64_t, std::int64_t) { return 0; }

std::string JoinFolderPath(std::string_view folder, std::string_view name) {
  return std::string(folder) + "/" + std::string(name);
}

}  // namespace vantrel

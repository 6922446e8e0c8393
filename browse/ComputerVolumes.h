#pragma once
// The volumes My Computer lists: the mounted file systems of the mount table that hold the
// user's files, and their sizes, asked without letting a volume that does not answer hold the
// window longer than its answer time (see browse/ComputerFolder.h on threads).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browse/ComputerFolder.h"

namespace vantrel {

// One mounted volume that holds a real file system, as My Computer lists it.
struct ComputerVolume {
  std::string mountPoint;  // its name and its path
  std::string fileSystem;  // the file system type from the mount table
  int iconSlot = kListSlotLocalDrive;  // removable, local, CD-ROM or network drive slot
};

// The volumes of the computer in the byte order of their mount points ("/" first), the last
// mount at a place winning.
[[nodiscard]] std::vector<ComputerVolume> ListComputerVolumes(const ComputerPlaces& places = {});
// The same from the text of a mount table, without asking the system anything else when
// `isRemovableDevice` is given.
[[nodiscard]] std::vector<ComputerVolume> ParseMountTable(
    std::string_view mountInfo, const std::function<bool(unsigned, unsigned)>& isRemovableDevice);

// The sizes of the volumes at `mountPoints`, in their order, all asked at once: none for a
// volume that cannot tell or has not answered within kFileSystemAnswerTime (not ready), or is
// one of the places' silent volumes.
[[nodiscard]] std::vector<std::optional<VolumeSpace>> VolumeSpacesWithin(const std::vector<std::string>& mountPoints,
                                                                         const ComputerPlaces& places = {});

// The size of the volume at `mountPoint`; none when the system cannot tell (not mounted, no
// medium, no access).
[[nodiscard]] std::optional<VolumeSpace> QueryVolumeSpace(const std::string& mountPoint);

}  // namespace vantrel

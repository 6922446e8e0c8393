#pragma once
// Whether a computer file is a Standard MIDI File of format 1, as the listing marks it and the
// SMF Convert dialog checks it before converting: the first bytes of the file against the
// header test of smf/SmfHeader.h. A file is opened without waiting, so a pipe or a device
// behind a name cannot stop the caller; only regular files are read.

#include <optional>
#include <string>

namespace vantrel {

// Whether the regular file at `path` (followed through links) starts with the header of a
// Standard MIDI File of format 1; false for anything that cannot be opened or read, folders,
// devices and pipes.
[[nodiscard]] bool IsSmfFormat1File(const std::string& path);
// The same, telling apart what cannot be opened or read as a regular file (none).
[[nodiscard]] std::optional<bool> SmfFormat1OfFile(const std::string& path);
// The same for the entry `name` of the open folder `folderFd`.
[[nodiscard]] std::optional<bool> SmfFormat1InFolder(int folderFd, const std::string& name);

}  // namespace vantrel

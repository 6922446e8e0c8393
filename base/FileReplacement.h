#pragma once
// Replacing a file whole without ever leaving the user without a file: the new content goes
// completely into a new file beside the old one, is flushed to the disk and renamed over the
// old one in one step, and the folder is flushed so the rename survives a crash. On any
// failure the new file is removed and whatever stood at the path is left as it was.
// Any thread; no shared state.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vantrel {

// What happens when the path names a symbolic link.
enum class SymlinkPolicy {
  // The link itself is replaced by the new file; what it pointed to stays alone. For files
  // that land in a folder the user chose (a received file) and for the program's own stores.
  kReplaceLink,
  // The link stays and the file it points to gets the new content. For files changed in place
  // at the user's request (a converted song).
  kFollowLink,
};

struct FileReplaceOptions {
  SymlinkPolicy links = SymlinkPolicy::kReplaceLink;
  // The permission bits of a file that did not exist before; unset: what the umask allows of
  // 0666. A file that is replaced keeps its bits and becomes writable by its owner.
  std::optional<mode_t> newFileMode;
  // Give the new file the former file's owner and group where that is allowed.
  bool keepOwner = false;
};

enum class FileReplaceStatus {
  kReplaced,
  kCannotCreate,  // no new file could be made beside the target
  kWriteFailed,   // writing, flushing or renaming failed; the new file has been removed
};

struct [[nodiscard]] FileReplaceResult {
  FileReplaceStatus status = FileReplaceStatus::kReplaced;
  int error = 0;  // the errno of the failure, 0 when replaced
};

FileReplaceResult ReplaceFileWhole(const std::string& path, std::span<const std::uint8_t> content,
                                   const FileReplaceOptions& options = {});

}  // namespace vantrel

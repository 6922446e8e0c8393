#pragma once
// Replacing a file's content without ever leaving the user without a file: the new content is
// written completely to a new file beside the old one, flushed to the disk, and renamed over
// it in one step. On any failure the new file is removed and the old one is left as it was.

#include <cstdint>
#include <span>
#include <string>

namespace vantrel {

enum class ReplaceResult {
  kReplaced,
  kCannotCreate,  // no new file could be made beside the old one
  kWriteFailed,   // writing, flushing or renaming failed; the new file has been removed
};

// Puts `content` in the place of the file at `path` (a symbolic link is followed, so the link
// stays and its target is replaced). The file keeps its permission bits and, where allowed, its
// owner and group; a file without write permission for its owner gains it. A file that does
// not exist is created readable by everyone and writable by its owner.
[[nodiscard]] ReplaceResult ReplaceFileContent(const std::string& path, std::span<const std::uint8_t> content);

}  // namespace vantrel

#include "smf/FileReplace.h"

#include "base/FileReplacement.h"

namespace vantrel {

ReplaceResult ReplaceFileContent(const std::string& path, std::span<const std::uint8_t> content) {
  // The song is converted where the user keeps it: a link stays a link, and the file keeps its
  // owner, so converting never moves or gives away the user's file.
  const FileReplaceResult result = ReplaceFileWhole(
      path, content, {.links = SymlinkPolicy::kFollowLink, .newFileMode = 0644, .keepOwner = true});
  switch (result.status) {
    case FileReplaceStatus::kReplaced:
      return ReplaceResult::kReplaced;
    case FileReplaceStatus::kCannotCreate:
      return ReplaceResult::kCannotCreate;
    case FileReplaceStatus::kWriteFailed:
      break;
  }
  return ReplaceResult::kWriteFailed;
}

}  // namespace vantrel

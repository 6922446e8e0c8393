#include "browse/Shortcut.h"

#include <filesystem>
#include <system_error>

namespace vantrel {

bool IsShortcut(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

std::optional<std::string> ResolveShortcut(const std::string& path) {
  if (!IsShortcut(path)) return std::nullopt;
  // The system follows the chain with its own bound on links, so a loop ends in an error
  // instead of going round for ever, as does a link to nothing.
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  return target.string();
}

}  // namespace vantrel

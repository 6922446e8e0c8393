#include "browse/ExtensionKey.h"

#include <array>

namespace vantrel {

std::string_view FileExtension(std::string_view fileName) {
  const std::size_t slash = fileName.rfind('/');
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  const std::size_t dot = fileName.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : fileName.substr(dot);
}

std::optional<std::uint32_t> ExtensionKey(std::string_view fileName) {
  const std::string_view extension = FileExtension(fileName);
  if (extension.empty()) return std::nullopt;
  std::array<unsigned char, 4> bytes{'P', 'P', 'P', 'P'};
  for (std::size_t i = 0; i < bytes.size() && i < extension.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(extension[i]);
    // Only ASCII letters change case; bytes of other characters stay as they are.
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
    bytes[i] = byte;
  }
  // The first byte lowest, as the four bytes lie in memory on the system that defined the key.
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace vantrel

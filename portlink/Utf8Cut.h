#pragma once
// Names from outside (device names, product names handed to callers) are cut to a byte limit
// without ending inside a UTF-8 character.

#include <cstddef>
#include <string_view>

namespace vantrel::portlink {

// How many bytes of |text| to keep so that at most |most| remain, backing up over the
// continuation bytes of a character the limit would split.
inline std::size_t Utf8CutPoint(std::string_view text, std::size_t most) {
  if (text.size() <= most) {
    return text.size();
  }
  std::size_t n = most;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
    --n;
  }
  return n;
}

}  // namespace vantrel::portlink

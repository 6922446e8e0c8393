#pragma once
// The decimal number a text starts with, for the numbers the mount table and the Details
// view's size texts carry.

#include <cstdint>
#include <string_view>

namespace vantrel {

// The digits at the start of `text` as a number (0 without any); saturates instead of wrapping
// on absurd texts.
[[nodiscard]] inline std::uint64_t LeadingNumber(std::string_view text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace vantrel

#pragma once
// Names for the cases of a parameterized test that carry no name of their own: the case's
// place in its table, then what it is about in letters and digits. The place keeps the names
// apart where two texts differ only in punctuation; the text makes `ctest -R` and a failure
// report readable. Both stay the same from build to build, unlike a printed byte dump.

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::testing {

inline std::string CaseName(std::size_t index, std::string_view about) {
  constexpr std::size_t kLongest = 48;
  std::string name = std::to_string(index);
  bool gap = true;
  for (const char c : about) {
    if (name.size() >= kLongest) break;
    // ASCII only, whatever the locale: gtest takes nothing else in a name.
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      if (gap) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

}  // namespace vantrel::testing

#pragma once
// The Details view of the computer folder listing: its four columns at each level, the order
// a click on a column heading gives, and the texts of the size and date columns.
//
// Threads: nothing here asks the file system. The size and date texts are also made on the
// helper threads of a folder read.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "browse/ComputerFolder.h"

namespace vantrel {

// The column sort of the Details view: bits 0-1 the column last sorted, kSortDescending set for
// the reverse order. 0 (column 0, ascending) after every new listing.
using SortState = int;
inline constexpr SortState kSortColumnMask = 3;
inline constexpr SortState kSortDescending = 4;

inline constexpr int kFolderColumnCount = 4;

// A column of the Details view: its heading's base string id (add LanguageOffset()), width in
// pixels, and whether its texts are right-aligned.
struct FolderColumn {
  int headingId = 0;
  int width = 0;
  bool alignRight = false;
};

// The four columns of the Details view at `level`.
[[nodiscard]] std::array<FolderColumn, kFolderColumnCount> FolderColumns(FolderLevel level);
// The heading of column `column` (0 to 3) at `level` in the user's language; empty beyond.
[[nodiscard]] std::string FolderColumnHeading(FolderLevel level, int column);

// The order in which the Details view shows `items` (a permutation of their indices) after a
// click on the heading of `column` (0 to 3), and the new `sortState`. A column beyond 3 gives
// the current natural order and leaves `sortState` as it is.
[[nodiscard]] std::vector<int> SortFolderItems(FolderLevel level, const std::vector<CFolderItem>& items, int column,
                                               SortState& sortState);

// "%dKB" with the size rounded up to whole kilobytes (0KB for an empty file).
[[nodiscard]] std::string FileSizeText(std::uint64_t bytes);
// A volume size from its kilobytes: "%dKB" below 1024, else "%dMB"; for free space (`isFree`)
// 0 gives "0 byte" in the user's language.
[[nodiscard]] std::string VolumeSizeText(std::uint64_t kilobytes, bool isFree);
// "YY/MM/DD  hh:mm" of a last-write time, in the computer's local time.
[[nodiscard]] std::string DateText(std::uint64_t fileTime);
// The last-write time of a Unix time.
[[nodiscard]] std::uint64_t FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds);

}  // namespace vantrel

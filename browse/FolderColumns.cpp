/*
 * Supplies the Details view's columns: their headings and widths per level, the order of a listing
 * when a column is sorted, and the texts of sizes and dates that the listing shows.
 * SortFolderItems reads those size texts back into numbers, so the forms written by FileSizeText
 * and VolumeSizeText must match what FileSizeValue and VolumeSizeValue parse. Times are file
 * times, converted from Unix times by FileTimeFromUnix and shown in local time by DateText.
 */
#include "browse/FolderColumns.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "browse/LeadingNumber.h"
#include "shell/Language.h"
#include "shell/StringNumbers.h"

namespace vantrel {
namespace {

// Each language's strings sit at the base id plus the language offset.
std::string Text(int baseId) { return std::string(LoadString(baseId + LanguageOffset())); }

// Seconds from 1601-01-01 to 1970-01-01, and file time units in a second.
constexpr std::int64_t kUnixEpochInFileTime = 11644473600;
constexpr std::int64_t kFileTimeUnitsPerSecond = 10000000;

// Drops the two-byte unit that FileSizeText appends, so "12KB" gives 12.
std::uint64_t FileSizeValue(const std::string& column) {
  if (column.size() < 2) return 0;
  return LeadingNumber(std::string_view(column).substr(0, column.size() - 2));
}

// Reads VolumeSizeText back in kilobytes so both units compare: "3MB" gives 3072 and "900KB" gives
// 900. A text that starts with "0" or is shorter than two bytes gives 0, and a large value
// saturates.
std::uint64_t VolumeSizeValue(const std::string& column) {
  if (column.empty() || column.front() == '0' || column.size() < 2) return 0;
  const std::uint64_t value = LeadingNumber(std::string_view(column).substr(0, column.size() - 2));
  if (column[column.size() - 2] != 'M') return value;
  return value > UINT64_MAX / 1024 ? UINT64_MAX : value * 1024;
}

template <typename Key>
void StableSortBy(std::vector<int>::iterator first, std::vector<int>::iterator last, const std::vector<Key>& keys) {
  std::stable_sort(first, last, [&keys](int a, int b) {
    return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
  });
}

std::string DecimalText(std::uint64_t value, const char* unit) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu%s", static_cast<unsigned long long>(value), unit);
  return text;
}

}  // namespace

std::array<FolderColumn, kFolderColumnCount> FolderColumns(FolderLevel level) {
  if (level == FolderLevel::MyComputer) {
    return {{{kStringNameHeading, 120, false},
             {kStringKindHeading, 144, false},
             {kStringTotalSizeHeading, 100, true},
             {kStringFreeSpaceHeading, 92, true}}};
  }
  return {{{kStringNameHeading, 196, false},
           {kStringSizeHeading, 72, true},
           {kStringTypeHeading, 80, false},
           {kStringModifiedHeading, 104, false}}};
}

std::string FolderColumnHeading(FolderLevel level, int column) {
  if (column < 0 || column >= kFolderColumnCount) return {};
  return Text(FolderColumns(level)[static_cast<std::size_t>(column)].headingId);
}

std::vector<int> SortFolderItems(FolderLevel level, const std::vector<CFolderItem>& items, int column,
                                 SortState& sortState) {
  std::vector<int> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // A column out of range returns the natural order and leaves the sort state as it was.
  if (column < 0 || column >= kFolderColumnCount) return order;

  // A new column starts ascending, and the same column again flips the descending bit. Example:
  // column 2 ascending, sorted twice more, turns descending and then ascending again.
  if ((sortState & kSortColumnMask) != column) {
    sortState = column;
  } else {
    sortState = ((sortState & kSortDescending) ^ kSortDescending) | column;
  }

  // Column 0 sorts nothing at either level, since the natural order is already by name.
  if (level == FolderLevel::MyComputer) {
    if (column == 1) {
      std::vector<std::string> keys;
      keys.reserve(items.size());
      for (const CFolderItem& item : items) keys.push_back(item.column1);
      StableSortBy(order.begin(), order.end(), keys);
    } else if (column >= 2) {
      std::vector<std::uint64_t> keys;
      keys.reserve(items.size());
      for (const CFolderItem& item : items) keys.push_back(VolumeSizeValue(column == 2 ? item.column2 : item.column3));
      StableSortBy(order.begin(), order.end(), keys);
    }
  } else {
    // Folder levels list containers before files, so sorting by size or type reorders only the
    // files and the folders keep their place ahead.
    const auto firstFile = std::find_if(items.begin(), items.end(),
                                        [](const CFolderItem& item) { return !IsContainerSlot(item.iconSlot); });
    const auto files = order.begin() + (firstFile - items.begin());
    if (column == 1) {
      std::vector<std::uint64_t> keys;
      keys.reserve(items.size());
      for (const CFolderItem& item : items) keys.push_back(FileSizeValue(item.column1));
      StableSortBy(files, order.end(), keys);
    } else if (column == 2) {
      std::vector<std::string> keys;
      keys.reserve(items.size());
      for (const CFolderItem& item : items) keys.push_back(item.column2);
      StableSortBy(files, order.end(), keys);
    } else if (column == 3) {
      std::vector<std::uint64_t> keys;
      keys.reserve(items.size());
      for (const CFolderItem& item : items) keys.push_back(item.modified);
      // By date, each group is sorted on its own: folders among folders, files among files.
      StableSortBy(order.begin(), files, keys);
      StableSortBy(files, order.end(), keys);
    }
  }
  // Descending reverses the whole order with both groups, so at folder levels the files then come
  // first.
  if ((sortState & kSortDescending) != 0) std::reverse(order.begin(), order.end());
  return order;
}

std::string FileSizeText(std::uint64_t bytes) {
  // Rounds up to whole kilobytes: 0 bytes give "0KB", 1 and 1024 bytes give "1KB", and 1025 bytes
  // give "2KB".
  const std::uint64_t kilobytes = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
  return DecimalText(kilobytes, "KB");
}

std::string VolumeSizeText(std::uint64_t kilobytes, bool isFree) {
  // Below 1024 KB the text stays in KB; from there on it is whole MB, rounded down, so 1536 KB
  // gives "1MB".
  if (isFree && kilobytes == 0) return Text(kStringZeroBytes);
  if (kilobytes < 1024) return DecimalText(kilobytes, "KB");
  return DecimalText(kilobytes / 1024, "MB");
}

std::string DateText(std::uint64_t fileTime) {
  // Whole seconds since 1601 minus the seconds up to 1970 give Unix time; the sub-second units are
  // dropped.
  const auto seconds = static_cast<std::time_t>(static_cast<std::int64_t>(fileTime / kFileTimeUnitsPerSecond) -
                                                kUnixEpochInFileTime);
  std::tm fields{};
  // A time that localtime_r cannot convert gives an empty text.
  if (::localtime_r(&seconds, &fields) == nullptr) return {};
  char text[64];
  const std::string format(LoadString(kStringDateFormat));
  // The format from the string table receives the two-digit year, the month from 1 to 12, the day,
  // the hour and the minute, in that order.
  std::snprintf(text, sizeof text, format.c_str(), (fields.tm_year + 1900) % 100, fields.tm_mon + 1,
                fields.tm_mday, fields.tm_hour, fields.tm_min);
  return text;
}

std::uint64_t FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  // Times before 1601 give 0.
  if (seconds < -kUnixEpochInFileTime) return 0;
  const auto sinceEpoch = static_cast<std::uint64_t>(seconds + kUnixEpochInFileTime);
  // The bound leaves room for up to 9,999,999 sub-second units, so the sum cannot overflow; any
  // later time gives UINT64_MAX.
  if (sinceEpoch > (UINT64_MAX - 9999999) / kFileTimeUnitsPerSecond) return UINT64_MAX;
  // Nanoseconds outside 0 to 999,999,999 are ignored. Example: 0 seconds and 150 nanoseconds give
  // 116444736000000001.
  const std::int64_t units = nanoseconds >= 0 && nanoseconds < 1000000000 ? nanoseconds / 100 : 0;
  return sinceEpoch * kFileTimeUnitsPerSecond + static_cast<std::uint64_t>(units);
}

}  // namespace vantrel

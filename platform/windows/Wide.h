/*
 * Converts between UTF-8 and the system's UTF-16 in two passes: it first asks the system call for
 * the output length with no buffer, then fills a string of exactly that size. It also folds many
 * system error codes onto a few errno values.
 */
#pragma once
// UTF-8 text to and from the system's UTF-16, and the system's error codes as errno values, for
// the Windows side of the platform. Names in any script reach the wide calls whole.

#include <windows.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace vantrel::platform::windows {

inline std::wstring Wide(std::string_view text) {
  // Empty input returns at once, so neither pass runs on zero characters.
  if (text.empty()) return {};
  // The sizing pass counts UTF-16 units, not bytes: the two-byte UTF-8 "é" gives a length of 1.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

inline std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  // Here the count is in bytes, so the one UTF-16 unit of "é" gives 2.
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                        nullptr);
  return text;
}

inline int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    // Any code not matched above becomes EIO, so callers see a general I/O error.
    default:
      return EIO;
  }
}

}  // namespace vantrel::platform::windows

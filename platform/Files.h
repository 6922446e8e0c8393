#pragma once
// The computer's files as the core uses them. Paths are UTF-8 text on every system; each system
// has its own implementation (platform/posix, platform/windows), chosen by the build. Files are
// always opened as bytes, never as text, and never handed to programs the process starts.
// Any thread; no shared state.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform {

// Where the last separator between names stands in `path` ('/' on every system, '\' as well
// where the system writes paths with it); npos when there is none.
std::size_t LastSeparator(std::string_view path);
bool IsSeparator(char c);

// `path` for the standard library's file streams and folder walks, its names whole.
std::filesystem::path PathOf(const std::string& path);

// A file descriptor, or -1 with errno set.
[[nodiscard]] int OpenForReading(const std::string& path);
// A new file for writing, which must not exist yet (EEXIST when something stands there).
[[nodiscard]] int CreateNewFile(const std::string& path);
// Moves at most `count` bytes: how many moved, 0 at the end of a file, -1 with errno set.
[[nodiscard]] std::int64_t ReadSome(int fd, void* buffer, std::size_t count);
[[nodiscard]] std::int64_t WriteSome(int fd, const void* buffer, std::size_t count);
// 0, or the errno of the failure.
[[nodiscard]] int SyncFile(int fd);
[[nodiscard]] int CloseFile(int fd);
// The size of the regular file open as `fd`; nothing for anything else.
std::optional<std::uint64_t> RegularFileSize(int fd);

enum class EntryKind { kNone, kFile, kFolder, kLink, kOther };
// What stands at `path`: with `followLinks`, what a link leads to (kNone for a dangling one);
// otherwise a link is kLink.
EntryKind KindOf(const std::string& path, bool followLinks);
// The size of the regular file at `path`, links followed.
std::optional<std::uint64_t> FileSize(const std::string& path);

// 0, or the errno (EEXIST when something stands there already).
[[nodiscard]] int MakeFolder(const std::string& path, unsigned mode);
[[nodiscard]] int RemoveFile(const std::string& path);
// Puts the file `from` in place of `to` in one step, whatever stood at `to`; 0 or the errno.
[[nodiscard]] int MoveOver(const std::string& from, const std::string& to);
// Makes the last moves within `folder` durable; a failure changes nothing and is not reported.
void SyncFolder(const std::string& folder);
// The file `path` names with every link resolved; `path` itself when nothing stands there.
std::string ResolvedPath(const std::string& path);
// The bytes free for the user on the volume that holds `path` ("" is the current folder).
std::optional<std::uint64_t> FreeSpace(const std::string& path);

// What a replaced file hands on to the file that takes its place.
struct FileAttributes {
  unsigned mode = 0;  // the permission bits
  std::int64_t owner = -1;
  std::int64_t group = -1;
};
// The attributes of the regular file at `path` (links followed); nothing when there is none.
std::optional<FileAttributes> RegularFileAttributes(const std::string& path);
// Gives the file open as `fd` the owner and group of `former` as far as that is allowed.
void TakeOwner(int fd, const FileAttributes& former);
// 0, or the errno.
[[nodiscard]] int SetMode(int fd, unsigned mode);

// The names of the local sockets in `folder` whose names end in `suffix`, unsorted; none where
// the folder cannot be read or the system offers no such sockets as devices.
std::vector<std::string> SocketFilesIn(const std::string& folder, std::string_view suffix);

}  // namespace vantrel::platform

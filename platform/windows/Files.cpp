#include "platform/Files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/windows/Wide.h"

namespace vantrel::platform {

using windows::ErrnoOf;
using windows::Utf8;
using windows::Wide;

namespace {

// The most one CRT read or write call moves.
constexpr std::size_t kMaxIoChunk = std::size_t{1} << 30;

// The attributes at `path` without following a link; INVALID_FILE_ATTRIBUTES when none.
DWORD AttributesOf(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

}  // namespace

std::size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The narrow form would be read in the system's code page, which cannot hold every name.
std::filesystem::path PathOf(const std::string& path) { return Wide(path); }

// Binary, so that no CR or LF byte of a song is rewritten; not inherited by started programs.
int OpenForReading(const std::string& path) {
  return ::_wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int CreateNewFile(const std::string& path) {
  return ::_wopen(Wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

std::int64_t ReadSome(int fd, void* buffer, std::size_t count) {
  return ::_read(fd, buffer, static_cast<unsigned>(count < kMaxIoChunk ? count : kMaxIoChunk));
}

std::int64_t WriteSome(int fd, const void* buffer, std::size_t count) {
  return ::_write(fd, buffer, static_cast<unsigned>(count < kMaxIoChunk ? count : kMaxIoChunk));
}

int SyncFile(int fd) { return ::_commit(fd) == 0 ? 0 : errno; }

int CloseFile(int fd) { return ::_close(fd) == 0 ? 0 : errno; }

std::optional<std::uint64_t> RegularFileSize(int fd) {
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

EntryKind KindOf(const std::string& path, bool followLinks) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = AttributesOf(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::kNone;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    if (!followLinks) return EntryKind::kLink;
    // What the link leads to: opening it follows it.
    const HANDLE file = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return EntryKind::kNone;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    if (!known) return EntryKind::kOther;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kFolder : EntryKind::kFile;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::kFolder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::kOther;
  return EntryKind::kFile;
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
  struct _stat64 info {};
  if (::_wstat64(Wide(path).c_str(), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

int MakeFolder(const std::string& path, unsigned /*mode*/) {
  if (::CreateDirectoryW(Wide(path).c_str(), nullptr) != 0) return 0;
  return ErrnoOf(::GetLastError());
}

int RemoveFile(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (::DeleteFileW(wide.c_str()) != 0) return 0;
  return ErrnoOf(::GetLastError());
}

// A read-only file cannot be moved over: the new file takes its place as the owner's to
// write, as on a system where the folder decides. Should the move fail, the old file keeps
// its attribute.
int MoveOver(const std::string& from, const std::string& to) {
  const std::wstring target = Wide(to);
  const DWORD attributes = AttributesOf(target);
  const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
                        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (readOnly) ::SetFileAttributesW(target.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  if (::MoveFileExW(Wide(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    return 0;
  }
  const int error = ErrnoOf(::GetLastError());
  if (readOnly) ::SetFileAttributesW(target.c_str(), attributes);
  return error;
}

// The move was made with write-through: it is on the disk once it has returned.
void SyncFolder(const std::string& /*folder*/) {}

std::string ResolvedPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = AttributesOf(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  const HANDLE file = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  std::wstring resolved(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()), 0);
  if (length >= resolved.size()) {
    resolved.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()), 0);
  }
  ::CloseHandle(file);
  if (length == 0 || length >= resolved.size()) return path;
  resolved.resize(length);
  // The answer is in the long form, "\\?\C:\...".
  if (resolved.rfind(L"\\\\?\\", 0) == 0) resolved.erase(0, 4);
  return Utf8(resolved);
}

std::optional<std::uint64_t> FreeSpace(const std::string& path) {
  ULARGE_INTEGER available{};
  const std::wstring folder = Wide(path.empty() ? std::string(".") : path);
  if (::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr) == 0) return std::nullopt;
  return static_cast<std::uint64_t>(available.QuadPart);
}

// A Windows file has no permission bits beyond read-only, which a replaced file loses.
std::optional<FileAttributes> RegularFileAttributes(const std::string& path) {
  struct _stat64 info {};
  if (::_wstat64(Wide(path).c_str(), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
  return FileAttributes{static_cast<unsigned>(info.st_mode & 0777), -1, -1};
}

// The new file belongs to whoever wrote it, which loses nothing of its content.
void TakeOwner(int /*fd*/, const FileAttributes& /*former*/) {}

// New files are the owner's to write; the one other bit Windows knows (read-only) is never
// asked for.
int SetMode(int /*fd*/, unsigned /*mode*/) { return 0; }

// Virtual MIDI devices are local sockets served by another program; the Windows build offers
// none.
std::vector<std::string> SocketFilesIn(const std::string&, std::string_view) { return {}; }

}  // namespace vantrel::platform

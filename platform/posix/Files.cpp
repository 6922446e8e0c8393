/*
 * Implements the file calls on POSIX with the C library: each function wraps one or a few system
 * calls and turns a -1 result into the errno it left, or into nothing for a query. Paths pass
 * through unchanged, since the system takes bytes, and there is no text mode to choose.
 * Descriptors are opened close-on-exec. No state is kept between calls.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vantrel::platform {

// Only '/' separates names here; a backslash is an ordinary character within a name.
std::size_t LastSeparator(std::string_view path) { return path.rfind('/'); }

bool IsSeparator(char c) { return c == '/'; }

std::filesystem::path PathOf(const std::string& path) { return path; }

// O_CLOEXEC keeps the descriptor from any program the process starts.
int OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

int CreateNewFile(const std::string& path) {
  // O_CREAT with O_EXCL fails with EEXIST when anything stands at the path, a link included. The
  // process umask trims 0666: with 022 the file gets 0644.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

std::int64_t ReadSome(int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); }

std::int64_t WriteSome(int fd, const void* buffer, std::size_t count) { return ::write(fd, buffer, count); }

int SyncFile(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int CloseFile(int fd) { return ::close(fd) == 0 ? 0 : errno; }

std::optional<std::uint64_t> RegularFileSize(int fd) {
  struct stat info {};
  // fstat reports on the open descriptor, so folders, pipes and devices give nothing.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

EntryKind KindOf(const std::string& path, bool followLinks) {
  struct stat info {};
  // lstat reports a link itself, so kLink comes only without followLinks; stat on a dangling link
  // fails and gives kNone.
  if ((followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) return EntryKind::kNone;
  if (S_ISREG(info.st_mode)) return EntryKind::kFile;
  if (S_ISDIR(info.st_mode)) return EntryKind::kFolder;
  if (S_ISLNK(info.st_mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

int MakeFolder(const std::string& path, unsigned mode) {
  return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int MoveOver(const std::string& from, const std::string& to) {
  // rename replaces `to` in one step within one volume; across volumes it fails with EXDEV.
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void SyncFolder(const std::string& folder) {
  // Syncing the folder's own descriptor flushes its entries, which is what makes a rename inside
  // it last.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string ResolvedPath(const std::string& path) {
  // With a null buffer realpath allocates the result with malloc, hence the free. It fails when
  // any part of the path is missing, and then the path comes back as given.
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved(real);
  std::free(real);
  return resolved;
}

std::optional<std::uint64_t> FreeSpace(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.empty() ? "." : path.c_str(), &info) != 0) return std::nullopt;
  // f_bavail counts the blocks free to unprivileged users, in units of f_frsize: 1000 blocks of
  // 4096 bytes give 4096000.
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::optional<FileAttributes> RegularFileAttributes(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // 07777 keeps the permission bits with set-user-id, set-group-id and sticky, and drops the type:
  // 0100644 gives 0644.
  return FileAttributes{info.st_mode & 07777u, info.st_uid, info.st_gid};
}

// Only the superuser may give a file away, but the owner may keep the group; otherwise the new
// file belongs to whoever wrote it, which loses nothing of its content.
void TakeOwner(int fd, const FileAttributes& former) {
  // A uid_t or gid_t of -1 tells fchown to leave that id as it is, so the default FileAttributes
  // changes nothing.
  if (::fchown(fd, static_cast<uid_t>(former.owner), static_cast<gid_t>(former.group)) == 0) return;
  if (::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(former.group)) == 0) return;
}

int SetMode(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)) == 0 ? 0 : errno; }

std::vector<std::string> SocketFilesIn(const std::string& folder, std::string_view suffix) {
  std::vector<std::string> files;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return files;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    struct stat status {};
    // Requiring a longer name skips one that is only the suffix; stat follows links, so a link to
    // a socket counts as well.
    if (name.size() > suffix.size() && name.ends_with(suffix) &&
        ::stat((folder + "/" + name).c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
      files.push_back(name);
    }
  }
  ::closedir(listing);
  return files;
}

}  // namespace vantrel::platform

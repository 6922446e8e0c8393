#pragma once
// The computer side of a transfer: which names may become files in a folder, how much room the
// folder's file system has, and writing a received file so that the user never ends up with a
// half-written file or without the file they agreed to replace. Any thread; no shared state.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/DeadlineCall.h"

namespace vantrel {

// True when `name` names one entry inside a folder: not empty, not "." or "..", and without
// "/", "\", ":" or a control character (below 0x20, and 0x7F). Card names are untrusted:
// only such a name is ever joined to a folder.
bool IsSafeComputerFileName(std::string_view name);

// The folder with "/" appended when it is not empty and does not end with one.
std::string WithTrailingSlash(std::string folder);

// The part of a path after its last "/".
std::string_view FileNameOf(std::string_view path);

// What stands at a computer path.
enum class ComputerEntry { kNone, kFile, kOther };
// A regular file (also through a symbolic link) is a file; anything else that exists (a
// folder, a device, a dangling link) is something else.
ComputerEntry LookUpComputerEntry(const std::string& path);

// Free bytes for an unprivileged user on the file system that holds `path`; nullopt when the
// system cannot tell.
std::optional<std::uint64_t> FileSystemFreeSpace(const std::string& path);
using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(const std::string& path)>;

// The look-ups of the computer that a batch makes on the user-interface thread before its
// worker starts (is the destination a folder, what stands under each name, how large is each
// file, how much room is left), and those of the names the user chose to send, each waited for no longer than kFileSystemAnswerTime on its own
// thread (base/DeadlineCall.h): a destination on a share that has stopped answering gives no
// answer instead of a frozen window. Members left empty are the system's own; a test's may not
// hold anything of the test's by reference, as a hung call outlives its caller.
// What a path is, for choosing what to send: links followed, a dangling one is nothing.
enum class ComputerKind { kNone, kFile, kFolder, kOther };

struct ComputerLookUps {
  std::function<bool(const std::string& path)> isFolder;
  std::function<ComputerEntry(const std::string& path)> entry;
  std::function<ComputerKind(const std::string& path)> kind;
  std::function<std::optional<std::uint64_t>(const std::string& path)> fileSize;
  DeadlineClock* clock = nullptr;  // null: the computer's

  // Each none when the file system has not answered in time.
  [[nodiscard]] std::optional<bool> IsFolder(const std::string& path) const;
  [[nodiscard]] std::optional<ComputerEntry> Entry(const std::string& path) const;
  // Entry, Kind and FileSize for several paths, asked side by side: hung ones cost the answer time once
  // for all, not once each.
  [[nodiscard]] std::vector<std::optional<ComputerEntry>> Entries(const std::vector<std::string>& paths) const;
  [[nodiscard]] std::vector<std::optional<ComputerKind>> Kinds(const std::vector<std::string>& paths) const;
  [[nodiscard]] std::vector<std::optional<std::optional<std::uint64_t>>> FileSizes(const std::vector<std::string>& paths) const;
  // Inside: the size, or none for no regular file.
  [[nodiscard]] std::optional<std::optional<std::uint64_t>> FileSize(const std::string& path) const;
  // `probe` for `path`; none also when it has not answered in time (the room is not known).
  [[nodiscard]] std::optional<std::uint64_t> FreeSpace(const FreeSpaceProbe& probe, const std::string& path) const;
};

enum class [[nodiscard]] WriteResult {
  kWritten,
  kCannotCreate,  // no file could be made in the folder
  kDiskFull,      // the file system ran out of room; nothing was left behind
  kWriteFailed,   // writing, flushing or renaming failed; nothing was left behind
};

// Writes `content` as the file at `path`: completely into a new file in the same folder, flushed,
// then renamed over `path` in one step, so that a failure leaves whatever was at `path` as it
// was. A file that is replaced keeps its permission bits and becomes writable by its owner; a
// new file gets the permissions the process's umask allows.
WriteResult WriteFileWhole(const std::string& path, std::span<const std::uint8_t> content);

enum class [[nodiscard]] ReadResult {
  kRead,
  kCannotOpen,
  kTooLarge,    // the file is larger than the room it was given (it grew since it was sized)
  kReadFailed,  // reading failed or the file shrank while it was read
};

// Reads the whole file at `path` into the front of `room`; `size` receives its length.
ReadResult ReadFileWhole(const std::string& path, std::span<std::uint8_t> room, std::uint32_t& size);

// The length of the regular file at `path`, or nullopt.
std::optional<std::uint64_t> ComputerFileSize(const std::string& path);

}  // namespace vantrel

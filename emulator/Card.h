#pragma once
// What the instrument's protocol needs of a card: folders and files addressed by card paths
// ("0:\SONGS\A.MID"), with the refusals a card gives. The protocol state never sees the host;
// a test may stand a card of its own behind this interface.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::emulator {

inline constexpr std::uint8_t kAttributeReadOnly = 0x01;
inline constexpr std::uint8_t kAttributeFolder = 0x10;
// Sizes and free space travel as 28-bit numbers.
inline constexpr std::uint32_t kMaxCardNumber = 0x0FFFFFFF;

enum class [[nodiscard]] CardError {
  None,
  NotFound,        // no entry of that kind at that path
  Exists,          // the new name is taken
  NotEmpty,        // a folder to delete still holds entries
  ReadOnly,        // the entry (or the folder it goes into) is read-only
  InvalidName,     // not a card path of valid 8.3 names, or another drive
  Full,            // not enough free space
  WriteProtected,  // the card refuses every change
  Failed,          // the host refused for another reason
};

struct CardEntry {
  std::string name;
  std::uint8_t attribute = 0;
  std::uint32_t size = 0;
};

// A file being read for the program, block by block.
class CardFileReader {
 public:
  virtual ~CardFileReader() = default;
  virtual std::uint32_t Size() const = 0;
  // Fills up to buffer.size() bytes; 0 at the end or on a host error.
  [[nodiscard]] virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;
};

// A file being written from the program's blocks. What was appended stays on the card even
// when the transfer stops half-way, as on a real card.
class CardFileWriter {
 public:
  virtual ~CardFileWriter() = default;
  [[nodiscard]] virtual bool Append(std::span<const std::uint8_t> bytes) = 0;
  // Makes the content durable; false when the host failed.
  [[nodiscard]] virtual bool Finish() = 0;
};

class Card {
 public:
  virtual ~Card() = default;

  virtual CardError CreateFolder(std::string_view path) = 0;
  virtual CardError DeleteFile(std::string_view path) = 0;
  virtual CardError DeleteFolder(std::string_view path) = 0;
  // Renames an entry inside its folder; the new path names the same folder.
  virtual CardError Rename(std::string_view oldPath, std::string_view newPath) = 0;

  // The entries of a folder whose names match the pattern, in the order the card lists them
  // (sub-folders begin with "." and ".."); nullopt when the folder does not exist.
  [[nodiscard]] virtual std::optional<std::vector<CardEntry>> List(std::string_view folderPath,
                                                     std::string_view pattern) = 0;
  virtual std::uint64_t FreeBytes() = 0;

  [[nodiscard]] virtual std::unique_ptr<CardFileReader> OpenForReading(std::string_view path) = 0;
  // Creates the file (or empties an existing writable one) for `size` bytes; checks the name,
  // the protection and the free space first. On refusal `error` says why and nullptr returns.
  [[nodiscard]] virtual std::unique_ptr<CardFileWriter> OpenForWriting(std::string_view path, std::uint32_t size,
                                                         CardError& error) = 0;
};

}  // namespace vantrel::emulator

/*
 * Appends one text line per message or note to a log file. FormatLogLine builds each line from a
 * millisecond stamp, a direction tag and the bytes in hex. FileMessageLog stamps every line with
 * the time elapsed since it was constructed, read from the injected clock. Open is its only
 * constructor path, and the object closes the file it owns when destroyed.
 */
#include "emulator/MessageLog.h"

#include <cerrno>
#include <cstring>

namespace vantrel::emulator {

std::string FormatLogLine(Milliseconds sinceStart, std::string_view direction,
                          std::span<const std::uint8_t> message) {
  char stamp[32];
  // The count is right-aligned in eight columns and followed by a space, so 1234 ms becomes four
  // spaces, "1234", then a space.
  std::snprintf(stamp, sizeof stamp, "%8lld ", static_cast<long long>(sinceStart.count()));
  std::string line = stamp;
  line += direction;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const std::uint8_t byte : message) {
    line += ' ';
    // High nibble first, then the low one: 0xF7 gives 'F' then '7'.
    line += kHex[byte >> 4];
    line += kHex[byte & 0x0F];
  }
  return line;
}

std::unique_ptr<FileMessageLog> FileMessageLog::Open(const std::string& path, const Clock& clock,
                                                     std::string& error) {
  // Append mode keeps the lines of earlier runs in the same file.
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) {
    error = "cannot open the log \"" + path + "\": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<FileMessageLog>(new FileMessageLog(file, clock));
}

FileMessageLog::FileMessageLog(std::FILE* file, const Clock& clock)
    : file_(file), clock_(clock), start_(clock.Now()) {}

FileMessageLog::~FileMessageLog() { std::fclose(file_); }

void FileMessageLog::Record(Direction direction, std::span<const std::uint8_t> message) {
  // duration_cast truncates, so 1.9 ms since start is logged as 1.
  const auto since = std::chrono::duration_cast<Milliseconds>(clock_.Now() - start_);
  WriteLine(FormatLogLine(since, direction == Direction::In ? "in " : "out", message));
}

void FileMessageLog::Note(std::string_view text) {
  const auto since = std::chrono::duration_cast<Milliseconds>(clock_.Now() - start_);
  // An empty message leaves just the stamp and "--", after which the note text is appended.
  std::string line = FormatLogLine(since, "--", {});
  line += ' ';
  line += text;
  WriteLine(line);
}

void FileMessageLog::WriteLine(const std::string& line) {
  // Flushed per line, so that a test or a user following the file sees each message at once.
  std::fprintf(file_, "%s\n", line.c_str());
  std::fflush(file_);
}

}  // namespace vantrel::emulator

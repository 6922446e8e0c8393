#pragma once
// The record of what went over the cable: one line per message each way, with the
// milliseconds since the log began, the direction and the bytes in hex.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "emulator/Clock.h"

namespace vantrel::emulator {

enum class Direction { In, Out };

class MessageLog {
 public:
  virtual ~MessageLog() = default;
  virtual void Record(Direction direction, std::span<const std::uint8_t> message) = 0;
  // A line about the connection itself (opened, closed).
  virtual void Note(std::string_view text) = 0;
};

// "  1234 in  F0 43 50 00 00 00 01 F7"; notes as "  1234 -- text".
std::string FormatLogLine(Milliseconds sinceStart, std::string_view direction,
                          std::span<const std::uint8_t> message);

class FileMessageLog final : public MessageLog {
 public:
  // nullptr and a message when the file cannot be opened for appending.
  [[nodiscard]] static std::unique_ptr<FileMessageLog> Open(const std::string& path, const Clock& clock,
                                              std::string& error);
  ~FileMessageLog() override;

  void Record(Direction direction, std::span<const std::uint8_t> message) override;
  void Note(std::string_view text) override;

 private:
  FileMessageLog(std::FILE* file, const Clock& clock);
  void WriteLine(const std::string& line);

  std::FILE* file_;
  const Clock& clock_;
  TimePoint start_;
};

}  // namespace vantrel::emulator

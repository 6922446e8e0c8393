#pragma once
// A card kept in a host folder: card folders and files are host folders and files. Only host
// entries whose names are valid 8.3 card names are seen, matched without regard to letter
// case; symbolic links, devices and files too large for a 28-bit size are not. Every host call
// goes through a descriptor of the card folder and never follows a link, so no path a message
// carries can reach outside the card folder.
//
// A host entry without the owner's write permission is read-only on the card. The free space
// is the capacity minus the bytes of the card's files.

#include <cstdint>
#include <memory>
#include <string>

#include "emulator/Card.h"
#include "emulator/UniqueFd.h"

namespace vantrel::emulator {

inline constexpr std::uint64_t kDefaultCardCapacity = 8u * 1024 * 1024;

struct HostCardSettings {
  std::string folder;
  std::uint64_t capacity = kDefaultCardCapacity;
  bool writeProtected = false;
};

class HostCardFolder final : public Card {
 public:
  // nullptr and a message naming the folder when it is missing or not a readable folder.
  [[nodiscard]] static std::unique_ptr<HostCardFolder> Open(const HostCardSettings& settings, std::string& error);

  CardError CreateFolder(std::string_view path) override;
  CardError DeleteFile(std::string_view path) override;
  CardError DeleteFolder(std::string_view path) override;
  CardError Rename(std::string_view oldPath, std::string_view newPath) override;
  [[nodiscard]] std::optional<std::vector<CardEntry>> List(std::string_view folderPath,
                                             std::string_view pattern) override;
  std::uint64_t FreeBytes() override;
  [[nodiscard]] std::unique_ptr<CardFileReader> OpenForReading(std::string_view path) override;
  [[nodiscard]] std::unique_ptr<CardFileWriter> OpenForWriting(std::string_view path, std::uint32_t size,
                                                 CardError& error) override;

 private:
  HostCardFolder(UniqueFd root, const HostCardSettings& settings);

  UniqueFd root_;
  std::uint64_t capacity_;
  bool writeProtected_;
};

}  // namespace vantrel::emulator

#pragma once
// The card commands of vantrel-cli, one line each: the name, the operands as the usage shows
// them and how many there may be, the options, and the functions that run it. RunCardCommand
// reads the options and counts the operands by this table, lets the command refuse what it
// can before connecting, connects, and runs it on the card. The commands are grouped by
// family: ListingCommands.cpp (devices, ls, free), ReceiveCommands.cpp (get, backup),
// TransmitCommands.cpp (put, restore) and EntryCommands.cpp (mkdir, mv, rm).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "cli/card/CardTool.h"
#include "cli/card/CommandOptions.h"

namespace vantrel::cli {

class Session;

struct CardCommand {
  std::string_view name;
  std::string_view arguments;  // as shown in the usage
  std::string_view summary;
  std::size_t leastOperands;
  std::size_t mostOperands;
  OptionRules options;
  // Refuses what can be refused without the instrument, before connecting: the exit status,
  // or nullopt to go on. Null when there is nothing to check.
  std::optional<int> (*check)(const CommandOptions& options, CardToolIo& io);
  // The command on the connected card.
  int (*run)(Session& session, const CommandOptions& options, CardToolIo& io);
  // The command when it needs no card; it then runs instead of connecting.
  int (*runWithoutCard)(const CommandOptions& options, CardToolIo& io);
};

// Listing.
[[nodiscard]] int DevicesCommand(const CommandOptions& options, CardToolIo& io);
[[nodiscard]] int LsCommand(Session& session, const CommandOptions& options, CardToolIo& io);
[[nodiscard]] int FreeCommand(Session& session, const CommandOptions& options, CardToolIo& io);
// Receiving.
[[nodiscard]] std::optional<int> CheckGetFolder(const CommandOptions& options, CardToolIo& io);
[[nodiscard]] int GetCommand(Session& session, const CommandOptions& options, CardToolIo& io);
[[nodiscard]] int BackupCommand(Session& session, const CommandOptions& options, CardToolIo& io);
// Transmitting.
[[nodiscard]] std::optional<int> CheckPutFiles(const CommandOptions& options, CardToolIo& io);
[[nodiscard]] int PutCommand(Session& session, const CommandOptions& options, CardToolIo& io);
[[nodiscard]] std::optional<int> CheckRestoreFolder(const CommandOptions& options, CardToolIo& io);
[[nodiscard]] int RestoreCommand(Session& session, const CommandOptions& options, CardToolIo& io);
// Card entries.
[[nodiscard]] int MkdirCommand(Session& session, const CommandOptions& options, CardToolIo& io);
[[nodiscard]] int MvCommand(Session& session, const CommandOptions& options, CardToolIo& io);
[[nodiscard]] int RmCommand(Session& session, const CommandOptions& options, CardToolIo& io);

// Every card command takes the card options; only those that store files on the card take
// --verify, which the others refuse by name.
inline constexpr OptionRules kCardRules{kCardOptions, Option::kVerify};
inline constexpr OptionRules kStoringRules{kCardOptions | Option::kVerify, {}};
inline constexpr std::size_t kAnyNumber = SIZE_MAX;

inline constexpr CardCommand kCardCommands[] = {
    {"devices", "", "List the MIDI input and output devices with their numbers; * marks the stored ones.",
     0, 0, kCardRules, nullptr, nullptr, DevicesCommand},
    {"ls", "[-R] [CARDPATH]", "List a card folder (default 0:) with attributes and sizes; -R lists below it too.",
     0, 1, {kCardOptions | Option::kRecursive, Option::kVerify}, nullptr, LsCommand, nullptr},
    {"free", "", "Show the free bytes on the card.",
     0, 0, kCardRules, nullptr, FreeCommand, nullptr},
    {"get", "CARDPATH... DESTDIR", "Receive card files into a computer folder.",
     2, kAnyNumber, kCardRules, CheckGetFolder, GetCommand, nullptr},
    {"put", "[--verify] FILE... CARDDIR", "Transmit computer files into a card folder.",
     2, kAnyNumber, kStoringRules, CheckPutFiles, PutCommand, nullptr},
    {"mkdir", "CARDPATH", "Create a card folder.",
     1, 1, kCardRules, nullptr, MkdirCommand, nullptr},
    {"mv", "CARDPATH NEWNAME", "Rename a card file or folder within its folder.",
     2, 2, kCardRules, nullptr, MvCommand, nullptr},
    {"rm", "CARDPATH...", "Delete card files and empty folders (read-only entries are refused).",
     1, kAnyNumber, kCardRules, nullptr, RmCommand, nullptr},
    {"backup", "DESTDIR", "Receive the whole card, folder by folder, into a computer folder.",
     1, 1, kCardRules, nullptr, BackupCommand, nullptr},
    {"restore", "[--verify] SRCDIR [CARDDIR]",
     "Transmit a computer folder's files and folders into a card folder (default 0:).",
     1, 2, kStoringRules, CheckRestoreFolder, RestoreCommand, nullptr},
};

}  // namespace vantrel::cli

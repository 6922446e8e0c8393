#pragma once
// The card commands of vantrel-cli: devices, ls, free, get, put, mkdir, mv, rm, backup and
// restore. Each connects as the program does (OpenConnection), runs on the same engine, card
// operations and transfer runs as the program's windows, prints what the program would show in
// a box, and closes the connection (CloseConnection) on every way out, Ctrl-C included. The
// commands, with their operands and options, are the lines of kCardCommands (CardCommands.h).
//
// Threads: a command runs on the calling thread; get, put, backup and restore start the runs'
// worker threads, and `interrupted` is asked from the calling thread while they run.

#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "cli/card/DeviceList.h"
#include "protocol/Clock.h"
#include "protocol/PortBinding.h"
#include "shell/Settings.h"
#include "shell/UserInterface.h"

namespace vantrel::cli {

inline constexpr int kCardExitOk = 0;
inline constexpr int kCardExitFailed = 1;  // refused, cancelled or failed; the reason was printed
inline constexpr int kCardExitUsage = 2;
// No instrument answered, it stopped answering, or the MIDI device was disconnected.
inline constexpr int kCardExitNoAnswer = 3;

// What a card command works with; the tool's main fills it from the bound port library, the
// system clock and the terminal, the tests from an instrument in the test.
struct CardToolIo {
  PortLibrary& port;
  Clock& clock;
  // The terminal: messages, the wait window while connecting, the busy cursor. Transfers draw
  // their own progress line on `err`.
  UserInterface& ui;
  std::ostream& out;
  std::ostream& err;
  // Where the overwrite question is answered (a terminal), or null when nobody can answer.
  std::istream* question = nullptr;
  bool progressOnTerminal = false;
  // True once the user pressed Ctrl-C; asked while transfers run and between steps.
  std::function<bool()> interrupted;
  // The INI file and the per-user store as read at start.
  AppSettings settings;
  // The port library's devices, for `devices`, --port and the check of the chosen numbers;
  // nullopt (or no function) when they cannot be read.
  std::function<std::optional<MidiDevices>()> listDevices;
  // Readable once the user pressed Ctrl-C, or -1: whatever the command then waits for ends at
  // once, the connection is closed and the status is 1.
  int interruptFd = -1;
  // The descriptor behind `question`, or -1.
  int questionFd = -1;
};

inline constexpr std::string_view kCardGlobalOptions =
    "Options of every card command (before or after its arguments):\n"
    "  --in N          use MIDI input device N (see `devices`) instead of the stored one\n"
    "  --out N         use MIDI output device N instead of the stored one\n"
    "  --port NAME     use the input and the output device of that product name\n"
    "  --interval MS   pause MS milliseconds between groups of transmitted blocks\n"
    "  --bytes N       send N bytes of blocks between pauses\n"
    "  --yes           replace existing files without asking\n"
    "  --no-clobber    never replace existing files\n"
    "  --              end of options\n";

// The option of the commands that store files on the card (put, restore).
inline constexpr std::string_view kVerifyOption =
    "Option of this command:\n"
    "  --verify        read each file back from the card once it is stored and compare it byte\n"
    "                  for byte (the card offers no checksum); files that differ are named and\n"
    "                  the status is 1. Each file then takes as long again as receiving it.\n";

// Whether the command takes --verify (it stores files on the card).
[[nodiscard]] bool TakesVerify(std::string_view name);

// The tool's arguments with the card options that stand before the command moved behind its
// name ("--in 1 ls 0:" becomes "ls --in 1 0:"), so the dispatcher finds the command first.
// Arguments without leading options are returned as they are.
[[nodiscard]] std::vector<std::string_view> CommandFirst(std::span<const std::string_view> arguments);

// Runs a card command for the terminal: binds libPortlink.so beside the executable (message 32
// when it cannot), reads the INI file and the per-user store, and asks the overwrite question
// on the terminal when standard input and standard error are one. `interrupted` is the Ctrl-C
// flag, and `interruptFd` becomes readable at the same moment (see CardToolIo); `readDevices`
// gives the library's list of devices.
[[nodiscard]] int RunCardCommandOnTerminal(std::string_view name, std::span<const std::string_view> arguments,
                                           UserInterface& terminal, std::function<bool()> interrupted,
                                           int interruptFd, DeviceReader readDevices);

// Runs card command `name` (one of kCardCommands) with its arguments, options included;
// returns the exit status.
[[nodiscard]] int RunCardCommand(std::string_view name, std::span<const std::string_view> arguments, CardToolIo& io);

}  // namespace vantrel::cli

#pragma once
// vantrel-cli sysex: raw SysEx files, for the sounds and settings that live in the instrument
// rather than on its card. `send` transmits every message of the files, paced as the card's
// data blocks are; `receive` stores every message that arrives until the device has been quiet
// for a while. Both only open the ports of the card commands: they neither look for the
// instrument nor put it into remote mode.
//
// Threads: a command runs on the calling thread; the port library's input thread hands what
// arrives to it through a static pointer, as the transaction engine does, and the Ctrl-C watch
// wakes it through a condition.

#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/card/DeviceList.h"
#include "protocol/Clock.h"
#include "protocol/PortBinding.h"
#include "shell/Settings.h"

namespace vantrel::cli {

inline constexpr std::string_view kSysExArguments = "send FILE.syx... | receive FILE.syx [--idle SECONDS]";
inline constexpr std::string_view kSysExSummary =
    "Send the SysEx messages of files to the instrument, or store what it sends in a file (sounds and settings "
    "that are not on the card).";
inline constexpr std::string_view kSysExOptions =
    "  send FILE.syx...   send every message of the files, in order. Each file must be nothing but\n"
    "                     whole SysEx messages (F0 ... F7); a file that is not is refused with the\n"
    "                     byte offset of the fault, and nothing is sent.\n"
    "  receive FILE.syx   store every SysEx message that arrives until the device has been quiet\n"
    "                     for --idle seconds (default 5) or Ctrl-C; FILE is replaced, whole.\n"
    "\nOptions (before or after the arguments):\n"
    "  --in N          use MIDI input device N (see `devices`) instead of the stored one\n"
    "  --out N         use MIDI output device N instead of the stored one\n"
    "  --port NAME     use the input and the output device of that product name\n"
    "  --interval MS   send: pause MS milliseconds between groups of messages (0: none)\n"
    "  --bytes N       send: send N bytes of messages between pauses\n"
    "  --idle SECONDS  receive: stop once nothing has arrived for this long (default 5)\n"
    "  --              end of options\n"
    "The instrument is neither looked for nor put into remote mode; only the ports are opened.\n";

struct SysExToolIo {
  PortLibrary& port;
  Clock& clock;
  std::ostream& out;
  std::ostream& err;
  // The per-user store as read at start: the stored devices and the pacing.
  AppSettings settings;
  // The devices for --port and the device check, as the loaded library numbers them.
  std::function<std::pair<std::vector<std::string>, std::vector<std::string>>()> listDevices;
  // Readable once the user pressed Ctrl-C, or -1: sending stops before the next message,
  // receiving ends and writes what has come whole.
  int interruptFd = -1;
};

// Runs `sysex` with the arguments after its name: 0 when done, 1 when refused or failed (the
// reason was printed), 2 for wrong arguments.
[[nodiscard]] int RunSysExCommand(std::span<const std::string_view> arguments, SysExToolIo& io);

// The same for the terminal: binds libPortlink.so beside the executable and reads the settings.
[[nodiscard]] int RunSysExCommandOnTerminal(std::span<const std::string_view> arguments, int interruptFd,
                                            const DeviceReader& readDevices);

}  // namespace vantrel::cli

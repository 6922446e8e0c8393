#pragma once
// The MIDI devices exactly as the loaded port library numbers them. Of the library's calls,
// only its port setup dialog names the devices: it fills list 1002 with the input devices and
// list 1003 with the output devices, a position in a list being the device id the library
// opens. So the dialog is shown off screen, its two lists are read, and it is cancelled, which
// leaves both ports' devices as they were. Nothing else in the tool lists devices.
//
// Threads: the thread that runs the process's widget application, which is made here, off
// screen, when the process has none; that application then lives as long as the process.

#include <optional>

#include "cli/card/DeviceList.h"
#include "protocol/PortBinding.h"

namespace vantrel::cli {

// Nullopt when the dialog could not be shown (another thread, or an application without
// widgets) or did not hold the two lists.
[[nodiscard]] std::optional<MidiDevices> ReadLibraryDevices(PortLibrary& port);

}  // namespace vantrel::cli

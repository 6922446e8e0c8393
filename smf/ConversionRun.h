#pragma once
// The conversion run: converts one Standard MIDI File of format 1 to format 0 in place, with
// the progress window and its Cancel button, and tells the user the outcome once.
//
// Threads: runs on the user-interface thread and returns when the conversion has ended; the
// converter's worker thread does the conversion meanwhile.

#include <chrono>
#include <string>

#include "shell/UserInterface.h"
#include "smf/SmfConverter.h"

namespace vantrel {

// How often the progress window is brought up to date and asked for Cancel.
inline constexpr std::chrono::milliseconds kConversionTick{50};

// Converts the file at `path` (a full path), and sets `currentFolder` (the working folder of the
// dialogs) to the path's folder with its trailing slash. Shows message 10 when the file cannot
// be read, 24 when it cannot be converted, 11 when the result cannot be written and 23 once it
// has been; nothing when the user cancels. Returns kSmfOk when the file has been converted,
// kSmfCancelled when the user cancelled, otherwise the error that stopped the run.
SmfError RunConversion(const std::string& path, MessagePresenter& messages, ProgressWindow& progress,
                       std::string& currentFolder, std::chrono::milliseconds tick = kConversionTick);

}  // namespace vantrel

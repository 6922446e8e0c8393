#pragma once
// The conversion run: converts one Standard MIDI File of format 1 to format 0 in place, with
// the progress window and its Cancel button, and tells the user the outcome once.
//
// Threads: runs on the user-interface thread and returns when the conversion has ended; the
// converter's worker thread does the conversion meanwhile. The file is read and written on
// threads of their own (base/DeadlineCall.h), waited for on the caller's clock: a share that
// stops answering holds the caller no longer than kConversionReadTime while the file is read,
// and while the new content is written the window thread's clock keeps the window painting.

#include <chrono>
#include <string>

#include "base/DeadlineCall.h"
#include "shell/UserInterface.h"
#include "smf/SmfConverter.h"

namespace vantrel {

// How often the progress window is brought up to date and asked for Cancel.
inline constexpr std::chrono::milliseconds kConversionTick{50};
// How long reading the file may take before it counts as one that cannot be read.
inline constexpr std::chrono::milliseconds kConversionReadTime{5000};

// Converts the file at `path` (a full path), and sets `currentFolder` (the working folder of the
// dialogs) to the path's folder with its trailing slash. Shows message 10 when the file cannot
// be read, 24 when it cannot be converted, 11 when the result cannot be written and 23 once it
// has been; nothing when the user cancels. Returns kSmfOk when the file has been converted,
// kSmfCancelled when the user cancelled, otherwise the error that stopped the run. `clock`: what
// the file's reading and writing are waited on; null: the computer's.
SmfError RunConversion(const std::string& path, MessagePresenter& messages, ProgressWindow& progress,
                       std::string& currentFolder, std::chrono::milliseconds tick = kConversionTick,
                       DeadlineClock* clock = nullptr);

}  // namespace vantrel

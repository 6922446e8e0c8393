#pragma once
// The names the user typed or picked for a transmit, as the file-name field holds them:
// `"A.MID" "B.MID"` for several, a bare name for one, or a mix. They become the full paths of
// the computer files to send, each checked before anything moves. No Qt; any thread.

#include <string>
#include <string_view>
#include <vector>

#include "shell/MessageNumbers.h"
#include "shell/UserInterface.h"
#include "transfer/ComputerFiles.h"

namespace vantrel {

// The longest file-name text read; a selection longer than this is cut there.
inline constexpr std::size_t kLongestFileNameText = 26000;

// The names in `text`, in order: blanks around each are dropped, a name in double quotes may
// hold blanks, and empty names are left out.
std::vector<std::string> SplitFileNameText(std::string_view text);

// The full paths of the files named in `text` inside `folder` ("/"-separated), in the order
// given. A folder among the names is passed over. A name that does not exist (message 6 with
// the name) or a file without an 8.3 name (message 8) stops everything; nothing at all to send
// gives message 5. An empty result always means the user has been told why. The names are
// looked up through `computer`, side by side; one that has not answered in time is not found.
[[nodiscard]] std::vector<std::string> GatherTransmitPaths(const std::string& folder, std::string_view text,
                                             MessagePresenter& messages, const ComputerLookUps& computer = {});

}  // namespace vantrel

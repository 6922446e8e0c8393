#pragma once
// The Receive, Transmit, Control and SMF Convert windows come in later versions; until then
// their commands say so. Everything about that stands here, to go when the windows come.

#include <QString>

namespace vantrel::gui {

// The note for `command` (kCommandReceive .. kCommandSmfConvert) in `language`.
QString ComingLaterText(int command, int language);

}  // namespace vantrel::gui

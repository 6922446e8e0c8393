#pragma once
// What the card's windows share: how a card name reads on screen and back, and the commands of
// the card tool bars (the transfer dialog's card pane and the Control window use the same
// pictures and ids).

#include <QString>

#include <string>
#include <string_view>

namespace vantrel::gui {

// A card name as the windows show it (the card writes Shift_JIS; control characters are shown
// escaped), and a typed name as the card's bytes.
QString CardNameText(std::string_view name);
std::string CardNameBytes(const QString& text);

inline constexpr int kCommandUpOneLevel = 1101;
inline constexpr int kCommandNewFolder = 1102;
inline constexpr int kCommandDelete = 1106;
inline constexpr int kCommandRefresh = 1107;

}  // namespace vantrel::gui

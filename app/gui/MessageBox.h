#pragma once
// The boxes in which the program shows its numbered messages (see MessagePresenter): OK, or OK
// and Cancel, with the exclamation icon and the program's name as caption; or the overwrite
// question (COverwriteDlg). Buttons carry their results as object names ("1" OK, "2" Cancel).

#include <optional>
#include <string_view>

class QWidget;

namespace vantrel::gui {

// Shows message `number` modally over `parent` (null: a box of its own) and returns the box's
// result: 1 OK, 2 Cancel, 6 Yes, 10 Yes to All, 7 No. Window thread only.
int ShowMessageBox(QWidget* parent, int number, std::optional<std::string_view> argument);

}  // namespace vantrel::gui

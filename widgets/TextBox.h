#pragma once
// A box for a text of the shell's own that is not one of the numbered messages: OK, the
// exclamation icon and the program name as its caption, like every box of the program.

#include <QString>

class QWidget;

namespace vantrel::gui {

void ShowTextBox(QWidget* parent, const QString& text);

}  // namespace vantrel::gui

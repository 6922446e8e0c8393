/*
 * Shows a modal warning box captioned with the program's name. Its parent is the preferred window
 * only while that window is enabled.
 */
#include "widgets/TextBox.h"

#include <QMessageBox>

#include "shell/StringNumbers.h"
#include "widgets/OwnerWindow.h"
#include "widgets/Texts.h"

namespace vantrel::gui {

void ShowTextBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, LoadQString(kStringProgramName), text, QMessageBox::Ok, UsableParent(parent));
  box.exec();
}

}  // namespace vantrel::gui

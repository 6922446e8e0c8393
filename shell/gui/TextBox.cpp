/*
 * Shows `text` in a modal warning box with OK, titled by string 1000, parented through
 * UsableParent.
 */
#include "shell/gui/TextBox.h"

#include <QMessageBox>

#include "shell/gui/OwnerWindow.h"
#include "shell/gui/Texts.h"

namespace vantrel::gui {

void ShowTextBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, LoadQString(1000), text, QMessageBox::Ok, UsableParent(parent));
  box.exec();
}

}  // namespace vantrel::gui

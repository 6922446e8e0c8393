/*
 * Shows a numbered message and turns the user's choice into one of the box result numbers.
 * Overwrite questions go to COverwriteDlg. Every other message gets a QMessageBox with an OK
 * button, plus Cancel for the OK-and-Cancel kind, and the button pressed is read back after the
 * box closes.
 */
#include "app/gui/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

#include "app/gui/OverwriteDialog.h"
#include "shell/Language.h"
#include "shell/StringNumbers.h"
#include "shell/UserInterface.h"
#include "widgets/Texts.h"

namespace vantrel::gui {

int ShowMessageBox(QWidget* parent, int number, std::optional<std::string_view> argument) {
  const QString text = ToQString(MessageText(number, argument));
  const MessageBoxKind kind = MessageBoxKindOf(number);
  // Only the overwrite kind offers Yes, Yes to All and No, so it needs a dialog of its own rather
  // than the standard box.
  if (kind == MessageBoxKind::Overwrite) {
    COverwriteDlg dialog(parent);
    dialog.SetQuestion(text);
    // A dialog ended without an answer (the application quitting) replaces nothing.
    const int result = dialog.exec();
    // Any result other than 6, 10 or 7 becomes Cancel; for example, an exec that returns 0 because
    // the dialog was never answered gives 2.
    return result == kBoxYes || result == kBoxYesToAll || result == kBoxNo ? result : kBoxCancel;
  }

  QMessageBox box(parent);
  box.setIcon(QMessageBox::Warning);
  box.setWindowTitle(LoadQString(kStringProgramName));
  // Names from the card or the disk are shown as they stand, never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  ok->setObjectName(QString::number(kBoxOk));
  ok->setAccessibleName(ok->text());
  box.setDefaultButton(ok);
  // With Cancel present, Esc means Cancel; otherwise Esc presses OK.
  if (kind == MessageBoxKind::OkCancel) {
    QPushButton* cancel = box.addButton(LoadQString(kStringCancel), QMessageBox::RejectRole);
    cancel->setObjectName(QString::number(kBoxCancel));
    cancel->setAccessibleName(cancel->text());
    box.setEscapeButton(cancel);
  } else {
    box.setEscapeButton(ok);
  }
  box.exec();
  // An OK-only box returns 1 however it was closed.
  if (kind == MessageBoxKind::Ok) return kBoxOk;
  // Anything other than a click on OK, including no button at all, counts as Cancel.
  return box.clickedButton() == ok ? kBoxOk : kBoxCancel;
}

}  // namespace vantrel::gui

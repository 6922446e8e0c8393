#include "shell/gui/TextBox.h"

#include <QMessageBox>

#include "shell/Language.h"

namespace vantrel::gui {

void ShowTextBox(QWidget* parent, const QString& text) {
  const std::string_view caption = LoadString(1000 + LanguageOffset());
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                  text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace vantrel::gui

#pragma once
// The About window: the program's icon drawn through its mask, the version line, the maker's
// notice and the rights line, and OK. Its template is laid out in dialog units of the
// language's dialog font.

#include <QDialog>

namespace vantrel::gui {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  // `language`: kLanguageJapanese (template 215) or kLanguageEnglish (template 216).
  explicit CAboutDlg(int language, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vantrel::gui

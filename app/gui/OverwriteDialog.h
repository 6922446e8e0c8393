#pragma once
// The question whether an existing file is replaced: Yes (6), Yes to All (10), No (7) and
// Cancel (2, also Esc). Its captions are the same in both languages. Controls carry their
// numeric ids as object names: "6", "1038", "7", "2" buttons, "1036" icon area, "1039" the
// question.

#include <QDialog>
#include <QString>

class QLabel;

namespace vantrel::gui {

class COverwriteDlg : public QDialog {
  Q_OBJECT

 public:
  explicit COverwriteDlg(QWidget* parent = nullptr);

  void SetQuestion(const QString& question);

  // Esc and closing the window answer Cancel.
  void reject() override;

 private:
  QLabel* question_;
};

}  // namespace vantrel::gui

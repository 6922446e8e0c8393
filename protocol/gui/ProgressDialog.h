#pragma once
// The modeless progress window of a transfer or a conversion: an activity picture for the mode,
// a bar picture drawn over it for the percentage, and a Cancel button. Cancel (and Esc) only
// note the request; the window stays open until its run destroys it, and the run learns of the
// request by polling CancelRequested. While it is shown its owner window is disabled.
// Controls carry their numeric ids as object names: "2" Cancel, "1033" the picture area,
// "1003" a progress bar that stays hidden.
//
// Threads: the window thread only. The run's worker shares nothing with the window; the window
// thread polls the worker's counters at a tick and passes the percentage to SetPosition.

#include <QDialog>
#include <QPixmap>

#include "shell/UserInterface.h"
#include "widgets/OwnerWindow.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vantrel::gui {

class CProgressDlg final : public QDialog, public ProgressWindow {
  Q_OBJECT

 public:
  // The client area, the picture area within it and the Cancel button, in pixels.
  static constexpr QSize kClientSize{292, 113};
  static constexpr QRect kPictureArea{QPoint(12, 11), QPoint(281, 70)};
  static constexpr QRect kCancelPlace{QPoint(103, 81), QPoint(190, 101)};

  // Where the bar of `percent` (0 to 100) is drawn; empty for 0.
  static QRect BarRect(int percent);

  // `owner` null: the main window, found when the window is made.
  explicit CProgressDlg(QWidget* owner = nullptr);
  ~CProgressDlg() override;

  bool Create(int mode) override;
  void SetPosition(int percent) override;
  bool CancelRequested() override;
  void Destroy() override;

  int Mode() const { return mode_; }
  int Percent() const { return percent_; }
  QWidget* Owner() const { return owner_.Owner(); }

  // Esc and closing the window request Cancel.
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* givenOwner_;
  OwnerDisabler owner_;
  QPushButton* cancel_;
  QLabel* pictureArea_;
  QProgressBar* progress_;
  QPixmap activity_;
  QPixmap bar_;
  int mode_ = 0;
  int percent_ = 0;
  bool cancelRequested_ = false;
};

}  // namespace vantrel::gui

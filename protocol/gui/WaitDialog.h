#pragma once
// The small window shown while the instrument is looked for or a card step takes its time: the
// program's name as caption, one line of text and Cancel (Esc presses it). While it is shown
// its owner window is disabled and input goes to it alone. Controls carry their numeric ids as
// object names: "1005" the text, "2" Cancel, "1003" a progress bar that stays hidden.
//
// Threads: the window thread only; the caller that probes the instrument or waits for a card
// step lets it handle its events through ProcessPendingEvents or ProcessNonInputEvents.

#include <QDialog>

#include "shell/UserInterface.h"
#include "widgets/OwnerWindow.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vantrel::gui {

class CWaitDlg final : public QDialog, public WaitWindow {
  Q_OBJECT

 public:
  // `owner` null: the main window, found when the window is made.
  explicit CWaitDlg(QWidget* owner = nullptr);
  ~CWaitDlg() override;

  bool Create() override;
  void SetText(std::string_view text) override;
  void ProcessPendingEvents() override;
  void ProcessNonInputEvents() override;
  bool CancelRequested() override;
  void Destroy() override;

  // The window the dialog disabled, if any.
  QWidget* Owner() const { return owner_.Owner(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* givenOwner_;
  OwnerDisabler owner_;
  QLabel* text_;
  QPushButton* cancel_;
  QProgressBar* progress_;
  bool cancelRequested_ = false;
};

}  // namespace vantrel::gui

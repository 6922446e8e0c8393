#pragma once
// The small modeless window shown while the instrument is looked for: the program's name as
// caption and one line of text. While it is shown its owner window is disabled. Controls
// carry their numeric ids as object names: "1005" the text, "1003" a progress bar that stays
// hidden.
//
// Threads: the window thread only; the caller that probes the instrument lets it handle its
// events through ProcessPendingEvents.

#include <QDialog>

#include "shell/UserInterface.h"
#include "widgets/OwnerWindow.h"

class QLabel;
class QProgressBar;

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
  QProgressBar* progress_;
};

}  // namespace vantrel::gui

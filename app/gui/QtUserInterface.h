#pragma once
// The program's user interface as the logic sees it (shell/UserInterface.h): message boxes,
// the wait window, the progress window and the busy cursor, over one owner window.
//
// Threads: made, used and destroyed on the window thread, except ShowMessage and the busy
// cursor, which any thread may call. A message asked for by another thread (a transfer's
// worker) is shown on the window thread, which handles it the next time it handles events (the
// progress window's polls do); the asking thread waits for the answer. The two share only a
// small record under one mutex (see Gate) and an event counter that wakes the window thread.
// Once the object is destroyed or the application quits, waiting threads are released with the
// answer that leaves things as they are (OK, or Cancel for a question) and no further box is
// shown.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "shell/UserInterface.h"

class QSocketNotifier;

namespace vantrel::gui {

class CWaitDlg;
class CProgressDlg;

class QtUserInterface final : public QObject, public MessagePresenter, public BusyCursor {
  Q_OBJECT

 public:
  // `owner` null: the main window (or else the active window) when a window is shown.
  explicit QtUserInterface(QWidget* owner = nullptr);
  ~QtUserInterface() override;

  UserInterface& Get() { return face_; }

  int ShowMessage(int number, std::optional<std::string_view> argument = std::nullopt) override;
  void Begin() override;
  void End() override;

  CWaitDlg& WaitDialog() { return *wait_; }
  CProgressDlg& ProgressDialog() { return *progress_; }

 private:
  struct Gate;

  int ShowOnWindowThread(int number, std::optional<std::string_view> argument);
  // Shows the messages and changes the cursor as other threads asked. Window thread.
  void HandleOtherThreads();
  void ChangeCursorDepth(int change);
  void ChangeCursorFromAnyThread(int change);

  QPointer<QWidget> owner_;
  std::unique_ptr<CWaitDlg> wait_;
  std::unique_ptr<CProgressDlg> progress_;
  std::shared_ptr<Gate> gate_;
  std::unique_ptr<QSocketNotifier> wakeNotifier_;
  int busyDepth_ = 0;  // window thread only
  UserInterface face_;
};

}  // namespace vantrel::gui

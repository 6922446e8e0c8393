#pragma once
// Computer files dropped onto the Control window's file list (from the desktop's file manager)
// are transmitted into the open card folder by the transmit run, as the transfer dialog's
// Transmit sends them: the drop is screened whole first (transfer/DropPlan.h), then the run asks
// about replacing, checks the card's room and replaces the safe way. The list then shows the
// folder as the card lists it. The window is disabled while the run lasts, so nothing else
// talks to the card meanwhile.
//
// Threads: the window thread; the run's worker moves the files.

#include <QObject>

#include <string>
#include <vector>

#include "protocol/TransactionEngine.h"
#include "transfer/TransferRun.h"
#include "widgets/FileDropTarget.h"

namespace vantrel::gui {

class CControlDlg;

class CControlDrop final : public QObject {
  Q_OBJECT

 public:
  CControlDrop(CControlDlg& dialog, TransactionEngine& engine);

  // Every drop's files are read back from the card once stored (the program's Verify after
  // Transmit).
  void SetVerifyAfterTransmit(bool verify) { context_.verifyAfterTransmit = verify; }
  // The run's context, for tests that replace its look-ups or its thread.
  TransferContext& Context() { return context_; }
  CFileDropTarget* Target() const { return target_; }

 signals:
  // A drop has been handled: its files sent and listed, or it was refused with a message.
  void DropHandled();

 private:
  bool Ready();
  void Take(const std::vector<DroppedUrl>& urls);

  CControlDlg& dialog_;
  // The run keeps the computer folder the files came from here; the window has no other use
  // for it.
  std::string computerFolder_;
  TransferContext context_;
  CFileDropTarget* target_ = nullptr;
  bool running_ = false;
};

}  // namespace vantrel::gui

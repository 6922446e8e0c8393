#include "control/gui/ControlDrop.h"

#include "control/gui/ControlDialog.h"
#include "transfer/DropPlan.h"
#include "transfer/TransmitRun.h"

namespace vantrel::gui {

CControlDrop::CControlDrop(CControlDlg& dialog, TransactionEngine& engine)
    : QObject(&dialog), dialog_(dialog), context_{engine, dialog.Ui(), computerFolder_} {
  target_ = new CFileDropTarget(
      *dialog.List(), [this] { return Ready(); }, [this](const std::vector<DroppedUrl>& urls) { Take(urls); });
  connect(target_, &CFileDropTarget::DropHandled, this, &CControlDrop::DropHandled);
}

bool CControlDrop::Ready() {
  // A name being typed or a command still queued owns the list until it ends.
  const CControlEditor& editor = dialog_.Editor();
  return !running_ && dialog_.isVisible() && dialog_.isEnabled() && !editor.Editing() && !editor.DeleteQueued() &&
         !editor.NewFolderQueued();
}

void CControlDrop::Take(const std::vector<DroppedUrl>& urls) {
  if (!Ready()) return;
  std::vector<DroppedItem> items;
  items.reserve(urls.size());
  for (const DroppedUrl& url : urls) items.push_back({url.local, url.path});
  const std::vector<std::string> paths = TakeDroppedFiles(items, context_.computer, context_.ui.messages);
  if (paths.empty()) return;
  NameTreeNode* folder = dialog_.OpenFolderNode();
  TransmitBatch batch;
  batch.computerFolder = std::string(paths.front(), 0, paths.front().size() - FileNameOf(paths.front()).size());
  batch.computerPaths = paths;
  batch.cardDestination = dialog_.Model().GetNodePath(folder);
  batch.cardModel = &dialog_.Model();
  running_ = true;
  dialog_.setEnabled(false);
  (void)TransmitRun(context_, batch);  // the run has told the user how it went
  dialog_.setEnabled(true);
  running_ = false;
  // The folder now holds what was sent: the panes show the card as it lists itself.
  dialog_.Refresh();
}

}  // namespace vantrel::gui

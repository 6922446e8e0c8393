/*
 * The card pane creates its combo, list and toolbar host on the dialog widget and keeps plain
 * pointers to them. Its operations record state: the open folder, the filter pattern and the
 * closing flag. Event handling passes straight through to QObject.
 */
#include "browse/gui/CardPane.h"

#include <QToolBar>

#include "browse/gui/FileIconList.h"
#include "transfer/gui/NameEdit.h"

namespace vantrel::gui {

CTransferToolbarHost::CTransferToolbarHost(CCardPane& pane, int mode, int languageIndex,
                                           QWidget* parent)
    : QWidget(parent), pane_(pane) {
  (void)mode;
  (void)languageIndex;
  // The toolbar is a child of the host, so Qt deletes it together with the host.
  toolbar_ = new QToolBar(this);
}

QAction* CTransferToolbarHost::CommandAction(int) const { return nullptr; }

CCardPane::CCardPane(int mode, QWidget* parent, CCardFolderTree& model, CardOperations& operations,
                     CFileIconList& icons, UserInterface& ui, int languageIndex)
    : QObject(parent),
      mode_(mode),
      model_(model),
      operations_(operations),
      icons_(icons),
      ui_(ui),
      languageIndex_(languageIndex) {
  // The widgets are parented to the dialog, not to the pane, so the dialog's widget tree owns and
  // deletes them.
  combo_ = new QComboBox(parent);
  list_ = new QTreeWidget(parent);
  toolbarHost_ = new CTransferToolbarHost(*this, mode, languageIndex, parent);
}

// Nothing is deleted here; the widgets stay with their parent widget.
CCardPane::~CCardPane() = default;

void CCardPane::SetComboItemHeight(int) {}
// `folder` may be null, meaning the card root, as CurrentFolder then reports.
void CCardPane::OpenCardFolder(NameTreeNode* folder) { currentFolder_ = folder; }
void CCardPane::FillCardList() {}
void CCardPane::FillCardCombo() {}
void CCardPane::SetFilterPattern(const std::string& pattern) { pattern_ = pattern; }
std::vector<NameTreeNode*> CCardPane::SelectedFiles() const { return {}; }
void CCardPane::UpOneLevel() {}
void CCardPane::Refresh() {}
void CCardPane::CreateNewFolder() {}
void CCardPane::SetClosing() { closing_ = true; }
// Passes every event to QObject, so the pane handles no event type of its own here.
bool CCardPane::event(QEvent* event) { return QObject::event(event); }
bool CCardPane::eventFilter(QObject* watched, QEvent* event) {
  return QObject::eventFilter(watched, event);
}
void CCardPane::OnComboActivated(int) {}
void CCardPane::OnComboIndexChanged(int) {}
void CCardPane::OnListSelectionChanged() {}
void CCardPane::OnListDoubleClicked() {}
void CCardPane::CommitNewFolder(const QString&) {}
bool CCardPane::EndNameEdit() { return false; }
void CCardPane::OpenComboItem(int) {}

}  // namespace vantrel::gui

#include "control/gui/ControlEditor.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QIcon>
#include <QListWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "shell/MessageNumbers.h"
#include "shell/StringNumbers.h"
#include "widgets/CardNames.h"
#include "widgets/FileIconList.h"
#include "widgets/NameEdit.h"
#include "widgets/Texts.h"

namespace vantrel::gui {

namespace {

// The edit is this much taller than the item's label, so that the typed text is not cramped.
constexpr int kEditExtraHeight = 16;

NameTreeNode* NodeOf(const QListWidgetItem* item) {
  return item == nullptr ? nullptr
                         : reinterpret_cast<NameTreeNode*>(item->data(Qt::UserRole).value<quintptr>());
}

NameTreeNode* NodeOf(const QTreeWidgetItem* item) {
  return item == nullptr
             ? nullptr
             : reinterpret_cast<NameTreeNode*>(item->data(0, Qt::UserRole).value<quintptr>());
}

QVariant NodeData(NameTreeNode* node) {
  return QVariant::fromValue(reinterpret_cast<quintptr>(node));
}

QIcon FolderIcon() {
  QIcon icon;
  if (const CFileIconList* icons = CFileIconList::Shared()) {
    icon.addPixmap(icons->Icon(kSlotFolder), QIcon::Normal);
    icon.addPixmap(icons->Icon(kSlotOpenFolder), QIcon::Selected);
  }
  return icon;
}

bool IsFolder(const CCardFolderTree& model, NameTreeNode* node) {
  const std::uint32_t kind = model.GetNodeKind(node);
  return kind == kFolderListed || kind == kFolderUnlisted;
}

// True when the folder holds no subfolder (folders come first among a folder's entries).
bool HasNoSubfolder(const CCardFolderTree& model, NameTreeNode* folder) {
  NameTreeNode* first = model.FirstChild(folder);
  return first == nullptr || model.GetNodeKind(first) == kCardFile;
}

bool TreeHolds(QTreeWidget* tree, const QTreeWidgetItem* wanted) {
  if (wanted == nullptr) return false;
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
    if (*it == wanted) return true;
  }
  return false;
}

}  // namespace

QString ControlPanes::ItemText(std::string_view cardName) { return CardNameText(cardName); }

std::string ControlPanes::CardName(const QString& itemText) { return CardNameBytes(itemText); }

QListWidgetItem* ControlPanes::AppendListFolder(const QString& text, NameTreeNode* node) {
  auto* item = new QListWidgetItem(FolderIcon(), text, List());
  item->setData(Qt::UserRole, NodeData(node));
  return item;
}

QTreeWidgetItem* ControlPanes::MakeTreeFolder(const QString& text, NameTreeNode* node) {
  auto* item = new QTreeWidgetItem(QStringList{text});
  item->setIcon(0, FolderIcon());
  item->setData(0, Qt::UserRole, NodeData(node));
  return item;
}

QEvent::Type CControlEditor::RestartListEditEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QEvent::Type CControlEditor::RestartTreeEditEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

CControlEditor::CControlEditor(ControlPanes& panes, QObject* parent)
    : QObject(parent), panes_(panes) {}

CControlEditor::~CControlEditor() { DestroyEdit(); }

CNameEdit* CControlEditor::NameEdit() const { return edit_; }

bool CControlEditor::event(QEvent* event) { return HandleEvent(event) || QObject::event(event); }

bool CControlEditor::HandleEvent(QEvent* event) {
  if (event->type() == NameEditDoneEvent::EventType()) {
    // An edit that has been destroyed meanwhile (the window closed, or its end was forced) has
    // nothing left to apply.
    auto* done = static_cast<NameEditDoneEvent*>(event);
    if (edit_ != nullptr && done->Edit() == edit_) EditDone();
    return true;
  }
  if (event->type() == RestartListEditEvent()) {
    RestartListEdit();
    return true;
  }
  if (event->type() == RestartTreeEditEvent()) {
    RestartTreeEdit();
    return true;
  }
  return false;
}

// ---- Beginning an edit ----

bool CControlEditor::BeginListEdit(QListWidgetItem* item) {
  // One edit at a time; a folder still to be named is only named through its own edit.
  if (item == nullptr || Editing() || edit_ != nullptr || NodeOf(item) == nullptr) return false;
  listEditing_ = true;
  panes_.SetEditButtonsEnabled(false);
  listEditIndex_ = panes_.List()->row(item);
  listEditNode_ = NodeOf(item);
  listEditFolder_ = panes_.OpenFolderNode();
  OpenEditOver(item, item->text());
  return false;
}

bool CControlEditor::BeginTreeEdit(QTreeWidgetItem* item) {
  // The card item at the top has no name the card could change; a placeholder is no entry.
  if (item == nullptr || item->parent() == nullptr || NodeOf(item) == nullptr) return false;
  if (Editing() || edit_ != nullptr) return false;
  treeEditing_ = true;
  panes_.SetEditButtonsEnabled(false);
  treeEditItem_ = item;
  OpenEditOver(item, item->text(0));
  return false;
}

namespace {
CNameEdit* MakeEdit(QWidget* viewport, QRect label, const QString& initialText) {
  // The edit lies over the item but belongs to the window: assistive tools walk a pane's items,
  // never the widgets on its viewport, so an edit there could not be found or read.
  QWidget* window = viewport->window();
  auto* edit = new CNameEdit(window);
  edit->setObjectName(QString::number(CControlEditor::kNameEditId));
  edit->setProperty("controlId", CControlEditor::kNameEditId);
  label.setBottom(label.bottom() + kEditExtraHeight);
  edit->setGeometry(label.translated(viewport->mapTo(window, QPoint(0, 0))));
  edit->SetInitialText(initialText);
  edit->show();
  return edit;
}
}  // namespace

void CControlEditor::OpenEditOver(QListWidgetItem* item, const QString& initialText,
                                  const QString* shownText) {
  QListWidget* list = panes_.List();
  list->scrollToItem(item);
  QRect label = list->visualItemRect(item);
  // The label is the part right of the icon; it is at least wide enough for a full 8.3 name.
  const int iconWidth = list->iconSize().isValid() ? list->iconSize().width() : CFileIconList::kIconSize;
  label.setLeft(label.left() + iconWidth + 2);
  const int nameWidth = list->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWW.WWW"));
  label.setWidth(std::max(label.width(), nameWidth));
  edit_ = MakeEdit(list->viewport(), label, initialText);
  editView_ = list;
  lastInitialText_ = initialText;
  edit_->Start(this, shownText ? std::optional<QString>(*shownText) : std::nullopt);
}

void CControlEditor::OpenEditOver(QTreeWidgetItem* item, const QString& initialText,
                                  const QString* shownText) {
  QTreeWidget* tree = panes_.Tree();
  tree->scrollToItem(item);
  QRect label = tree->visualItemRect(item);
  const int iconWidth = tree->iconSize().isValid() ? tree->iconSize().width() : CFileIconList::kIconSize;
  label.setLeft(label.left() + iconWidth + 4);
  const int textWidth = tree->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWW")) + 8;
  label.setWidth(std::max(textWidth, tree->fontMetrics().horizontalAdvance(item->text(0)) + 8));
  edit_ = MakeEdit(tree->viewport(), label, initialText);
  editView_ = tree;
  lastInitialText_ = initialText;
  edit_->Start(this, shownText ? std::optional<QString>(*shownText) : std::nullopt);
}

void CControlEditor::RestartListEdit() {
  if (Editing() || edit_ != nullptr) return;
  QListWidgetItem* item = panes_.List()->item(listEditIndex_);
  if (item == nullptr || NodeOf(item) != listEditNode_) {
    // The list was filled anew meanwhile: nothing is left to name.
    newFolderPending_ = false;
    panes_.SetEditButtonsEnabled(true);
    return;
  }
  OpenEditOver(item, lastInitialText_, &restartText_);
  listEditing_ = true;
}

void CControlEditor::RestartTreeEdit() {
  if (Editing() || edit_ != nullptr) return;
  if (!TreeHolds(panes_.Tree(), treeEditItem_)) {
    treeEditItem_ = nullptr;
    panes_.SetEditButtonsEnabled(true);
    return;
  }
  OpenEditOver(treeEditItem_, lastInitialText_, &restartText_);
  treeEditing_ = true;
}

void CControlEditor::EndEditFrom(QWidget* pane) {
  pane->setFocus(Qt::OtherFocusReason);
  // Without the window being active no focus moves and the edit would never end; it is told
  // of its loss of focus directly then, which ends it all the same (once).
  if (edit_ != nullptr && !edit_->Done()) {
    QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(edit_, &focusOut);
  }
}

void CControlEditor::DestroyEdit() {
  if (edit_ == nullptr) return;
  CNameEdit* edit = edit_;
  edit_ = nullptr;
  const bool hadFocus = edit->hasFocus();
  QWidget* view = editView_;
  edit->hide();
  edit->deleteLater();
  // Enter leaves the focus in the edit; it goes back to the view the edit was laid over.
  if (hadFocus && view != nullptr) view->setFocus(Qt::OtherFocusReason);
}

void CControlEditor::Abandon() {
  DestroyEdit();
  treeEditing_ = listEditing_ = newFolderPending_ = false;
  deleteQueued_ = newFolderQueued_ = false;
  // A restart already posted finds nothing to reopen.
  listEditIndex_ = -1;
  listEditNode_ = nullptr;
  treeEditItem_ = nullptr;
}

void CControlEditor::EditDone() {
  if (treeEditing_) {
    FinishTreeEdit();
  } else if (listEditing_) {
    FinishListEdit();
  } else {
    DestroyEdit();
  }
}

// ---- The end of an edit ----

std::string CControlEditor::PathIn(NameTreeNode* folder, const std::string& name) const {
  return panes_.Model().GetNodePath(folder) + "\\" + name;
}

void CControlEditor::AddTreeFolder(NameTreeNode* folder, const QString& text) {
  CCardFolderTree& model = panes_.Model();
  QTreeWidgetItem* parentItem = panes_.FindTreeItem(model.Parent(folder));
  if (parentItem == nullptr) return;
  // A branch not yet expanded holds its placeholder; it gets its folders when it is expanded.
  if (parentItem->childCount() > 0 && NodeOf(parentItem->child(0)) == nullptr) return;
  const std::string name(model.Name(folder));
  int at = 0;
  while (at < parentItem->childCount() &&
         CompareCardNames(panes_.CardName(parentItem->child(at)->text(0)), name) <= 0) {
    ++at;
  }
  parentItem->insertChild(at, panes_.MakeTreeFolder(text, folder));
  panes_.Tree()->viewport()->update();
}

QListWidgetItem* CControlEditor::QueuedFolderItem() {
  QListWidget* list = panes_.List();
  QListWidgetItem* last = list->item(list->count() - 1);
  if (last != nullptr && NodeOf(last) == nullptr) return last;
  // The list was filled anew (a queued delete opened a folder) and lost the queued item.
  return panes_.AppendListFolder(queuedFolderName_, nullptr);
}

void CControlEditor::DropQueuedFolder() {
  if (!newFolderQueued_) return;
  newFolderQueued_ = false;
  QListWidget* list = panes_.List();
  QListWidgetItem* last = list->item(list->count() - 1);
  if (last != nullptr && NodeOf(last) == nullptr && list->row(last) != listEditIndex_) delete last;
}

bool CControlEditor::RunQueuedNewFolder(bool applied) {
  newFolderQueued_ = false;
  QListWidget* list = panes_.List();
  QListWidgetItem* last = QueuedFolderItem();
  if (last == nullptr) return false;
  const QString name = last->text();
  if (applied) {
    // The user now names the queued folder.
    listEditIndex_ = list->row(last);
    listEditNode_ = nullptr;
    listEditFolder_ = panes_.OpenFolderNode();
    list->clearSelection();
    list->setCurrentItem(last);
    OpenEditOver(last, name);
    newFolderPending_ = true;
    listEditing_ = true;
    return true;
  }
  NameTreeNode* created = panes_.Operations().CreateFolder(panes_.OpenFolderNode(), panes_.CardName(name));
  if (created == nullptr) {
    delete last;
    TellFailure();
  } else {
    last->setData(Qt::UserRole, NodeData(created));
    AddTreeFolder(created, name);
  }
  return false;
}

void CControlEditor::RunQueuedDelete(NameTreeNode* folder, const QString& name, NameTreeNode* unchanged) {
  // An entry that still has its name is taken as it is: a name the card gave in its own
  // characters need not survive the way through the item's text.
  NameTreeNode* target =
      unchanged != nullptr ? unchanged : panes_.Operations().FindNodeByPath(PathIn(folder, panes_.CardName(name)));
  if (target == nullptr) {
    ShowMessage(kMessageDeleteMissing, name);
  } else if (panes_.Model().IsReadOnly(target)) {
    ShowMessage(kMessageReadOnly);
  } else {
    DeleteOne(target);
  }
}

void CControlEditor::FinishListEdit() {
  CCardFolderTree& model = panes_.Model();
  CardOperations& operations = panes_.Operations();
  QListWidget* list = panes_.List();

  const QString text = edit_->text();
  const QString initialText = edit_->InitialText();
  // The entry and folder the edit was begun for: a click on another folder in the tree ends
  // the edit only after the list shows that folder, whose items are other entries.
  NameTreeNode* node = listEditNode_;
  NameTreeNode* folder = listEditFolder_;
  QListWidgetItem* item = list->item(listEditIndex_);
  if (item != nullptr && NodeOf(item) != node) item = nullptr;
  if (item == nullptr && node != nullptr) item = ListItemOfNode(node);
  const std::string name = panes_.CardName(text);
  NameTreeNode* existing = operations.FindNodeByPath(PathIn(folder, name));
  const bool asFile = !newFolderPending_ && node != nullptr && model.GetNodeKind(node) == kCardFile;

  bool applied = false;
  bool renamed = false;  // the card entry has a new name
  const bool naming = newFolderPending_;
  NameTreeNode* created = nullptr;
  if (folder == nullptr || (!newFolderPending_ && node == nullptr)) {
    // Nothing was being named.
  } else if (!newFolderPending_ && text == initialText) {
    // Unchanged, or Esc: the entry keeps its name, even one the rules would not let be typed.
    applied = true;
  } else if (asFile ? !IsValidFileName(name) : !IsValidFolderName(name)) {
    ShowMessage(asFile ? kMessageFileNameRule : kMessageFolderNameRule);
  } else if (existing != nullptr && existing != node) {
    ShowMessage(kMessageNameUsed);
  } else if (existing != nullptr) {
    applied = true;  // the same entry, perhaps in other letter case: nothing to ask the card
  } else if (!newFolderPending_) {
    applied = renamed = operations.RenameEntry(node, name);
    if (!applied && CardDidNotAnswer(operations.LastResult())) {
      // Not a name to type again: the card may have taken it. The list shows what it holds.
      if (item != nullptr) item->setText(initialText);
      item = nullptr;
      TellFailure();
    }
  } else {
    created = operations.CreateFolder(folder, name);
    if (created == nullptr) {
      TellFailure(kMessageCardFull, text);
      DropQueuedFolder();
      delete item;
      newFolderPending_ = deleteQueued_ = false;
      DestroyEdit();
      panes_.SetEditButtonsEnabled(true);
      listEditing_ = false;
      return;
    }
    applied = true;
  }

  if (applied) {
    if (item != nullptr) item->setText(text);
    if (created != nullptr) {
      if (item != nullptr) item->setData(Qt::UserRole, NodeData(created));
      AddTreeFolder(created, text);
      newFolderPending_ = false;
    } else if (IsFolder(model, node)) {
      if (QTreeWidgetItem* treeItem = panes_.FindTreeItem(node)) treeItem->setText(0, text);
    }
  } else if (!deleteQueued_ && item != nullptr) {
    restartText_ = text;
    QCoreApplication::postEvent(this, new QEvent(RestartListEditEvent()));
  } else if (item == nullptr) {
    // The item is no longer shown: there is nothing to go on editing in.
    newFolderPending_ = false;
  }

  DestroyEdit();

  if (!newFolderQueued_ && (applied || deleteQueued_ || newFolderPending_ || item == nullptr)) {
    panes_.SetEditButtonsEnabled(true);
  }

  if (deleteQueued_) {
    deleteQueued_ = false;
    if (newFolderPending_) {
      // The folder is created under the name it was proposed with, then goes again.
      newFolderPending_ = false;
      created = operations.CreateFolder(folder, panes_.CardName(initialText));
      if (created == nullptr) {
        TellFailure(kMessageCardFull, initialText);
        DropQueuedFolder();
        delete item;
        panes_.SetEditButtonsEnabled(true);
        listEditing_ = false;
        return;
      }
      if (item != nullptr) item->setData(Qt::UserRole, NodeData(created));
      AddTreeFolder(created, initialText);
    }
    // An applied name took the entry's initial name away: the delete then finds nothing.
    RunQueuedDelete(folder, initialText, naming || renamed ? nullptr : node);
  }

  if (newFolderQueued_ && RunQueuedNewFolder(applied)) return;
  listEditing_ = false;
}

void CControlEditor::FinishTreeEdit() {
  CCardFolderTree& model = panes_.Model();
  CardOperations& operations = panes_.Operations();

  const QString text = edit_->text();
  const QString initialText = edit_->InitialText();
  // The folder of the edited item itself: a click on another tree item ends the edit only
  // after that item has become the open folder.
  QTreeWidgetItem* item = TreeHolds(panes_.Tree(), treeEditItem_) ? treeEditItem_ : nullptr;
  NameTreeNode* node = NodeOf(item);
  NameTreeNode* parent = node != nullptr ? model.Parent(node) : nullptr;
  const std::string name = panes_.CardName(text);

  bool applied = false;
  bool renamed = false;  // the card folder has a new name
  if (node == nullptr || parent == nullptr) {
    // The item went while the edit was open.
  } else if (text.compare(item->text(0), Qt::CaseInsensitive) == 0) {
    applied = true;
  } else {
    NameTreeNode* existing = operations.FindNodeByPath(PathIn(parent, name));
    if (!IsValidFolderName(name)) {
      ShowMessage(kMessageFolderNameRule);
    } else if (existing != nullptr && existing != node) {
      ShowMessage(kMessageNameUsed);
    } else {
      applied = renamed = operations.RenameEntry(node, name);
      if (!applied && CardDidNotAnswer(operations.LastResult())) {
        item = nullptr;  // not a name to type again: the card may have taken it
        TellFailure();
      }
    }
  }

  if (applied) {
    item->setText(0, text);
    if (node == panes_.OpenFolderNode()) {
      panes_.UpdateContentsHeader();
    } else if (QListWidgetItem* listItem = ListItemOfNode(node)) {
      listItem->setText(text);
    }
  } else if (!deleteQueued_ && item != nullptr) {
    restartText_ = text;
    QCoreApplication::postEvent(this, new QEvent(RestartTreeEditEvent()));
  }

  DestroyEdit();
  if (!newFolderQueued_ && (applied || deleteQueued_ || item == nullptr)) panes_.SetEditButtonsEnabled(true);
  treeEditing_ = false;

  if (deleteQueued_) {
    deleteQueued_ = false;
    if (parent != nullptr) RunQueuedDelete(parent, initialText, renamed ? nullptr : node);
  }
  // The edit over the queued folder, if one opens, is the next step: nothing more to do here.
  if (newFolderQueued_) (void)RunQueuedNewFolder(applied);
}

// ---- Commands ----

void CControlEditor::NewFolderCommand() {
  // A second press while the first is still queued would leave an item the card never gets.
  if (newFolderQueued_) return;
  const bool editing = Editing();
  if (editing) EndEditFrom(panes_.List());
  else panes_.List()->setFocus(Qt::OtherFocusReason);

  CardOperations& operations = panes_.Operations();
  NameTreeNode* folder = panes_.OpenFolderNode();
  const QString base = LoadQString(kStringNewFolderName);
  QString candidate = base;
  for (int n = 1;; ++n) {
    if (n > 1) candidate = base + QStringLiteral("(%1)").arg(n);
    if (operations.FindNodeByPath(PathIn(folder, panes_.CardName(candidate))) != nullptr) continue;
    if (newFolderPending_ && candidate.compare(lastInitialText_, Qt::CaseInsensitive) == 0) continue;
    break;
  }

  if (!editing) {
    QListWidgetItem* item = panes_.AppendListFolder(candidate, nullptr);
    if (item == nullptr) return;
    QListWidget* list = panes_.List();
    list->clearSelection();
    list->setCurrentItem(item);
    list->scrollToItem(item);
    listEditIndex_ = list->row(item);
    listEditNode_ = nullptr;
    listEditFolder_ = folder;
    OpenEditOver(item, candidate);
    newFolderPending_ = true;
    listEditing_ = true;
    panes_.SetEditButtonsEnabled(false);
    return;
  }
  if (panes_.AppendListFolder(candidate, nullptr) == nullptr) return;
  queuedFolderName_ = candidate;
  newFolderQueued_ = true;
}

void CControlEditor::DeleteCommand() {
  deleteQueued_ = true;
  if (treeEditing_) {
    EndEditFrom(panes_.Tree());
    return;
  }
  if (listEditing_) {
    EndEditFrom(panes_.List());
    return;
  }
  deleteQueued_ = false;

  NameTreeNode* node = nullptr;
  QTreeWidget* tree = panes_.Tree();
  QListWidget* list = panes_.List();
  if (tree->hasFocus()) {
    node = NodeOf(tree->currentItem());
  } else if (list->hasFocus()) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.size() > 1) {
      DeleteSelection();
      return;
    }
    for (int row = 0; row < list->count() && node == nullptr; ++row) {
      if (list->item(row)->isSelected()) node = NodeOf(list->item(row));
    }
  }
  if (node == nullptr) return;
  if (panes_.Model().IsReadOnly(node)) {
    ShowMessage(kMessageReadOnly);
  } else {
    DeleteOne(node);
  }
}

QListWidgetItem* CControlEditor::ListItemOfNode(NameTreeNode* node) const {
  QListWidget* list = panes_.List();
  for (int row = 0; row < list->count(); ++row) {
    if (NodeOf(list->item(row)) == node) return list->item(row);
  }
  return nullptr;
}

void CControlEditor::DeleteOne(NameTreeNode* node) {
  CCardFolderTree& model = panes_.Model();
  CardOperations& operations = panes_.Operations();
  if (node == nullptr) return;
  const ListingResult listing = operations.ListFolder(node);
  const std::uint32_t kind = model.GetNodeKind(node);

  if (kind == kFolderListed || kind == kFolderUnlisted) {
    if (model.FirstChild(node) != nullptr) {
      ShowMessage(kMessageFolderNotEmpty, panes_.ItemText(model.Name(node)));
      return;
    }
    if (!KnownEmpty(listing, node)) return;
    NameTreeNode* parent = model.Parent(node);
    QTreeWidgetItem* item = panes_.FindTreeItem(node);
    if (!operations.DeleteEntry(node)) {
      TellFailure();
      return;
    }
    // The item's node is gone: it must not be taken for a folder while the panes are redone.
    if (item != nullptr) item->setData(0, Qt::UserRole, NodeData(nullptr));
    panes_.OpenFolder(parent);
    if (HasNoSubfolder(model, parent)) {
      if (QTreeWidgetItem* parentItem = panes_.FindTreeItem(parent)) {
        parentItem->setExpanded(false);
        QTreeWidgetItem* first = parentItem->child(0);
        if (first != nullptr && first != item && NodeOf(first) == nullptr) delete first;
      }
    }
    delete item;
    panes_.Tree()->viewport()->update();
    return;
  }
  if (kind == kCardFile) {
    if (ShowMessage(kMessageConfirmDelete, panes_.ItemText(model.Name(node))) != kBoxOk) return;
    QListWidgetItem* item = ListItemOfNode(node);
    if (operations.DeleteEntry(node)) {
      delete item;
    } else {
      TellFailure();
    }
  }
  // The card root is never deleted.
}

void CControlEditor::DeleteSelection() {
  CCardFolderTree& model = panes_.Model();
  CardOperations& operations = panes_.Operations();
  QListWidget* list = panes_.List();

  int count = 0;
  for (int row = 0; row < list->count(); ++row) {
    QListWidgetItem* item = list->item(row);
    NameTreeNode* node = NodeOf(item);
    if (!item->isSelected() || node == nullptr) continue;
    if (model.IsReadOnly(node)) {
      ShowMessage(kMessageReadOnly);
      return;
    }
    if (IsFolder(model, node)) {
      const ListingResult listing = operations.ListFolder(node);
      if (model.FirstChild(node) != nullptr) {
        ShowMessage(kMessageFolderNotEmpty, panes_.ItemText(model.Name(node)));
        return;
      }
      if (!KnownEmpty(listing, node)) return;
    }
    ++count;
  }
  if (count == 0) return;
  if (ShowMessage(kMessageConfirmDeleteFiles, QString::number(count)) != kBoxOk) return;

  NameTreeNode* open = panes_.OpenFolderNode();
  for (int row = list->count() - 1; row >= 0; --row) {
    QListWidgetItem* item = list->item(row);
    NameTreeNode* node = NodeOf(item);
    if (!item->isSelected() || node == nullptr) continue;
    if (!IsFolder(model, node)) {
      if (operations.DeleteEntry(node)) {
        delete item;
      } else if (CardDidNotAnswer(operations.LastResult())) {
        break;  // the rest would not reach the card either
      }
      continue;
    }
    QTreeWidgetItem* treeItem = panes_.FindTreeItem(node);
    if (!operations.DeleteEntry(node)) {
      if (CardDidNotAnswer(operations.LastResult())) break;
      continue;
    }
    delete treeItem;
    if (HasNoSubfolder(model, open)) {
      if (QTreeWidgetItem* openItem = panes_.FindTreeItem(open)) delete openItem->child(0);
    }
    delete item;
  }
  panes_.Tree()->viewport()->update();
  if (CardDidNotAnswer(operations.LastResult())) TellFailure();
}

bool CControlEditor::KnownEmpty(const ListingResult& listing, NameTreeNode* folder) {
  if (listing.Complete()) return true;
  // A folder the card did not list is not known to be empty, and only an empty one is deleted.
  if (const int message = ListingMessage(listing)) {
    panes_.Ui().messages.ShowMessage(message, ShownName(panes_.Model().GetNodePath(folder)));
  }
  return false;
}

void CControlEditor::TellFailure(int refused, const QString& argument) {
  const TxResult result = panes_.Operations().LastResult();
  // A cancelled change needs no message, but its outcome is as uncertain as a silent card's.
  const int message = FailureMessage(result, refused);
  if (message != 0 && argument.isEmpty()) {
    ShowMessage(message);
  } else if (message != 0) {
    ShowMessage(message, argument);
  }
  if (CardDidNotAnswer(result)) panes_.ListAgainLater();
}

int CControlEditor::ShowMessage(int number, const QString& argument) {
  const QByteArray text = argument.toUtf8();
  return panes_.Ui().messages.ShowMessage(number, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

int CControlEditor::ShowMessage(int number) { return panes_.Ui().messages.ShowMessage(number); }

}  // namespace vantrel::gui

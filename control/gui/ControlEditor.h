#pragma once
// CControlEditor: renaming, creating and deleting card entries in the Control window's two
// panes. Names are typed in the program's own CNameEdit laid over the item; the views' own
// label editing is always refused. The card is changed through the card operations, and the
// panes are brought up to date without listing the card again.
//
// Delete and Create New Folder may be pressed while a name is typed: the edit is ended first
// (its end arrives as a posted NameEditDoneEvent) and the command is queued and carried out
// once the end of the edit has been handled. A rejected name reopens the edit with the typed
// text, through a posted restart event, unless a delete was queued.
//
// The editor is the owner of the name edit: the edit's done event and the two restart events
// are posted to the editor itself. A window that prefers to receive them may hand them on
// through HandleEvent.
//
// Threads: the window thread only. Card operations block it until the instrument has answered.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

#include <string>
#include <string_view>

#include "card/CardFolderTree.h"
#include "card/CardOperations.h"
#include "shell/UserInterface.h"

class QListWidget;
class QListWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;

namespace vantrel::gui {

class CNameEdit;

// What the editor needs of the Control window. Tree and list items carry their card node in
// Qt::UserRole as a quintptr (0: none, for a "dummy" placeholder or a folder still being named).
class ControlPanes {
 public:
  virtual ~ControlPanes() = default;

  virtual QTreeWidget* Tree() = 0;  // 1013
  virtual QListWidget* List() = 0;  // 1014
  virtual CCardFolderTree& Model() = 0;
  virtual CardOperations& Operations() = 0;
  virtual UserInterface& Ui() = 0;

  // The folder whose entries the list shows, and moving there (tree selection included).
  virtual NameTreeNode* OpenFolderNode() = 0;
  virtual void OpenFolder(NameTreeNode* node) = 0;
  // The tree item of a node, without expanding anything; none when it has no item.
  virtual QTreeWidgetItem* FindTreeItem(NameTreeNode* node) = 0;
  // Create New Folder (1102) and Refresh (1107).
  virtual void SetEditButtonsEnabled(bool enabled) = 0;
  // Header 1016 for the open folder's path, as opening a folder sets it.
  virtual void UpdateContentsHeader() = 0;

  // Card names are bytes; items show them as text. The defaults read and write them as the
  // transfer dialog's card pane does (Shift_JIS, control characters escaped).
  virtual QString ItemText(std::string_view cardName);
  virtual std::string CardName(const QString& itemText);

  // A new folder's items: closed folder picture (open when selected in the tree), the node as
  // item data. The list item is appended at the end; the tree item is returned unattached.
  virtual QListWidgetItem* AppendListFolder(const QString& text, NameTreeNode* node);
  virtual QTreeWidgetItem* MakeTreeFolder(const QString& text, NameTreeNode* node);

  // The card did not answer a change: it may or may not have made it. The panes are to show
  // what the card holds, listed once the editor's own handling is over.
  virtual void ListAgainLater() {}
};

class CControlEditor final : public QObject {
  Q_OBJECT

 public:
  // The name edit's control id.
  static constexpr int kNameEditId = 100;

  static QEvent::Type RestartListEditEvent();
  static QEvent::Type RestartTreeEditEvent();

  explicit CControlEditor(ControlPanes& panes, QObject* parent = nullptr);
  ~CControlEditor() override;

  // The views' begin-label-edit: opens the program's edit instead. Always false: the views'
  // own editor is refused. The card item at the top of the tree has no editable name.
  bool BeginListEdit(QListWidgetItem* item);
  bool BeginTreeEdit(QTreeWidgetItem* item);

  void NewFolderCommand();  // 1102
  void DeleteCommand();     // 1106
  // Deletes one entry after the checks and the question its kind calls for.
  void DeleteOne(NameTreeNode* node);
  // Deletes every selected list item, or nothing when one of them may not go.
  void DeleteSelection();

  // The window closes: the open edit goes without its name being applied; nothing queued runs.
  void Abandon();

  // The done event of the name edit and the two restart events; true when it was one of them.
  [[nodiscard]] bool HandleEvent(QEvent* event);

  bool Editing() const { return treeEditing_ || listEditing_; }
  bool TreeEditing() const { return treeEditing_; }
  bool ListEditing() const { return listEditing_; }
  bool NewFolderPending() const { return newFolderPending_; }
  bool DeleteQueued() const { return deleteQueued_; }
  bool NewFolderQueued() const { return newFolderQueued_; }
  CNameEdit* NameEdit() const;

 protected:
  bool event(QEvent* event) override;

 private:
  // Places the edit over the item's label, 16 pixels taller, and starts it.
  void OpenEditOver(QListWidgetItem* item, const QString& initialText,
                    const QString* shownText = nullptr);
  void OpenEditOver(QTreeWidgetItem* item, const QString& initialText,
                    const QString* shownText = nullptr);
  void RestartListEdit();
  void RestartTreeEdit();
  // Moves the focus to the pane, which ends the open edit (its done event is posted).
  void EndEditFrom(QWidget* pane);
  void EditDone();
  void FinishListEdit();
  void FinishTreeEdit();
  void DestroyEdit();

  // Puts a folder created in a folder into the tree, when the folder's branch has been filled.
  void AddTreeFolder(NameTreeNode* folder, const QString& text);
  // The list item of the queued new folder (made again if the list was filled anew).
  QListWidgetItem* QueuedFolderItem();
  // Forgets the queued new folder and its list item.
  void DropQueuedFolder();
  // The queued new folder is named next (true: an edit over it is open) or created as proposed.
  [[nodiscard]] bool RunQueuedNewFolder(bool applied);
  // The delete queued during an edit: the entry that had the edit's initial name goes; that
  // is `unchanged` when the edit left the entry's name as it was.
  void RunQueuedDelete(NameTreeNode* folder, const QString& name, NameTreeNode* unchanged);
  QListWidgetItem* ListItemOfNode(NameTreeNode* node) const;
  std::string PathIn(NameTreeNode* folder, const std::string& name) const;
  int ShowMessage(int number, const QString& argument);
  int ShowMessage(int number);
  // After a change the card did not make: the connection message when it did not answer (and
  // the panes listed again, as the card may have made it), else `refused` when one is given.
  void TellFailure(int refused = 0, const QString& argument = QString());
  // True when the folder's listing shows all it holds; otherwise says why not.
  [[nodiscard]] bool KnownEmpty(const ListingResult& listing, NameTreeNode* folder);

  ControlPanes& panes_;
  QPointer<CNameEdit> edit_;
  QPointer<QWidget> editView_;  // the pane the edit lies over, which gets the focus back

  bool treeEditing_ = false;
  bool listEditing_ = false;
  bool newFolderPending_ = false;
  int listEditIndex_ = -1;
  // The entry (none: a folder to be created) and the folder of the list edit.
  NameTreeNode* listEditNode_ = nullptr;
  NameTreeNode* listEditFolder_ = nullptr;
  QTreeWidgetItem* treeEditItem_ = nullptr;
  QString restartText_;
  // The initial text of the last edit: a restarted edit keeps it.
  QString lastInitialText_;
  QString queuedFolderName_;
  bool deleteQueued_ = false;
  bool newFolderQueued_ = false;
};

}  // namespace vantrel::gui

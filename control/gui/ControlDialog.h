#pragma once
// CControlDlg: the Control window, the program's file manager for the instrument's card. The
// card's folder tree on the left (1013), the entries of the open card folder on the right
// (1014), their headers (1015, 1016), the tool bar (1100: New Folder 1102, Delete 1106,
// Refresh 1107) and a splitter between the panes. Everything it shows comes from its own card
// model, filled on demand through the card operations: each first listing of a folder talks to
// the instrument while the window waits.
//
// Renaming, new folders and deleting belong to CControlEditor, which the window owns: the
// window hands it the begin-label-edit requests of both panes (the views' own editors never
// open) and commands 1102 and 1106, and asks it whether an edit is open before Refresh and
// before closing. The editor reaches the panes, the model and the operations through the
// window's ControlPanes side.
//
// Items of both panes carry their card node in Qt::UserRole as a quintptr; 0 marks the tree's
// "dummy" placeholder and a list item of a folder still being named.
//
// Modal, on the window thread only; the connection is open for the window's whole life.

#include <QDialog>
#include <QEvent>
#include <QListWidget>
#include <QPointer>
#include <QTreeWidget>

#include "card/CardFolderTree.h"
#include "card/CardOperations.h"
#include "control/gui/ControlEditor.h"
#include "protocol/TransactionEngine.h"
#include "shell/DialogMemory.h"
#include "shell/UserInterface.h"
#include "widgets/CardNames.h"

class QLabel;
class QToolBar;
class QAction;

namespace vantrel::gui {

class CControlDlg;
class CControlDrop;

// The window's control and command ids.
enum ControlId : int {
  kIdCardTree = 1013,
  kIdCardList = 1014,
  kIdTreeHeader = 1015,
  kIdListHeader = 1016,
  kIdSelectAll = 1048,
  kIdToolBar = 1100,
};

// The card node an item carries (none for the placeholder and a folder still being named).
NameTreeNode* ItemNode(const QTreeWidgetItem* item);
NameTreeNode* ItemNode(const QListWidgetItem* item);
void SetItemNode(QTreeWidgetItem* item, NameTreeNode* node);
void SetItemNode(QListWidgetItem* item, NameTreeNode* node);

// The folder tree, 1013. A right-button press over an item selects (and so opens) it, and no
// menu appears; a request to edit an item's label goes to the window instead of the view's
// own editor. The Delete key is the tool bar's Delete.
class CCardTreeCtrl : public QTreeWidget {
  Q_OBJECT

 public:
  CCardTreeCtrl(CControlDlg& owner, QWidget* parent);

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  CControlDlg& owner_;
};

// The open folder's entries, 1014, in list mode. A request to edit a label goes to the window;
// the Delete key is the tool bar's Delete.
class CCardListCtrl : public QListWidget {
  Q_OBJECT

 public:
  CCardListCtrl(CControlDlg& owner, QWidget* parent);

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  CControlDlg& owner_;
};

class CControlDlg : public QDialog, public ControlPanes {
  Q_OBJECT

 public:
  // `width` and `height` are the window's outer size, `treeWidth` the splitter's position,
  // as the settings hold them; the window opens with them fitted to its screen and above its
  // minimum. The model opens at the card folder `memory` holds (or the card root) with the
  // folders it holds expanded; the window writes both back there when it closes.
  CControlDlg(TransactionEngine& engine, UserInterface& ui, DialogMemory& memory, int width, int height,
              int treeWidth, QWidget* parent = nullptr);
  ~CControlDlg() override;

  // The three layout values at close, for the settings, fitted as at the opening.
  int Width() const { return width_; }
  int Height() const { return height_; }
  int TreeWidth() const { return treeWidth_; }

  // Rebuilds the tree with its single card item.
  void FillTree();
  // Fills the list with the folder's entries and selects the first.
  void FillList(NameTreeNode* folder);
  // Selects the node's tree item, expanding the items on its path.
  void SelectTreePath(NameTreeNode* node);
  // Records the expanded folders in the dialog memory; expands them again.
  void SaveExpanded();
  void RestoreExpanded();
  // Command 1107: lists the card anew, keeping the expanded folders and the open folder.
  void Refresh();

  // What the editor works with.
  CCardTreeCtrl* Tree() override { return tree_; }
  CCardListCtrl* List() override { return list_; }
  CCardFolderTree& Model() override { return model_; }
  CardOperations& Operations() override { return operations_; }
  UserInterface& Ui() override { return ui_; }
  NameTreeNode* OpenFolderNode() override { return current_; }
  // Makes the node the open folder: lists it, sets header 1016, fills the list and selects the
  // node's tree item along its path. Does nothing while an OpenFolder is already running
  // (selecting the tree item asks for the same folder again).
  void OpenFolder(NameTreeNode* node) override;
  // The node's tree item, walking only what the tree already holds; null when it has none.
  QTreeWidgetItem* FindTreeItem(NameTreeNode* node) override;
  void SetEditButtonsEnabled(bool enabled) override;
  void UpdateContentsHeader() override;
  // Refresh, once the editor's handling is over.
  void ListAgainLater() override;

  CControlEditor& Editor() { return editor_; }
  // Takes computer files dropped onto the file list.
  CControlDrop* Drop() const { return drop_; }
  QLabel* ContentsHeader() const { return listHeader_; }
  QToolBar* ToolBar() const { return toolBar_; }
  // Delete, 1106, follows the pane with the focus and its selection.
  void SetDeleteEnabled(bool enabled);
  // The splitter position in use, and the drag line's x while it is dragged (-1: none).
  int SplitX() const { return splitX_; }
  int TrackX() const { return trackX_; }

  // From the panes.
  void BeginTreeEdit(QTreeWidgetItem* item);
  void BeginListEdit(QListWidgetItem* item);
  void TreeFocused();
  void ListFocused();
  // The Delete key in a pane: command 1106 when its button is enabled, and never while a name
  // is typed (the key then belongs to the edit). False when the key was left to the pane.
  [[nodiscard]] bool DeleteKey(QKeyEvent* event);

  // Esc and the close box: the sizes are kept, an open edit is dropped.
  void reject() override;
  // Enter never closes the window.
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void OnItemExpanding(QTreeWidgetItem* item);
  void OnTreeSelectionChanged();
  void OnListActivated(QListWidgetItem* item);
  void OnListSelectionChanged();
  void OnEnter();
  void SelectAllEntries();
  void PlacePanes();
  void PlaceAfterDrag();
  void ShowTrackLine(int trackX);
  void HideTrackLine();
  void EndSplitterTracking();
  QTreeWidgetItem* WalkTreePath(NameTreeNode* node, bool expand);
  void AddPlaceholder(QTreeWidgetItem* item);
  QIcon FolderIcons() const;
  // Says so when a listing did not give the whole folder; false when the card did not answer.
  [[nodiscard]] bool TellListing(const ListingResult& listing, NameTreeNode* folder);
  // Refresh's work; a card that does not answer is reported only when `tellSilence`.
  void ListCardAgain(bool tellSilence);

  UserInterface& ui_;
  DialogMemory& memory_;
  CCardFolderTree model_;
  CardOperations operations_;
  NameTreeNode* current_ = nullptr;

  int width_ = 0;
  int height_ = 0;
  int treeWidth_ = 0;
  int splitX_ = 0;
  int trackX_ = -1;
  bool hovering_ = false;
  bool dragging_ = false;
  int headerBottom_ = 0;
  int paneTop_ = 0;

  CCardTreeCtrl* tree_ = nullptr;
  CCardListCtrl* list_ = nullptr;
  QLabel* treeHeader_ = nullptr;
  QLabel* listHeader_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QAction* newFolderAction_ = nullptr;
  QAction* deleteAction_ = nullptr;
  QAction* refreshAction_ = nullptr;
  QLabel* trackLine_ = nullptr;
  bool sized_ = false;
  QSize frame_{0, 0};  // taken off the stored outer size at the first showing
  bool destroying_ = false;
  CControlEditor editor_;
  CControlDrop* drop_ = nullptr;
};

}  // namespace vantrel::gui

#pragma once
// CCardPane: the card half of the Receive and Transmit dialog. It owns the behaviour of three
// widgets it creates on the dialog: the card combo 1001 (the path from the card root to the open
// folder), the toolbar host with toolbar 1100 (Up One Level, Create New Folder, Refresh) and the
// card list 1010 (the open folder's entries). The dialog places the three widgets and routes its
// own requests here; the pane lists and changes the card through the dialog's model and card
// operations and tells the user through the message presenter.
//
// Threads: the window thread only; card operations run on it while the connection is open.

#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <QWidget>

#include <string>
#include <vector>

#include "browse/NameTree.h"
#include "card/CardFolderTree.h"
#include "card/CardOperations.h"
#include "shell/UserInterface.h"

class QToolBar;

namespace vantrel::gui {

class CFileIconList;
class CNameEdit;
class CCardPane;

// The modes of the transfer dialog the pane serves.
enum CardPaneMode : int {
  kCardPaneReceive = 1,
  kCardPaneTransmit = 2,
};

// Control and command ids of the pane.
inline constexpr int kCardComboId = 1001;
inline constexpr int kCardListId = 1010;
inline constexpr int kToolbarId = 1100;
inline constexpr int kCommandUpOneLevel = 1101;
inline constexpr int kCommandNewFolder = 1102;
inline constexpr int kCommandRefresh = 1107;
inline constexpr int kNameEditId = 1108;

// The small child window that holds the pane's toolbar and passes its commands to the pane.
class CTransferToolbarHost final : public QWidget {
  Q_OBJECT

 public:
  CTransferToolbarHost(CCardPane& pane, int mode, int languageIndex, QWidget* parent);

  QToolBar* Toolbar() const { return toolbar_; }
  // The toolbar's button (or separator) actions in order, for tests and the dialog's layout.
  QAction* CommandAction(int command) const;

 private:
  CCardPane& pane_;
  QToolBar* toolbar_ = nullptr;
};

class CCardPane final : public QObject {
  Q_OBJECT

 public:
  // `mode` is kCardPaneReceive or kCardPaneTransmit; `languageIndex` 0 Japanese, 1 English.
  CCardPane(int mode, QWidget* parent, CCardFolderTree& model, CardOperations& operations,
            CFileIconList& icons, UserInterface& ui, int languageIndex);
  ~CCardPane() override;

  QComboBox* Combo() const { return combo_; }
  QTreeWidget* List() const { return list_; }
  QWidget* ToolbarHost() const { return toolbarHost_; }
  int Mode() const { return mode_; }

  // The height of the combo's items, closed and in the drop-down list.
  void SetComboItemHeight(int pixels);

  // Makes `folder` (none: the card root) the open folder, lists it when it has not been listed
  // and fills the list and the combo again.
  void OpenCardFolder(NameTreeNode* folder);
  // Lists the open folder's entries again, files through the filter.
  void FillCardList();
  void FillCardCombo();
  // The pattern files must match ("*.mid"); "" matches every file. Takes effect at the next
  // FillCardList.
  void SetFilterPattern(const std::string& pattern);

  NameTreeNode* CurrentFolder() const { return currentFolder_; }
  // The selected files in list order; folders are left out.
  std::vector<NameTreeNode*> SelectedFiles() const;

  void UpOneLevel();
  void Refresh();
  void CreateNewFolder();

  // The dialog is closing: a name edit still open creates nothing.
  void SetClosing();
  bool NameEditActive() const { return nameEditActive_; }
  CNameEdit* NameEdit() const { return nameEdit_; }

 signals:
  // A file was double-clicked in Receive mode.
  void ReceiveRequested();
  // Receive mode: the file-name field should read `text`.
  void FileNameFieldText(const QString& text);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnComboActivated(int index);
  void OnComboIndexChanged(int index);
  void OnListSelectionChanged();
  void OnListDoubleClicked();
  void CommitNewFolder(const QString& text);
  // Ends an open name edit by taking its focus away; true when one was open.
  bool EndNameEdit();
  void OpenComboItem(int index);

  int mode_;
  CCardFolderTree& model_;
  CardOperations& operations_;
  CFileIconList& icons_;
  UserInterface& ui_;
  int languageIndex_;

  QComboBox* combo_ = nullptr;
  QTreeWidget* list_ = nullptr;
  CTransferToolbarHost* toolbarHost_ = nullptr;
  QPointer<CNameEdit> nameEdit_;
  QTreeWidgetItem* newItem_ = nullptr;

  NameTreeNode* currentFolder_ = nullptr;
  std::string pattern_;
  bool nameEditActive_ = false;
  bool closing_ = false;
  bool fillingCombo_ = false;
};

}  // namespace vantrel::gui

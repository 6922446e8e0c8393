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
#include <string_view>
#include <vector>

#include "base/NameTree.h"
#include "card/CardFolderTree.h"
#include "card/CardOperations.h"
#include "shell/UserInterface.h"
#include "widgets/CardNames.h"
#include "widgets/NameEdit.h"

class QToolBar;

namespace vantrel::gui {

class CFileIconList;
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
inline constexpr int kNameEditId = 1108;

// The card combo: owner-drawn from its items' nodes, and telling when its drop-down list
// closes, since only then does a choice made in the list count.
class CCardCombo final : public QComboBox {
  Q_OBJECT

 public:
  CCardCombo(CFileIconList& icons, int languageIndex, QWidget* parent);

  bool PopupOpen() const { return popupOpen_; }
  void SetItemHeight(int pixels);
  int ItemHeight() const { return itemHeight_; }
  // The text item `index` shows: "Card" for the first (and for an empty combo), else the
  // folder's name as the item holds it.
  QString ItemText(int index) const;
  // Draws item `index` into `rect`, indented as the drop-down list or the closed field shows it.
  void DrawItem(QPainter& painter, const QRect& rect, int index, bool selected, bool inDropDown) const;

  void showPopup() override;
  void hidePopup() override;

 signals:
  void ClosedUp();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CFileIconList& icons_;
  int languageIndex_;
  int itemHeight_ = 18;
  bool popupOpen_ = false;
};

// The small child window that holds the pane's toolbar and passes its commands to the pane.
class CTransferToolbarHost final : public QWidget {
  Q_OBJECT

 public:
  CTransferToolbarHost(CCardPane& pane, int mode, int languageIndex, QWidget* parent);

  QToolBar* Toolbar() const { return toolbar_; }
  // The button of command 1101, 1102 or 1107; none for a command the mode has not.
  QAction* CommandAction(int command) const;

 private:
  QToolBar* toolbar_ = nullptr;
};

class CCardPane final : public QObject {
  Q_OBJECT

 public:
  // `mode` is kCardPaneReceive or kCardPaneTransmit; `languageIndex` 0 Japanese, 1 English.
  CCardPane(int mode, QWidget* parent, CCardFolderTree& model, CardOperations& operations,
            CFileIconList& icons, UserInterface& ui, int languageIndex);
  ~CCardPane() override;

  CCardCombo* Combo() const { return combo_; }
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
  // Ends an open name edit by giving the focus to the card list (the edit then reports its end
  // and the name is committed); false when no edit is open.
  bool EndNameEdit();

  // With exactly one item selected and that a folder, opens it; false otherwise.
  bool OpenSelectedFolder();
  // Lists the open folder from the card again (after files were sent into it, or after a
  // command whose outcome is uncertain). A card that does not answer is reported and what the
  // list showed stays.
  void ListCurrentFolderAgain();

  // The node an item of the list or the combo stands for (none for a new folder's item).
  static NameTreeNode* NodeOf(const QTreeWidgetItem* item);
  static NameTreeNode* NodeOf(const QComboBox* combo, int index);

 signals:
  // A file was double-clicked in Receive mode.
  void ReceiveRequested();
  // Receive mode: the file-name field should read `text`.
  void FileNameFieldText(const QString& text);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnComboIndexChanged(int index);
  void OnComboClosedUp();
  void OnListSelectionChanged();
  void OnListDoubleClicked();
  void CommitNewFolder(const QString& text);
  // Opens the folder of combo item `index` once the combo's own handling is over, unless the
  // combo has been filled again by then.
  void OpenComboItemLater(int index);
  bool IsFile(NameTreeNode* node) const;
  // The open folder, listed anew, without a word about how the listing went.
  ListingResult ListAgainQuietly();
  // Says so when a listing did not give the whole folder.
  void TellListing(const ListingResult& listing, NameTreeNode* folder);

  int mode_;
  CCardFolderTree& model_;
  CardOperations& operations_;
  CFileIconList& icons_;
  UserInterface& ui_;
  int languageIndex_;

  CCardCombo* combo_ = nullptr;
  QTreeWidget* list_ = nullptr;
  CTransferToolbarHost* toolbarHost_ = nullptr;
  QPointer<CNameEdit> nameEdit_;
  QTreeWidgetItem* newItem_ = nullptr;

  NameTreeNode* currentFolder_ = nullptr;
  std::string pattern_;
  bool nameEditActive_ = false;
  bool closing_ = false;
  bool fillingCombo_ = false;
  // Counts the fillings of the combo, so that an opening asked for before one is dropped.
  unsigned comboGeneration_ = 0;
};

}  // namespace vantrel::gui

#pragma once
// CSmfConvertDlg: the program's own file dialog for choosing a Standard MIDI File of format 1
// on the computer and converting it to format 0 in place. It shows three kinds of place: the
// Desktop (the user's desktop folder, with My Computer first), My Computer (the mounted
// volumes) and one folder, in a List or a Details view, with the look-in list of the places
// above the current one. Convert checks the chosen file, asks, and runs the conversion while
// the dialog is hidden; the dialog stays open for more until it is closed. Where a place asked
// for leads (the first usable folder, its volume, the look-in path) the dialog asks of its
// PlaceNavigator (browse/PlaceNavigation.h), and shows what comes back.
//
// Controls carry their numeric ids as object names: "1001" look-in combo, "1010" List view,
// "1012" Details view, "1005" file name, "1006" file type, "1" Convert, "2" Cancel, "1100" the
// tool bar with "1101" Up One Level, "1104" List and "1105" Details, "1000"/"1002"/"1004" the
// labels, "1014" the hidden scratch list.
//
// Threads: the window thread only.

#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/NameTree.h"
#include "browse/ComputerFolder.h"
#include "browse/FolderColumns.h"
#include "browse/PlaceNavigation.h"
#include "shell/DialogMemory.h"
#include "shell/UserInterface.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPushButton;
class QStyleOptionViewItem;
class QToolBar;
class QTreeWidget;

namespace vantrel::gui {

class CLookInCombo;

// What the dialog reaches outside itself, so tests can put their own in its place.
struct SmfConvertEnvironment {
  // The numbered messages and the progress window of the conversion run.
  MessagePresenter* messages = nullptr;
  ProgressWindow* progress = nullptr;
  // The question whether a place that cannot be opened is tried again: true for Retry.
  // Empty: a box with Retry and Cancel.
  std::function<bool(const QString& text)> askRetry;
  // The desktop folder; empty: the user's.
  std::string desktopPath;
  // Where the listing learns about the computer (volumes, their sizes); empty members: the
  // system's. The file types come from the shared icon list unless given here.
  ComputerPlaces places;
  // Where the file type chosen is kept for the next dialog of the run; none: the dialog keeps
  // its own, forgotten when it closes.
  DialogMemory* memory = nullptr;
};

class CSmfConvertDlg : public QDialog {
  Q_OBJECT

 public:
  // `initialFolder`: the folder to open on (the working "CurrentFolder"); empty opens the
  // Desktop.
  CSmfConvertDlg(const std::string& initialFolder, SmfConvertEnvironment environment,
                 QWidget* parent = nullptr);
  ~CSmfConvertDlg() override;

  // Runs the dialog modally until it is closed. Unlike exec(), hiding the dialog for a
  // conversion does not end it.
  int Run();

  // The folder shown when the dialog closed (level kFolder), else empty; meanwhile the path of
  // the latest conversion.
  const std::string& ResultPath() const { return resultPath_; }

  // The place shown.
  FolderLevel Level() const { return level_; }
  const std::string& FolderPath() const { return folderPath_; }
  const std::string& DesktopPath() const { return desktopPath_; }
  bool ListMode() const { return listMode_; }
  const std::vector<CFolderItem>& Items() const { return items_; }
  // The names of the look-in list from the top, each indented by two blanks per level below
  // the Desktop, the current place marked with "*" after its name.
  QStringList LookInEntries() const;

  void NavigateTo(FolderLevel level, std::string path);
  // Opens a listed entry: a container becomes the place, a file is converted.
  void OpenEntry(const CFolderItem& item);
  void UpOneLevel();
  // The default command (Convert button, Enter).
  void Convert();

  // Owner drawing, called by the views' delegates.
  void DrawLookInItem(QPainter& painter, const QStyleOptionViewItem& option, NameTreeNode* node,
                      bool inField) const;
  void DrawEntry(QPainter& painter, const QStyleOptionViewItem& option, int record, int column,
                 bool focused);

 public slots:
  void reject() override;

 private:
  void CreateControls();
  void CreateLookIn(QLabel* label);
  void CreateList();
  void CreateDetails();
  void CreateFileFields(QLabel* fileNameLabel, QLabel* fileTypeLabel);
  void CreateButtons();
  void CreateScratchList();
  void SetTabOrder();
  void CreateToolBar();
  // Builds the look-in tree's Desktop, My Computer and volumes; the mount points of the volumes.
  std::vector<std::string> BuildLookInTree();
  void FillLookIn();
  void ListPlace();
  void RefillView();
  void RefillDetails(const std::vector<int>& order);
  void ChooseLookIn(int index);
  void OpenLookInNode(NameTreeNode* node, bool throughCurrent);
  void FileTypeChosen(int index);
  void ShowList(bool list);
  void DetailsRowChanged();
  void SortDetails(int column);
  void OpenSelected();
  void ConvertName(std::string name);
  void SelectName(const CFolderItem& item);
  bool AskRetry(const QString& text);
  QFont BoldFont();
  // The look-in tree's node of the volume at `mountPoint`.
  NameTreeNode* VolumeNode(const std::string& mountPoint) const;
  std::string NodePath(NameTreeNode* node, bool throughCurrent) const;
  std::string EntryPath(const std::string& name) const;

  SmfConvertEnvironment env_;
  // Where a place asked for leads; made once the desktop folder and the volumes are known.
  std::optional<PlaceNavigator> navigator_;
  std::unique_ptr<FileTypeNames> fileTypes_;
  DialogMemory ownMemory_;  // when the opener hands none
  std::string initialFolder_;
  std::string desktopPath_;
  std::string folderPath_;
  std::string resultPath_;
  FolderLevel level_ = FolderLevel::Desktop;
  bool listMode_ = true;
  int fileType_ = 0;
  int detailsItem_ = -1;
  bool filling_ = false;
  QString boldFace_;
  bool boldFaceKnown_ = false;

  CNameTree lookIn_;
  NameTreeNode* desktopNode_ = nullptr;
  NameTreeNode* computerNode_ = nullptr;
  NameTreeNode* lookInNode_ = nullptr;

  std::vector<CFolderItem> items_;
  SortState sortState_ = 0;

  // The name last put into the file name field from a listed entry, as the file system spells
  // it (names need not be valid UTF-8), and as the field shows it.
  std::string selectedName_;
  QString selectedText_;

  CLookInCombo* lookInCombo_ = nullptr;
  QListWidget* list_ = nullptr;
  QTreeWidget* details_ = nullptr;
  QLineEdit* fileName_ = nullptr;
  QComboBox* fileTypeCombo_ = nullptr;
  QPushButton* convert_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QAction* upAction_ = nullptr;
  QAction* listAction_ = nullptr;
  QAction* detailsAction_ = nullptr;
};

}  // namespace vantrel::gui

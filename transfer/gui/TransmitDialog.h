#pragma once
// CTransmitDlg: the one window behind Receive and Transmit. Above, the computer pane (the
// toolkit's own file dialog, embedded as a widget, its OK and Cancel taken away); in the middle
// a 96-pixel band with the direction picture, the action button and Cancel; below, the card
// pane (CCardPane) over the dialog's own card folder model. Each press of the action button
// gathers the selection, hides the window, runs the receive or transmit run with the progress
// window and shows the window again, so several batches can go before Cancel closes it.
//
// Threads: the window thread only. A run's worker waits on the instrument; meanwhile the
// window thread only paints, polls the progress window and answers the worker's questions.

#include <QDialog>
#include <QPushButton>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "card/CardFolderTree.h"
#include "card/CardOperations.h"
#include "shell/DialogMemory.h"
#include "transfer/TransferRun.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;

namespace vantrel::gui {

class CCardDrop;
class CCardPane;
class CFileIconList;

enum TransmitMode : int {
  kTransmitModeReceive = 1,
  kTransmitModeTransmit = 2,
};

// The action button: it tells when the pointer comes over it and leaves it, so the direction
// picture can light up.
class CHoverButton final : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

  bool Hovered() const { return hovered_; }
  // Ends the hover state (an action starts): the picture goes back to normal.
  void EndHover();

 signals:
  void HoverChanged(bool hovered);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void SetHovered(bool hovered);
  bool hovered_ = false;
};

class CTransmitDlg final : public QDialog {
  Q_OBJECT

 public:
  // The transfer runs get `context` (engine, user interface, the working computer folder);
  // `fileTypes` holds pairs of description and pattern. From `memory` the dialog takes the file
  // type offered last and the card folder its model opens at (listed from the card, else the
  // card root); it writes the type back when the user picks one and the folder when it closes.
  CTransmitDlg(int mode, TransferContext& context, DialogMemory& memory,
               const std::vector<std::string>& fileTypes, CFileIconList& icons, QWidget* owner = nullptr);
  ~CTransmitDlg() override;

  // The computer folder the pane shows ("/"-separated); the opener sets it before and reads it
  // after the dialog.
  void SetComputerFolder(const std::string& folder);
  std::string ComputerFolder() const;

  // Shows the window modally until Cancel. Unlike exec(), hiding the window for a transfer
  // does not end it.
  void RunModal();

  int Mode() const { return mode_; }

  // The actions, as the buttons, Enter and Alt+A run them.
  void ReceiveAction();
  void TransmitAction();
  void SelectAll();
  // What the action buttons run once their files are known; drops run them too. Transmit: the
  // computer files (full paths) go to the open card folder. Receive: the card files (entries of
  // the open folder) go to the computer folder the pane shows.
  void TransmitFiles(const std::vector<std::string>& paths);
  void ReceiveFiles(const std::vector<NameTreeNode*>& chosen);
  // A batch is running or the window is closing: nothing new starts.
  bool Busy() const { return running_ || closing_; }
  // Enter anywhere in the window.
  void FileNameOk();

  // A plain box for the texts that are not numbered messages (a computer folder that is gone).
  void SetTextShower(std::function<void(const QString&)> show) { showText_ = std::move(show); }

  // The parts, for the opener and for tests.
  QFileDialog* ComputerPane() const;
  CCardPane* CardPane() const { return cardPane_; }
  CCardFolderTree& CardModel() { return model_; }
  TransferContext& Context() { return context_; }
  CCardDrop* Drop() const { return drop_; }
  CHoverButton* ActionButton() const { return action_; }
  QPushButton* CancelButton() const { return cancel_; }
  // Receive: field 1005; Transmit: the computer pane's file-name field.
  QLineEdit* FileNameField() const;
  QComboBox* FileTypeCombo() const;
  // Whether the direction picture is drawn lit (the pointer is over the action button).
  bool PictureHighlighted() const;
  // How many batches the action button has handed to a run.
  int BatchesRun() const { return batches_; }

  // Esc and the window's close box: Cancel.
  void reject() override;

 signals:
  // A batch is about to go to its run (the window is hidden then), and has come back.
  void BatchStarting();
  void BatchEnded();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class DirectionBand;
  class ComputerPaneDialog;

  void BuildComputerPane(const std::vector<std::string>& fileTypes);
  void BuildBand();
  void BuildCardPane(CFileIconList& icons);
  void PlaceBand();
  void FitCardColumns();
  void MatchCardLabels();
  void OnFolderChange();
  void OnTypeChange(int index);
  // Steps 1 and 2 of Enter: true when they took the key (a name edit ended or a card folder
  // opened).
  bool EnterOnCardPane();
  // Transmit: the files named in the file-name field go to the open card folder.
  void TransmitGathering();
  void RunBatch(const std::function<void()>& run);
  void ShowText(const QString& text);
  QString FilterPattern(int index) const;

  const int mode_;
  TransferContext& context_;
  DialogMemory& memory_;
  std::vector<std::string> fileTypes_;
  QStringList nameFilters_;
  int filterIndex_ = -1;
  CCardFolderTree model_;
  CardOperations operations_;
  ComputerPaneDialog* computer_ = nullptr;
  DirectionBand* band_ = nullptr;
  CHoverButton* action_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* selectAll_ = nullptr;
  QWidget* cardArea_ = nullptr;
  QLabel* cardLabel_ = nullptr;
  QLabel* nameLabel_ = nullptr;
  QLineEdit* nameField_ = nullptr;
  QLabel* typeLabel_ = nullptr;
  QComboBox* typeCombo_ = nullptr;
  CCardPane* cardPane_ = nullptr;  // a child of the card area
  CCardDrop* drop_ = nullptr;
  std::function<void(const QString&)> showText_;
  bool closing_ = false;
  bool running_ = false;
  int batches_ = 0;
};

}  // namespace vantrel::gui

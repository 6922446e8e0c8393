#pragma once
// Drag and drop in the transfer dialog, in both of its modes. Computer files dropped onto the
// card list (from the desktop's file manager, or from the computer pane's own list) are
// transmitted into the open card folder; card files dragged from the card list onto the
// computer pane's file list are received into the folder it shows. Each drop goes through the
// dialog's own transmit or receive batch, so it meets the same checks and questions as the
// action button; a drop of computer files is first screened whole (transfer/DropPlan.h).
//
// A drag of card files carries the open card folder's path, the files' names and this dialog's
// mark; a drop resolves the names among the card list's entries again, so a drop from another
// window, program or listing finds nothing.
//
// Threads: the window thread. The batches run after the toolkit's drop handling has ended.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "base/NameTree.h"

class QAbstractItemView;
class QDropEvent;
class QMimeData;
class QMouseEvent;

namespace vantrel::gui {

class CFileDropTarget;
class CTransmitDlg;

// The data type of a drag of card files.
inline constexpr char kCardFilesMimeType[] = "application/x-vantrel-card-files";

class CCardDrop final : public QObject {
  Q_OBJECT

 public:
  explicit CCardDrop(CTransmitDlg& dialog);
  ~CCardDrop() override;

  // What a drag of the card files `files` (entries of the open card folder) carries.
  [[nodiscard]] QMimeData* CardFilesData(const std::vector<NameTreeNode*>& files) const;
  // The card list's entries, in its order, that a drag of card files names; none when the drag
  // is not this dialog's or its files are no longer listed.
  std::vector<NameTreeNode*> CardFilesOf(const QMimeData* data) const;
  // Starts a drag with `data` (which it takes over); by default QDrag::exec. Replaceable in
  // tests, which have no pointer to drag with.
  void SetDragStarter(std::function<void(QMimeData* data)> start) { startDrag_ = std::move(start); }

 signals:
  // A drop onto either pane has been handled (transferred, or refused with a message).
  void DropHandled();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Ready() const;
  bool ComputerPaneEvent(QDropEvent* event);
  bool CardListMouse(QEvent* event);
  QString Mark() const;

  CTransmitDlg& dialog_;
  CFileDropTarget* cardTarget_ = nullptr;
  std::vector<QPointer<QAbstractItemView>> computerLists_;
  QPointer<QWidget> cardViewport_;
  std::function<void(QMimeData*)> startDrag_;
  // A press on a card file may begin a drag. A press on a file already selected keeps the
  // selection (which the drag carries) until the release shows it was a click after all; the
  // list then gets the press it was held back.
  enum class Gesture { kNone, kPressed, kHeldOnSelection };
  Gesture gesture_ = Gesture::kNone;
  QPoint pressAt_;
  std::unique_ptr<QMouseEvent> heldPress_;
  bool replaying_ = false;
};

}  // namespace vantrel::gui

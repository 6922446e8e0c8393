/*
 * Wires drag and drop between the transmit dialog's card list and its computer pane. Computer
 * files dropped on the card list become paths that go to TransmitFiles. Card files dragged out of
 * the card list carry their card paths behind a mark naming this process and object. A drop on the
 * computer pane's list or tree view unpacks those paths, keeps only files the card list still
 * shows, and hands them to ReceiveFiles once the drop event has returned. One event filter on the
 * viewports sends card-list mouse events to gesture tracking and computer-list drag events to the
 * drop check. Ready is checked at each step.
 */
#include "transfer/gui/CardDrop.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

#include <set>
#include <string>

#include "transfer/DropPlan.h"
#include "transfer/gui/CardPane.h"
#include "transfer/gui/TransmitDialog.h"
#include "widgets/FileDropTarget.h"

namespace vantrel::gui {

namespace {

std::vector<DroppedItem> ItemsOf(const std::vector<DroppedUrl>& urls) {
  std::vector<DroppedItem> items;
  items.reserve(urls.size());
  for (const DroppedUrl& url : urls) items.push_back({url.local, url.path});
  return items;
}

}  // namespace

CCardDrop::~CCardDrop() = default;

CCardDrop::CCardDrop(CTransmitDlg& dialog) : QObject(&dialog), dialog_(dialog) {
  CCardPane& pane = *dialog.CardPane();
  cardTarget_ = new CFileDropTarget(
      *pane.List(), [this] { return Ready(); },
      [this](const std::vector<DroppedUrl>& urls) {
        if (!Ready()) return;
        const std::vector<std::string> paths =
            TakeDroppedFiles(ItemsOf(urls), dialog_.Context().computer, dialog_.Context().ui.messages);
        if (!paths.empty()) dialog_.TransmitFiles(paths);
      });
  connect(cardTarget_, &CFileDropTarget::DropHandled, this, &CCardDrop::DropHandled);

  // The card list is where card files are dragged from.
  cardViewport_ = pane.List()->viewport();
  // Mouse events reach the viewport, not the tree widget itself, so the filter goes there.
  cardViewport_->installEventFilter(this);

  // The computer pane's file list, in whichever view it shows, takes them. Its own drags of
  // computer files leave it as before.
  for (const char* view : {"listView", "treeView"}) {
    // The views are found by object name; a view that is not there is skipped. Each one is kept
    // through a QPointer, so one destroyed later is passed over in eventFilter.
    auto* list = dialog.ComputerPane()->findChild<QAbstractItemView*>(QString::fromLatin1(view));
    if (list == nullptr) continue;
    // Without this, drag events never reach the viewport or this filter.
    list->viewport()->setAcceptDrops(true);
    list->viewport()->installEventFilter(this);
    computerLists_.emplace_back(list);
  }

  // QDrag::exec blocks until the drag ends, and only a copy is offered.
  startDrag_ = [this](QMimeData* data) {
    auto* drag = new QDrag(dialog_.CardPane()->List());
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
  };
}

bool CCardDrop::Ready() const {
  return dialog_.isVisible() && !dialog_.Busy() && !dialog_.CardPane()->NameEditActive();
}

QString CCardDrop::Mark() const {
  // Process id and object address together, so card-file data from another process or another
  // CCardDrop does not match in CardFilesOf.
  return QStringLiteral("%1/%2").arg(QCoreApplication::applicationPid()).arg(reinterpret_cast<quintptr>(this));
}

QMimeData* CCardDrop::CardFilesData(const std::vector<NameTreeNode*>& files) const {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  // Layout: the mark first, then one byte array per card path; CardFilesOf reads in the same
  // order.
  out << Mark().toUtf8();
  const CCardFolderTree& model = dialog_.CardModel();
  for (NameTreeNode* file : files) {
    const std::string path = model.GetNodePath(file);
    out << QByteArray(path.data(), static_cast<qsizetype>(path.size()));
  }
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kCardFilesMimeType), bytes);
  return data;
}

std::vector<NameTreeNode*> CCardDrop::CardFilesOf(const QMimeData* data) const {
  if (data == nullptr || !data->hasFormat(QString::fromLatin1(kCardFilesMimeType))) return {};
  QDataStream in(data->data(QString::fromLatin1(kCardFilesMimeType)));
  QByteArray mark;
  in >> mark;
  // A stream error or a foreign mark yields no files, which callers treat as "not card files".
  if (in.status() != QDataStream::Ok || mark != Mark().toUtf8()) return {};
  // The set drops duplicate paths; the order comes from the list below.
  std::set<std::string> paths;
  while (!in.atEnd()) {
    QByteArray path;
    in >> path;
    if (in.status() != QDataStream::Ok) return {};
    paths.insert(path.toStdString());
  }
  // Only the entries the card list shows now, in its order.
  std::vector<NameTreeNode*> files;
  const CCardFolderTree& model = dialog_.CardModel();
  QTreeWidget* list = dialog_.CardPane()->List();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    NameTreeNode* node = CCardPane::NodeOf(list->topLevelItem(i));
    // Only top-level items are read, and folders are skipped.
    if (node == nullptr || model.GetNodeKind(node) != kCardFile) continue;
    if (paths.contains(model.GetNodePath(node))) files.push_back(node);
  }
  return files;
}

bool CCardDrop::eventFilter(QObject* watched, QEvent* event) {
  // Compared through a guarded pointer: while the dialog is taken apart, the computer pane's
  // lists still see events after the card pane is gone.
  if (cardViewport_ != nullptr && watched == cardViewport_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease:
        // Only a gesture that CardListMouse takes over is kept from the list; otherwise the list
        // handles the event as usual.
        if (CardListMouse(event)) return true;
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }
  for (const QPointer<QAbstractItemView>& list : computerLists_) {
    if (list == nullptr || watched != list->viewport()) continue;
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        // ComputerPaneEvent always returns true, so the view's own drop handling never sees these
        // events.
        return ComputerPaneEvent(static_cast<QDropEvent*>(event));
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

bool CCardDrop::ComputerPaneEvent(QDropEvent* event) {
  const bool cardFiles = event->mimeData() != nullptr &&
                         event->mimeData()->hasFormat(QString::fromLatin1(kCardFilesMimeType));
  // Anything else is refused here: the panel's lists only ever gave their files away, and
  // their model would copy or move files dropped onto them.
  if (!cardFiles || !Ready() || (event->possibleActions() & Qt::CopyAction) == 0 || CardFilesOf(event->mimeData()).empty()) {
    event->ignore();
    return true;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (event->type() == QEvent::Drop) {
    // The bytes are copied into the lambda because the event's mime data does not outlive the
    // drop. Ready and the file list are checked again when the lambda runs, since the dialog may
    // have changed by then. DropHandled is emitted even when nothing is received.
    QTimer::singleShot(0, this, [this, data = event->mimeData()->data(QString::fromLatin1(kCardFilesMimeType))] {
      QMimeData carried;
      carried.setData(QString::fromLatin1(kCardFilesMimeType), data);
      const std::vector<NameTreeNode*> files = Ready() ? CardFilesOf(&carried) : std::vector<NameTreeNode*>{};
      if (!files.empty()) dialog_.ReceiveFiles(files);
      emit DropHandled();
    });
  }
  return true;
}

bool CCardDrop::CardListMouse(QEvent* event) {
  // Lets the press replayed on release pass straight through to the list.
  if (replaying_) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  QTreeWidget* list = dialog_.CardPane()->List();
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      gesture_ = Gesture::kNone;
      heldPress_.reset();
      // A non-left button, or a dialog that is not ready, leaves the gesture at kNone, and the
      // list handles the press normally.
      if (mouse->button() != Qt::LeftButton || !Ready()) return false;
      QTreeWidgetItem* item = list->itemAt(mouse->position().toPoint());
      NameTreeNode* node = CCardPane::NodeOf(item);
      if (node == nullptr || dialog_.CardModel().GetNodeKind(node) != kCardFile) return false;
      pressAt_ = mouse->position().toPoint();
      // A plain press on an already selected file is withheld, so the list does not shrink the
      // selection to that one item before a drag. A clone is kept for replay on release.
      if (item->isSelected() && mouse->modifiers() == Qt::NoModifier) {
        gesture_ = Gesture::kHeldOnSelection;
        heldPress_.reset(static_cast<QMouseEvent*>(mouse->clone()));
        return true;
      }
      // Anything else selects as the list always does, and the drag carries what it selected.
      gesture_ = Gesture::kPressed;
      return false;
    }
    case QEvent::MouseMove: {
      if (gesture_ == Gesture::kNone) return false;
      // The button was let go without a release reaching here, so the gesture is dropped.
      if ((mouse->buttons() & Qt::LeftButton) == 0) {
        gesture_ = Gesture::kNone;
        return false;
      }
      // From a file the pointer drags; it does not sweep a selection.
      if ((mouse->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return true;
      gesture_ = Gesture::kNone;
      heldPress_.reset();
      const std::vector<NameTreeNode*> files = dialog_.CardPane()->SelectedFiles();
      // For kPressed the list has already handled the press, so the selection includes the file
      // that was pressed.
      if (!files.empty() && Ready()) startDrag_(CardFilesData(files));
      return true;
    }
    case QEvent::MouseButtonRelease: {
      // Only a press that was withheld is replayed.
      const bool held = gesture_ == Gesture::kHeldOnSelection && heldPress_ != nullptr;
      gesture_ = Gesture::kNone;
      if (held) {
        // A click on a selected file after all: the list gets its press, then this release.
        replaying_ = true;
        // sendEvent is synchronous, so replaying_ covers exactly this press. The release then
        // returns false, and the list sees an ordinary click.
        QApplication::sendEvent(list->viewport(), heldPress_.get());
        replaying_ = false;
        heldPress_.reset();
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace vantrel::gui

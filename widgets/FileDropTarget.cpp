/*
 * Turns a drag's URLs into local paths or display text, and filters drag events on a list's
 * viewport so that only copy drags from elsewhere are accepted while the owner is ready. A drop's
 * URLs are captured when it lands and handed to the owner from a zero-delay timer, after which
 * DropHandled is emitted.
 */
#include "widgets/FileDropTarget.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace vantrel::gui {

std::vector<DroppedUrl> DroppedUrlsOf(const QMimeData& data) {
  std::vector<DroppedUrl> urls;
  for (const QUrl& url : data.urls()) {
    // A file URL naming any other host is treated as remote and passed on as text.
    const bool local = url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost"));
    if (local) {
      // With "localhost" the file is named by the URL's path, not as a share's.
      const QString path = url.host().isEmpty() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
      urls.push_back({true, path.toStdString()});
    } else {
      urls.push_back({false, url.toDisplayString().toStdString()});
    }
  }
  return urls;
}

CFileDropTarget::CFileDropTarget(QAbstractItemView& view, Ready ready, Take take)
    : QObject(&view), view_(view), ready_(std::move(ready)), take_(std::move(take)) {
  view.setAcceptDrops(true);
  // Drag events arrive at the viewport, so it must accept drops as well as the view.
  view.viewport()->setAcceptDrops(true);
  // Parented to the view, so the filter is deleted with it.
  view.viewport()->installEventFilter(this);
}

bool CFileDropTarget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != view_.viewport()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      // Only a copy: a drag that would move the files would have their source delete them.
      const bool offered = drop->mimeData() != nullptr && drop->mimeData()->hasUrls() &&
                           (drop->possibleActions() & Qt::CopyAction) != 0 && drop->source() != &view_ &&
                           drop->source() != view_.viewport() && ready_();
      if (!offered) {
        drop->ignore();
        // Consuming the ignored event keeps the view's own drag handling from accepting it
        // instead.
        return true;
      }
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      if (event->type() == QEvent::Drop) {
        // The URLs are copied now, because the mime data belongs to the drop event, which is over
        // by the time the timer fires.
        QTimer::singleShot(0, this, [this, urls = DroppedUrlsOf(*drop->mimeData())] {
          take_(urls);
          emit DropHandled();
        });
      }
      return true;
    }
    case QEvent::DragLeave:
      // Leave is consumed too, so the view never sees the end of a drag whose start it never saw.
      return true;
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace vantrel::gui

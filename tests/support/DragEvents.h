#pragma once
// The events a drag delivers to a window, sent by hand: the offscreen platform has no pointer to
// drag with, and a test wants to see each answer the target gives (the drag cursor) as well as
// the drop.

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <memory>

namespace vantrel::testing {

// The drag's events as the window system delivers them over `target`: enter, a move, and
// (when `drop`) the drop. Returns whether the last of them was accepted, as the drag cursor
// shows it, and the action the target chose.
struct DragAnswer {
  bool accepted = false;
  Qt::DropAction action = Qt::IgnoreAction;
};
inline DragAnswer Drag(QWidget* target, const QMimeData& data, bool drop,
                Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return {false, Qt::IgnoreAction};
  QDragMoveEvent move(at + QPoint(1, 1), actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  if (!move.isAccepted() || !drop) return {move.isAccepted(), move.dropAction()};
  QDropEvent dropped(QPointF(at + QPoint(1, 1)), actions, &data, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &dropped);
  return {dropped.isAccepted(), dropped.dropAction()};
}

inline std::unique_ptr<QMimeData> UrlData(const QList<QUrl>& urls) {
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  return data;
}

inline QUrl FileUrl(const std::filesystem::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

}  // namespace vantrel::testing

#pragma once
// Makes a list a target for files dragged from the desktop's file manager (a list of URLs): the
// drag cursor offers a copy while the list can take a drop, and a drop hands its URLs to the
// owner once the toolkit's drop handling is over, so that the owner's questions and transfers
// never run inside the drag (the dragging program waits for the drop's end). What the URLs may
// be is the owner's to judge, and to explain: a drag of anything but URLs is not offered at all.
//
// Threads: the window thread.

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QAbstractItemView;
class QEvent;
class QMimeData;

namespace vantrel::gui {

// One URL of a drop.
struct DroppedUrl {
  // A file of this computer: a file URL without a host, or with "localhost".
  bool local = false;
  // Local: the file's full path; otherwise the URL as text.
  std::string path;
};

// The URLs of a drag's data, in order.
std::vector<DroppedUrl> DroppedUrlsOf(const QMimeData& data);

class CFileDropTarget final : public QObject {
  Q_OBJECT

 public:
  using Ready = std::function<bool()>;
  using Take = std::function<void(const std::vector<DroppedUrl>&)>;

  // Installs itself on `view`'s viewport (and is deleted with the view). `ready` says whether
  // a drop can be taken now; `take` gets each drop's URLs.
  CFileDropTarget(QAbstractItemView& view, Ready ready, Take take);

 signals:
  // A drop has been handed over and its handling has ended.
  void DropHandled();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAbstractItemView& view_;
  Ready ready_;
  Take take_;
};

}  // namespace vantrel::gui

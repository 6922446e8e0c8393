#include "shell/gui/Artwork.h"

#include <QImage>
#include <QString>

namespace vantrel::gui {

namespace {
QString ArtworkPath(ArtKind kind, int id) {
  return QStringLiteral(":/%1/%2.png")
      .arg(kind == ArtKind::kBitmap ? QStringLiteral("bitmaps") : QStringLiteral("icons"))
      .arg(id);
}
}  // namespace

QPixmap LoadArtwork(ArtKind kind, int id) {
  // QPixmap keeps what it loaded from a resource in its cache, so windows that repaint often
  // do not decode again.
  QPixmap picture;
  picture.load(ArtworkPath(kind, id));
  return picture;
}

QImage LoadArtworkImage(ArtKind kind, int id) { return QImage(ArtworkPath(kind, id)); }

}  // namespace vantrel::gui

#include "widgets/Pictures.h"

#include <QImage>

namespace vantrel::gui {

QPixmap LoadBitmap(int id) { return QPixmap(QStringLiteral(":/bitmaps/%1.png").arg(id)); }

QIcon LoadIcon(int id) { return QIcon(QStringLiteral(":/icons/%1.png").arg(id)); }

QImage LoadBitmapImage(int id) { return QImage(QStringLiteral(":/bitmaps/%1.png").arg(id)); }

}  // namespace vantrel::gui

#pragma once
// The shared dialog font and the conversion of the windows' dialog units into pixels. Every
// window made from a template places its controls through DialogUnits, so that sizes follow the
// font and no pixel numbers are scattered through the windows.
//
// Threads: the window thread only.

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <string_view>

namespace vantrel::gui {

// The font every dialog of the program gives its controls: the face of string 1038/2038 at 9
// points. A face the system lacks is replaced by Qt's closest match. Made on first use.
const QFont& DialogFont();

// The text of string `baseId` (1000 to 1054) in the current language.
QString LoadQString(int baseId);
QString ToQString(std::string_view text);

class DialogUnits {
 public:
  // The base units of `font`: the average width of the Latin letters and the height of a line.
  explicit DialogUnits(const QFont& font);

  int BaseX() const { return baseX_; }
  int BaseY() const { return baseY_; }

  int X(int units) const { return units * baseX_ / 4; }
  int Y(int units) const { return units * baseY_ / 8; }
  QRect Rect(int x, int y, int width, int height) const {
    return QRect(X(x), Y(y), X(width), Y(height));
  }
  QSize Size(int width, int height) const { return QSize(X(width), Y(height)); }

 private:
  int baseX_;
  int baseY_;
};

}  // namespace vantrel::gui

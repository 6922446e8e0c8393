#pragma once
// The one dialog font of the run, in the language's face at 9 points, and the conversion of
// dialog units (the unit of every window template) into pixels of that font. Every window that
// places controls from a template converts here, once.

#include <QFont>
#include <QRect>
#include <QSize>

namespace vantrel::gui {

// Made once at start-up from string kStringDialogFace in the user's language; where the face is
// missing the system's nearest font stands in. Before MakeDialogFont the application's font.
void MakeDialogFont();
QFont DialogFont();

// Dialog units of a font: a horizontal unit is a quarter of the average width of the Latin
// letters, a vertical unit an eighth of the line height.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font = DialogFont());

  int X(int units) const { return units * baseX_ / 4; }
  int Y(int units) const { return units * baseY_ / 8; }
  QSize Size(int width, int height) const { return {X(width), Y(height)}; }
  QRect Rect(int x, int y, int width, int height) const { return {X(x), Y(y), X(width), Y(height)}; }

 private:
  int baseX_ = 0;
  int baseY_ = 0;
};

}  // namespace vantrel::gui

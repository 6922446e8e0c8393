#include "app/gui/SkinButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "widgets/BitmapDrawing.h"

namespace vantrel::gui {

CSkinButton::CSkinButton(const SkinButtonLayout& layout, QWidget* parent)
    : QWidget(parent), command_(layout.command) {
  setObjectName(QString::number(layout.command));
  setGeometry(layout.left, layout.top, layout.right - layout.left, layout.bottom - layout.top);
  // Hover needs moves without a button held.
  setMouseTracking(true);
  // Not opaque: the pictures are a pixel narrower than some buttons' rectangles, and the skin
  // beneath shows in that column.
  setFocusPolicy(Qt::NoFocus);
}

void CSkinButton::SetPictures(int normal, int pressed, int hover) {
  normal_ = normal;
  pressed_ = pressed;
  hover_ = hover;
  update();
}

void CSkinButton::SetPressedLook() {
  state_.SetPressedLook();
  repaint();
}

void CSkinButton::SetNormalLook() {
  state_.SetNormalLook();
  update();
}

int CSkinButton::Picture() const {
  switch (state_.CurrentLook()) {
    case SkinButtonState::Look::kHover:
      return hover_;
    case SkinButtonState::Look::kPressed:
      return pressed_;
    case SkinButtonState::Look::kNormal:
      break;
  }
  return normal_;
}

void CSkinButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawBitmap(painter, Picture(), QPoint(0, 0));
}

void CSkinButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  state_.LeftDown();
  update();
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event) {
  // While the left button is held Qt keeps delivering moves outside the button.
  state_.PointerMoved(rect().contains(event->position().toPoint()));
  update();
}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (state_.LeftUp()) {
    QMetaObject::invokeMethod(this, [this] { emit Clicked(command_); }, Qt::QueuedConnection);
  }
  update();
}

void CSkinButton::mouseDoubleClickEvent(QMouseEvent*) {}

void CSkinButton::enterEvent(QEnterEvent*) {
  state_.PointerMoved(true);
  update();
}

void CSkinButton::leaveEvent(QEvent*) {
  if (state_.Held()) return;  // the moves outside tell while the button is held
  state_.PointerMoved(false);
  update();
}

}  // namespace vantrel::gui

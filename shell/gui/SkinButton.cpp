/*
 * A widget that paints one of three pixmaps for its command, picked by a SkinButtonState fed from
 * its mouse events, and reports a completed left click as Clicked(command). SetPictures supplies
 * the pixmaps; SetPressedLook and SetNormalLook set the look from outside.
 */
#include "shell/gui/SkinButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace vantrel::gui {

CSkinButton::CSkinButton(const SkinButtonLayout& layout, QWidget* parent)
    : QWidget(parent), command_(layout.command) {
  setObjectName(QString::number(layout.command));
  setGeometry(layout.left, layout.top, layout.right - layout.left, layout.bottom - layout.top);
  // Hover needs moves without a button held.
  setMouseTracking(true);
  // Every paint draws the whole picture, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
}

void CSkinButton::SetPictures(QPixmap normal, QPixmap pressed, QPixmap hover) {
  normal_ = std::move(normal);
  pressed_ = std::move(pressed);
  hover_ = std::move(hover);
  update();
}

void CSkinButton::SetPressedLook() {
  state_.SetPressedLook();
  // Paints at once rather than queueing, so the pressed look shows before the caller goes on.
  repaint();
}

void CSkinButton::SetNormalLook() {
  state_.SetNormalLook();
  update();
}

const QPixmap& CSkinButton::Picture() const {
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
  painter.drawPixmap(0, 0, Picture());
}

void CSkinButton::mousePressEvent(QMouseEvent* event) {
  // Other buttons neither press nor release the skin button.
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
  // Emitted through the event queue, so the slot runs after this mouse handler has returned.
  if (state_.LeftUp()) {
    QMetaObject::invokeMethod(this, [this] { emit Clicked(command_); }, Qt::QueuedConnection);
  }
  update();
}

// Empty, so the second press of a double click is not passed to mousePressEvent as the default
// handler would.
void CSkinButton::mouseDoubleClickEvent(QMouseEvent*) {}

void CSkinButton::enterEvent(QEnterEvent*) {
  state_.PointerMoved(true);
  update();
}

void CSkinButton::leaveEvent(QEvent*) {
  // Leaving while held changes nothing here; mouseMoveEvent reports whether the pointer is inside.
  if (state_.Held()) return;  // the moves outside tell while the button is held
  state_.PointerMoved(false);
  update();
}

}  // namespace vantrel::gui

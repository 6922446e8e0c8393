#include "app/gui/SkinButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/BitmapDrawing.h"
#include "widgets/Texts.h"

namespace vantrel::gui {

namespace {

// A picture button is a plain widget, which assistive tools would take for a filler they can
// neither name nor press.
class SkinButtonAccessible final : public QAccessibleWidget {
 public:
  explicit SkinButtonAccessible(CSkinButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return LoadQString(Button()->NameId());
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& actionName) override {
    if (actionName == pressAction()) Button()->Press();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  CSkinButton* Button() const { return static_cast<CSkinButton*>(widget()); }
};

QAccessibleInterface* SkinButtonAccessibleFactory(const QString&, QObject* object) {
  if (auto* button = qobject_cast<CSkinButton*>(object)) return new SkinButtonAccessible(button);
  return nullptr;
}

}  // namespace

CSkinButton::CSkinButton(const SkinButtonLayout& layout, QWidget* parent)
    : QWidget(parent), command_(layout.command), nameId_(layout.toolTip) {
  static const bool accessible = [] {
    QAccessible::installFactory(SkinButtonAccessibleFactory);
    return true;
  }();
  (void)accessible;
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
  if (state_.LeftUp()) Press();
  update();
}

void CSkinButton::Press() {
  QMetaObject::invokeMethod(this, [this] { emit Clicked(command_); }, Qt::QueuedConnection);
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

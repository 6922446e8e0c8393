#include "widgets/NameEdit.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include "widgets/DialogFont.h"

namespace vantrel::gui {

namespace {
bool IsEndKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}
}  // namespace

QEvent::Type NameEditDoneEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

NameEditDoneEvent::NameEditDoneEvent(CNameEdit* edit, QString text, bool cancelled)
    : QEvent(EventType()), edit_(edit), text_(std::move(text)), cancelled_(cancelled) {}

CNameEdit::CNameEdit(QWidget* parent) : QLineEdit(parent) {}

void CNameEdit::SetInitialText(const QString& text) {
  initialText_ = text;
  // Read out as the name on the screen beneath it, the one being changed.
  setAccessibleName(text);
}

void CNameEdit::Start(QObject* owner, const std::optional<QString>& text) {
  owner_ = owner;
  setFont(DialogFont());
  setText(text ? *text : initialText_);
  selectAll();
  setFocus(Qt::OtherFocusReason);
  done_ = false;
}

void CNameEdit::Finish(bool cancelled) {
  // Only the first of Enter, Esc and the loss of focus ends the edit: a second end would have
  // the owner act on a name twice, or on an edit it has already destroyed.
  if (done_) return;
  done_ = true;
  if (owner_ != nullptr) {
    QCoreApplication::postEvent(owner_, new NameEditDoneEvent(this, text(), cancelled));
  }
}

bool CNameEdit::event(QEvent* event) {
  // Enter and Esc belong to the edit even inside a dialog, before any shortcut or default
  // button sees them.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsEndKey(key->key())) {
      event->accept();
      return true;
    }
  }
  return QLineEdit::event(event);
}

void CNameEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      Finish(false);
      return;
    case Qt::Key_Escape:
      event->accept();
      if (!done_) setText(initialText_);
      Finish(true);
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

void CNameEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // The edit's own context menu takes the focus for a moment; the edit goes on.
  if (event->reason() == Qt::PopupFocusReason) return;
  Finish(false);
}

}  // namespace vantrel::gui

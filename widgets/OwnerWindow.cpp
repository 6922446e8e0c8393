/*
 * Finds owner and parent windows for the program's dialogs and boxes. It also stacks a top-level
 * window over its owner or over the current modal window, and disables an owner while a dialog is
 * open.
 */
#include "widgets/OwnerWindow.h"

#include <QApplication>
#include <QMainWindow>
#include <QWindow>

namespace vantrel::gui {

QWidget* FindOwnerWindow(QWidget* given) {
  if (given != nullptr) return given->window();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(window) != nullptr && window->isVisible()) return window;
  }
  return QApplication::activeWindow();
}

QWidget* UsableParent(QWidget* preferred) {
  if (preferred == nullptr) preferred = QApplication::activeWindow();
  if (preferred == nullptr) return nullptr;
  QWidget* window = preferred->window();
  return window->isEnabled() ? window : nullptr;
}

bool CanShowWindows() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

void StackOver(QWidget& window, QWidget* owner) {
  QWidget* modal = QApplication::activeModalWidget();
  // A window that is itself the active modal one stacks over its owner instead.
  QWidget* below = modal != nullptr && modal != &window ? modal : owner;
  // winId creates the native window, so windowHandle is set before the transient parent is
  // assigned.
  window.winId();
  if (below != nullptr && below->window()->windowHandle() != nullptr && window.windowHandle() != nullptr) {
    window.windowHandle()->setTransientParent(below->window()->windowHandle());
  }
}

void OwnerDisabler::Disable(QWidget* owner) {
  // Release comes first, so a second Disable re-enables the owner that the first one disabled.
  Release();
  owner_ = owner;
  // An owner that is already disabled is left as found, and Release does not enable it.
  if (owner_ != nullptr && owner_->isEnabled()) {
    owner_->setEnabled(false);
    disabled_ = true;
  }
}

void OwnerDisabler::Release() {
  // owner_ is a QPointer, so a destroyed owner reads as null and nothing is enabled.
  if (disabled_ && owner_ != nullptr) owner_->setEnabled(true);
  disabled_ = false;
  owner_ = nullptr;
}

}  // namespace vantrel::gui

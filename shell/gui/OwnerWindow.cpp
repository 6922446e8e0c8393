/*
 * Finds the window a box or dialog should belong to, and disables and re-enables an owner window
 * around a modal step.
 */
#include "shell/gui/OwnerWindow.h"

#include <QApplication>
#include <QMainWindow>

namespace vantrel::gui {

QWidget* FindOwnerWindow(QWidget* given) {
  // Any widget stands for its top-level window.
  if (given != nullptr) return given->window();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // Failing that, the first visible main window; failing both, the active window, which may be
    // null.
    if (qobject_cast<QMainWindow*>(window) != nullptr && window->isVisible()) return window;
  }
  return QApplication::activeWindow();
}

QWidget* UsableParent(QWidget* preferred) {
  if (preferred == nullptr) preferred = QApplication::activeWindow();
  if (preferred == nullptr) return nullptr;
  QWidget* window = preferred->window();
  // A disabled window gives no parent.
  return window->isEnabled() ? window : nullptr;
}

void OwnerDisabler::Disable(QWidget* owner) {
  // Re-enables a window disabled earlier before taking the new one.
  Release();
  owner_ = owner;
  // An owner that is already disabled is left alone, so Release never enables a window this did
  // not disable.
  if (owner_ != nullptr && owner_->isEnabled()) {
    owner_->setEnabled(false);
    disabled_ = true;
  }
}

void OwnerDisabler::Release() {
  if (disabled_ && owner_ != nullptr) owner_->setEnabled(true);
  disabled_ = false;
  owner_ = nullptr;
}

}  // namespace vantrel::gui

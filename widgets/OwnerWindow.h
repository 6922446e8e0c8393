#pragma once
// The window a modeless dialog of the program belongs to, and the disabling of that window
// while the dialog exists, so that the user cannot start another command meanwhile.
//
// The dialogs are top-level windows of their own rather than children of the owner: Qt
// disables a widget's child windows with it, and the dialog must stay usable.

#include <QPointer>
#include <QWidget>

namespace vantrel::gui {

// `given`'s window, or without one the program's main window (the first visible main window,
// else the active window); null when there is none.
QWidget* FindOwnerWindow(QWidget* given);

// A parent for a modal box over `preferred`: its window while that is enabled, else null (the
// box then stands alone, application-modal), since a box parented to a disabled window could
// not be answered.
QWidget* UsableParent(QWidget* preferred);

// Whether this process can show windows at all (it runs a QApplication).
bool CanShowWindows();

// Stacks the top-level `window` over `owner`, or over the modal window on top when one is
// shown, so that the modal window does not keep the user from `window`.
void StackOver(QWidget& window, QWidget* owner);

// Disables the owner when it is enabled and enables it again on Release, only if it did the
// disabling.
class OwnerDisabler {
 public:
  void Disable(QWidget* owner);
  void Release();
  QWidget* Owner() const { return owner_; }

 private:
  QPointer<QWidget> owner_;
  bool disabled_ = false;
};

}  // namespace vantrel::gui

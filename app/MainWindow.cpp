#include "app/MainWindow.h"

namespace vantrel {

std::optional<SkinButtonLayout> SkinButtonOf(int command) {
  for (const SkinButtonLayout& button : kSkinButtons) {
    if (button.command == command) return button;
  }
  return std::nullopt;
}

void SkinButtonState::PointerMoved(bool inside) {
  state_ = inside ? (state_ | 1) : (state_ & ~1);
}

void SkinButtonState::LeftDown() { state_ |= 2; }

bool SkinButtonState::LeftUp() {
  // A release that did not begin with a press on the button (the second half of a double click,
  // a drag from elsewhere) starts nothing.
  if (state_ == 3) return true;
  state_ &= ~2;
  return false;
}

SkinButtonState::Look SkinButtonState::CurrentLook() const {
  switch (state_) {
    case 1:
      return Look::kHover;
    case 3:
      return Look::kPressed;
    default:
      return Look::kNormal;  // 0, and 2: held with the pointer outside
  }
}

}  // namespace vantrel

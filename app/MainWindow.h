#pragma once
// The main window without Qt: where its picture buttons sit, which pictures they show, and how a
// picture button follows the pointer. The widgets in shell/gui only draw what this decides.

#include <array>
#include <optional>

#include "app/Menus.h"
#include "shell/PictureNumbers.h"
#include "shell/StringNumbers.h"

namespace vantrel {

inline constexpr int kSkinWidth = 292;
inline constexpr int kSkinHeight = 254;
inline constexpr int kSplashWidth = 336;
inline constexpr int kSplashHeight = 339;

struct SkinButtonLayout {
  int command;
  // In the main window's client area; right and bottom are outside the button.
  int left, top, right, bottom;
  int normalPicture, pressedPicture, hoverPicture;
  int toolTip;  // base string id; add LanguageOffset()
};

inline constexpr std::array<SkinButtonLayout, 4> kSkinButtons{{
    {kCommandReceive, 104, 32, 197, 59, kBitmapReceiveButton, kBitmapReceiveButtonPressed,
     kBitmapReceiveButtonHover, kStringReceive},
    {kCommandTransmit, 101, 61, 194, 88, kBitmapTransmitButton, kBitmapTransmitButtonPressed,
     kBitmapTransmitButtonHover, kStringTransmit},
    {kCommandControl, 101, 93, 194, 116, kBitmapControlButton, kBitmapControlButtonPressed,
     kBitmapControlButtonHover, kStringControl},
    {kCommandSmfConvert, 102, 164, 195, 191, kBitmapSmfConvertButton, kBitmapSmfConvertButtonPressed,
     kBitmapSmfConvertButtonHover, kStringSmfConvert},
}};

// The picture button of `command`, or none for a command without one.
std::optional<SkinButtonLayout> SkinButtonOf(int command);

// How a picture button follows the pointer. Bit 0 of the state: the pointer is over the button;
// bit 1: the left button went down on it and is still held.
class SkinButtonState {
 public:
  enum class Look { kNormal, kHover, kPressed };

  // The pointer moved to a point inside or outside the button.
  void PointerMoved(bool inside);
  void LeftDown();
  // True when the release starts the button's command: the press began on the button and the
  // pointer is over it again. The state then stays pressed; the command sets the looks.
  [[nodiscard]] bool LeftUp();

  // The looks a running command gives its button.
  void SetPressedLook() { state_ = 3; }
  void SetNormalLook() { state_ = 0; }

  int State() const { return state_; }
  bool Held() const { return (state_ & 2) != 0; }
  Look CurrentLook() const;

 private:
  int state_ = 0;
};

}  // namespace vantrel

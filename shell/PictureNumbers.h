#pragma once

// Numbers of the program's pictures (resources/Vantrel.qrc), one name per picture: bitmaps are
// ":/bitmaps/<number>.png", icons ":/icons/<number>.png". The artwork generator saves them under
// these numbers and the windows load them by these names instead of spelling a number.

namespace vantrel {

// The start-up window's picture; its colour table is the palette every 8-bit picture shares.
inline constexpr int kBitmapSplash = 130;  // 336 x 339
inline constexpr int kBitmapSkin = 131;    // 292 x 254: the whole client area of the main window

// The main window's picture buttons: normal, pressed and under the pointer.
inline constexpr int kBitmapReceiveButton = 136;
inline constexpr int kBitmapReceiveButtonPressed = 137;
inline constexpr int kBitmapReceiveButtonHover = 184;
inline constexpr int kBitmapTransmitButton = 138;
inline constexpr int kBitmapTransmitButtonPressed = 132;
inline constexpr int kBitmapTransmitButtonHover = 185;
inline constexpr int kBitmapControlButton = 134;
inline constexpr int kBitmapControlButtonPressed = 135;
inline constexpr int kBitmapControlButtonHover = 183;
inline constexpr int kBitmapSmfConvertButton = 139;
inline constexpr int kBitmapSmfConvertButtonPressed = 133;
inline constexpr int kBitmapSmfConvertButtonHover = 182;

// The transfer dialogs' direction pictures, normal and highlighted, each with its mask.
inline constexpr int kBitmapReceiveDirection = 150;
inline constexpr int kBitmapReceiveDirectionMask = 141;
inline constexpr int kBitmapReceiveDirectionHighlighted = 188;
inline constexpr int kBitmapReceiveDirectionHighlightedMask = 190;
inline constexpr int kBitmapTransmitDirection = 151;
inline constexpr int kBitmapTransmitDirectionMask = 143;
inline constexpr int kBitmapTransmitDirectionHighlighted = 189;
inline constexpr int kBitmapTransmitDirectionHighlightedMask = 191;

// Tool bar strips of 16-pixel-wide images.
inline constexpr int kBitmapConvertToolBar = 142;  // Up One Level, New Folder, Refresh, List, Details
inline constexpr int kBitmapCardToolBar = 147;     // New Folder, Delete, Refresh, Up One Level

inline constexpr int kBitmapSelectionPattern = 172;  // the checkerboard a selected icon is drawn with

// The progress window's activity pictures and the bar drawn on their track.
inline constexpr int kBitmapTransmitActivity = 192;
inline constexpr int kBitmapConvertActivity = 193;
inline constexpr int kBitmapReceiveActivity = 194;
inline constexpr int kBitmapActivityBar = 195;

// The About window's icon and its mask.
inline constexpr int kBitmapAboutIcon = 203;
inline constexpr int kBitmapAboutIconMask = 204;

inline constexpr int kIconProgram = 128;
inline constexpr int kIconMidiSocket = 132;  // also the port setup window's, as portlink/PortlinkIcon.png
inline constexpr int kIconControl = 198;  // the control window's icon

// Icons of the file lists, 16 x 16.
inline constexpr int kIconDesktop = 157;
inline constexpr int kIconComputer = 158;
inline constexpr int kIconRemovableDrive = 159;
inline constexpr int kIconLocalDrive = 160;
inline constexpr int kIconCdRomDrive = 161;
inline constexpr int kIconNetworkDrive = 162;
inline constexpr int kIconCard = 163;
inline constexpr int kIconFolder = 164;
inline constexpr int kIconOpenFolder = 165;
inline constexpr int kIconFile = 166;
inline constexpr int kIconApplication = 167;
inline constexpr int kIconOtherDrive = 171;  // a drive of another kind (RAM disk)
inline constexpr int kIconShortcut = 174;    // the shortcut overlay

}  // namespace vantrel

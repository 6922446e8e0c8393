#pragma once

#include <QImage>
#include <QList>
#include <QRgb>

namespace artwork {

// The theme colours every picture is drawn from.
namespace colour {
inline constexpr QRgb kInk = 0xff1f2a3a;     // text, outlines
inline constexpr QRgb kSlate = 0xff5b6675;   // secondary text
inline constexpr QRgb kBody = 0xff2b3445;    // card body, monitor frame
inline constexpr QRgb kLine = 0xffc9d0d8;    // hairlines, panel borders
inline constexpr QRgb kBack = 0xffeaeef3;    // window background
inline constexpr QRgb kFace = 0xfff0f0f0;    // dialog face that masked pictures sit on
inline constexpr QRgb kTeal = 0xff12a4a0;
inline constexpr QRgb kBlue = 0xff2f6fe0;
inline constexpr QRgb kGreen = 0xff2ead5b;
inline constexpr QRgb kOrange = 0xfff39a32;
inline constexpr QRgb kPurple = 0xff7c5cd6;
inline constexpr QRgb kRed = 0xffe2574c;
inline constexpr QRgb kYellow = 0xfff4c04e;
inline constexpr QRgb kGold = 0xffd7a935;
}  // namespace colour

// The one 256-colour table shared by every 8-bit picture: ramps of the theme colours towards
// white and black, greys, the splash gradient, and a small cube for whatever else.
const QList<QRgb>& SharedPalette();

// A small table for the 16-colour tool bar strips; entry 0 is transparent.
const QList<QRgb>& ToolbarPalette();

// An opaque picture reduced to the shared palette, nearest colour, no dithering.
QImage ToIndexed8(const QImage& picture);

// A 16-colour strip: pixels at least half covered take the nearest colour, the rest are clear.
QImage ToToolbar16(const QImage& picture);

// A 1-bit mask from a picture's coverage: black where the picture is, white where the
// background is to show through.
QImage ToMask(const QImage& picture);

// The picture with its edges flattened onto `face` and everything outside the mask black, so
// AND with the mask and then OR with the picture gives the picture over any background.
QImage OnBlack(const QImage& picture, QRgb face);

}  // namespace artwork

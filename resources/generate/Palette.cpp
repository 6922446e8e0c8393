/*
 * Builds two fixed colour tables on first use and reduces pictures to them. ToIndexed8 maps each
 * pixel to the shared 256-entry table. ToToolbar16 maps each pixel to the 16-entry tool bar table,
 * whose entry 0 is transparent. Both pick the entry nearest by a weighted distance. ToMask and
 * OnBlack both cut coverage at alpha 96, so a mask and a flattened picture made from the same
 * source agree pixel for pixel.
 */
#include "resources/generate/Palette.h"

#include <QHash>

#include <climits>

namespace artwork {
namespace {

// Interpolates each channel and rounds half up: t 0 gives a and t 1 gives b. With 0 and 255 at t
// 0.5 it gives 127.5 + 0.5, so 128. Alpha is always 255.
QRgb Mix(QRgb a, QRgb b, double t) {
  auto channel = [t](int x, int y) { return static_cast<int>(x + (y - x) * t + 0.5); };
  return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)));
}

// Adds `steps` entries with both ends included: 6 steps use t = 0, 0.2 … 1. One step adds `from`
// alone, and zero or fewer add nothing.
void AddRamp(QList<QRgb>& table, QRgb from, QRgb to, int steps) {
  for (int i = 0; i < steps; ++i) {
    table.append(Mix(from, to, steps == 1 ? 0.0 : static_cast<double>(i) / (steps - 1)));
  }
}

QList<QRgb> BuildShared() {
  QList<QRgb> table;
  AddRamp(table, qRgb(0, 0, 0), qRgb(255, 255, 255), 24);
  AddRamp(table, colour::kInk, qRgb(255, 255, 255), 16);
  const QRgb hues[] = {colour::kTeal,   colour::kBlue, colour::kGreen, colour::kOrange,
                       colour::kPurple, colour::kRed,  colour::kYellow};
  for (QRgb hue : hues) {
    // A dark ramp from 40 % of the hue up to it, then a light ramp from the hue mixed 12 % towards
    // white, up to white.
    AddRamp(table, Mix(hue, qRgb(0, 0, 0), 0.6), hue, 6);
    AddRamp(table, Mix(hue, qRgb(255, 255, 255), 0.12), qRgb(255, 255, 255), 10);
  }
  AddRamp(table, 0xff17b3a8, colour::kBlue, 24);  // the splash and icon gradient
  AddRamp(table, colour::kBody, colour::kLine, 8);
  AddRamp(table, Mix(colour::kTeal, qRgb(255, 255, 255), 0.8), qRgb(255, 255, 255), 8);
  // The ramps give 24 + 16 + 7 × 16 + 24 + 8 + 8 = 192 entries. This cube, with levels 0, 85, 170
  // and 255, adds 64 to make exactly 256, so with these counts the size checks and the white
  // padding add nothing.
  for (int r = 0; r < 4 && table.size() < 256; ++r) {
    for (int g = 0; g < 4 && table.size() < 256; ++g) {
      for (int b = 0; b < 4 && table.size() < 256; ++b) {
        table.append(qRgb(r * 85, g * 85, b * 85));
      }
    }
  }
  while (table.size() < 256) {
    table.append(qRgb(255, 255, 255));
  }
  return table;
}

QList<QRgb> BuildToolbar() {
  return {qRgba(0, 0, 0, 0), colour::kInk,   colour::kSlate, 0xffa8b1bc, 0xffe3e8ee,
          0xffffffff,        colour::kYellow, 0xffc98f1c,    colour::kGreen, colour::kBlue,
          0xff9cc0f5,        colour::kRed,    colour::kTeal,  colour::kOrange, 0xff000000,
          colour::kGold};
}

// On a tie the lowest index wins. When no entry exists from `first` on, `first` itself is
// returned. An error of 10 costs 300 in red, 400 in green and 200 in blue.
int Nearest(const QList<QRgb>& table, QRgb c, int first) {
  int best = first;
  int bestDistance = INT_MAX;
  for (int i = first; i < table.size(); ++i) {
    int dr = qRed(table[i]) - qRed(c);
    int dg = qGreen(table[i]) - qGreen(c);
    int db = qBlue(table[i]) - qBlue(c);
    // Weighted as the eye weighs the channels, so greys stay grey.
    int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

}  // namespace

const QList<QRgb>& SharedPalette() {
  static const QList<QRgb> table = BuildShared();
  return table;
}

const QList<QRgb>& ToolbarPalette() {
  static const QList<QRgb> table = BuildToolbar();
  return table;
}

QImage ToIndexed8(const QImage& picture) {
  const QImage source = picture.convertToFormat(QImage::Format_RGB32);
  const QList<QRgb>& table = SharedPalette();
  QImage out(source.size(), QImage::Format_Indexed8);
  out.setColorTable(table);
  // Keyed by source colour, so each distinct colour is searched only once.
  QHash<QRgb, int> cache;
  for (int y = 0; y < source.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    uchar* line = out.scanLine(y);
    for (int x = 0; x < source.width(); ++x) {
      auto found = cache.constFind(in[x]);
      if (found == cache.constEnd()) {
        found = cache.insert(in[x], Nearest(table, in[x], 0));
      }
      line[x] = static_cast<uchar>(*found);
    }
  }
  return out;
}

QImage ToToolbar16(const QImage& picture) {
  const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
  const QList<QRgb>& table = ToolbarPalette();
  QImage out(source.size(), QImage::Format_Indexed8);
  out.setColorTable(table);
  for (int y = 0; y < source.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    uchar* line = out.scanLine(y);
    for (int x = 0; x < source.width(); ++x) {
      // The search starts at 1, so an opaque dark pixel never takes entry 0, whose colour is
      // transparent black.
      line[x] = qAlpha(in[x]) < 128 ? 0 : static_cast<uchar>(Nearest(table, in[x], 1));
    }
  }
  return out;
}

QImage ToMask(const QImage& picture) {
  const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
  QImage mask(source.size(), QImage::Format_Mono);
  mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  mask.fill(0);  // also the bits past the last pixel of a line, which the file keeps
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); ++x) {
      // Index 1 is black in the table above, so covered pixels come out black.
      mask.setPixel(x, y, qAlpha(source.pixel(x, y)) >= 96 ? 1 : 0);
    }
  }
  return mask;
}

QImage OnBlack(const QImage& picture, QRgb face) {
  const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
  QImage out(source.size(), QImage::Format_RGB32);
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); ++x) {
      QRgb c = source.pixel(x, y);
      int a = qAlpha(c);
      if (a < 96) {
        out.setPixel(x, y, qRgb(0, 0, 0));
      } else {
        // Coverage blends from face to the pixel's colour: alpha 255 gives the colour itself, and
        // alpha 96 gives about 38 % of it.
        out.setPixel(x, y, Mix(face, qRgb(qRed(c), qGreen(c), qBlue(c)), a / 255.0));
      }
    }
  }
  return out;
}

}  // namespace artwork

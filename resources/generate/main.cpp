// Draws every picture of the program and writes them, with the resource file that lists them,
// under the folder given on the command line (the tree's resources/ folder):
//   bitmaps/<id>.png   8-bit pictures on the shared palette, 1-bit masks, 16-colour tool bars
//   icons/<id>.png     icons with alpha
//   bitmaps/<id>@2x.png, icons/<id>@2x.png   the skin, its buttons, the splash, the banners and
//                      the icons drawn again at twice the resolution, for screens that scale by
//                      two (Qt picks the @2x file beside the plain one by itself)
//   desktop/vantrel-<size>.png   the program's icon for the desktop
//   Vantrel.qrc
// The pictures are committed; run scripts/artwork after changing a drawing here.

#include "resources/generate/Palette.h"
#include "resources/generate/Shapes.h"
#include "shell/PictureNumbers.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <map>

using namespace artwork;
using namespace vantrel;  // the picture numbers

namespace {

// Pixels per unit of the drawings: 1 for the plain pictures, 2 for the @2x ones. A canvas has
// that device pixel ratio, so every drawing keeps its coordinates and only gains detail.
int gScale = 1;

// Returns an image of w × h drawing units with gScale device pixels per unit, transparent unless a
// fill is given. At gScale 2 the 292 × 254 skin becomes 584 × 508 pixels, yet its painting code
// still uses 292 × 254 coordinates.
QImage Canvas(int w, int h, QColor fill = Qt::transparent) {
  QImage image(w * gScale, h * gScale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(gScale);
  image.fill(fill);
  return image;
}

// Saves pictures under the root folder and remembers the relative paths of the listed ones, so
// WriteQrc names exactly the files that were written. WriteQrc must come after the last Save to
// include them all.
class Writer {
 public:
  explicit Writer(QString root) : root_(std::move(root)) {}

  // A plain picture is named by its decimal id and is always listed in the resource file.
  bool Save(const QString& folder, int id, const QImage& image) {
    return Save(folder, QString::number(id), image, true);
  }

  // The picture at twice the resolution beside picture `id`.
  bool Save2x(const QString& folder, int id, const QImage& image) {
    return Save(folder, QStringLiteral("%1@2x").arg(id), image, true);
  }

  bool Save(const QString& folder, const QString& name, const QImage& image, bool listed) {
    // Creates the folder and any missing parents on every call; if that fails, the save below
    // fails and is reported.
    QDir().mkpath(root_ + QLatin1Char('/') + folder);
    const QString relative = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // A failed save is reported with its relative path and is left out of the list, so the
    // resource file never names a picture that was not written.
    if (!image.save(root_ + QLatin1Char('/') + relative, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(relative));
      return false;
    }
    if (listed) {
      listed_.push_back(relative);
    }
    return true;
  }

  // Returns false only when the file cannot be opened. The paths are sorted, so the resource file
  // comes out the same whatever order the pictures were saved in.
  bool WriteQrc() const {
    QFile file(root_ + QStringLiteral("/Vantrel.qrc"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
      return false;
    }
    QTextStream out(&file);
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/\">\n";
    QStringList sorted = listed_;
    sorted.sort();
    for (const QString& path : sorted) {
      out << "    <file>" << path << "</file>\n";
    }
    out << "  </qresource>\n</RCC>\n";
    return true;
  }

 private:
  QString root_;
  QStringList listed_;
};

// ---- Main window ----------------------------------------------------------------------------

struct SkinButton {
  // Place and size on the skin, in skin units. ButtonPicture copies 92 units of width from here,
  // which is the width every button has.
  QRect rect;
  // The label drawn on the button.
  const char* text;
  // The colour of the matching arrow on the skin. It is used for the stripe, and for the hover
  // look.
  QRgb accent;
  // The picture ids for the button's three looks.
  int normal, pressed, hover;
};

// The picture buttons' places on the skin; the skin is drawn around them.
const SkinButton kSkinButtons[] = {
    {QRect(104, 32, 92, 27), "Receive", colour::kTeal, kBitmapReceiveButton, kBitmapReceiveButtonPressed,
     kBitmapReceiveButtonHover},
    {QRect(101, 61, 92, 27), "Transmit", colour::kBlue, kBitmapTransmitButton, kBitmapTransmitButtonPressed,
     kBitmapTransmitButtonHover},
    {QRect(101, 93, 92, 23), "Control", colour::kPurple, kBitmapControlButton, kBitmapControlButtonPressed,
     kBitmapControlButtonHover},
    {QRect(102, 164, 92, 27), "SMF Convert", colour::kOrange, kBitmapSmfConvertButton,
     kBitmapSmfConvertButtonPressed, kBitmapSmfConvertButtonHover},
};

// A white rounded box with a 1-unit border. Callers pass half-unit coordinates so the border falls
// on pixel centres.
void Panel(QPainter& p, QRectF r) {
  p.save();
  p.setPen(QPen(QColor(colour::kLine), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(r, 8, 8);
  p.restore();
}

// Paints the main window's background. The upper panel holds the card, the computer and the
// transfer arrows. The lower panel holds two MIDI files and the convert arrow, and a footer line
// sits below both.
QImage Skin() {
  QImage image = Canvas(292, 254, QColor(colour::kBack));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  Panel(p, QRectF(6.5, 6.5, 279, 121));
  Panel(p, QRectF(6.5, 135.5, 279, 94));

  DrawCard(p, QRectF(27, 40, 42, 56), colour::kTeal);
  DrawCentred(p, QRectF(8, 100, 80, 16), QStringLiteral("Card"), Font(11, true),
              QColor(colour::kSlate));
  DrawComputer(p, QRectF(214, 44, 60, 50));
  DrawCentred(p, QRectF(200, 100, 88, 16), QStringLiteral("Computer"), Font(11, true),
              QColor(colour::kSlate));

  // Each arrow runs at the vertical centre of its button: y 45.5, 74.5, 104.5 and 177.5 for the
  // four rectangles above.
  const double y0 = kSkinButtons[0].rect.y() + kSkinButtons[0].rect.height() / 2.0;
  const double y1 = kSkinButtons[1].rect.y() + kSkinButtons[1].rect.height() / 2.0;
  const double y2 = kSkinButtons[2].rect.y() + kSkinButtons[2].rect.height() / 2.0;
  const double y3 = kSkinButtons[3].rect.y() + kSkinButtons[3].rect.height() / 2.0;
  // Receive points from the card to the computer, transmit points back, and control points both
  // ways with a 16-wide head instead of 18.
  DrawArrow(p, QPointF(78, y0), QPointF(211, y0), 8, 18, QColor(colour::kTeal));
  DrawArrow(p, QPointF(209, y1), QPointF(76, y1), 8, 18, QColor(colour::kBlue));
  DrawArrow(p, QPointF(77, y2), QPointF(210, y2), 8, 16, QColor(colour::kPurple), true);

  DrawSmfFile(p, QRectF(30, 151, 36, 46), 1);
  DrawCentred(p, QRectF(8, 202, 80, 16), QStringLiteral("SMF 1"), Font(11, true),
              QColor(colour::kSlate));
  DrawSmfFile(p, QRectF(226, 151, 36, 46), 0);
  DrawCentred(p, QRectF(204, 202, 80, 16), QStringLiteral("SMF 0"), Font(11, true),
              QColor(colour::kSlate));
  // The convert arrow runs from the format 1 file on the left to the format 0 file on the right.
  DrawArrow(p, QPointF(78, y3), QPointF(214, y3), 8, 18, QColor(colour::kOrange));

  p.setFont(Font(10, true));
  p.setPen(QColor(colour::kSlate));
  p.drawText(QRectF(12, 234, 120, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vantrel"));
  p.setFont(Font(10));
  p.drawText(QRectF(120, 234, 160, 16), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("MIDI card & file utility"));
  return image;
}

enum class ButtonLook { Normal, Pressed, Hover };

// A button picture is cut from the finished skin so its rounded corners sit on the skin.
QImage ButtonPicture(const QImage& skin, const SkinButton& button, ButtonLook look) {
  // The copy is taken in device pixels, so the button's rectangle is scaled by gScale. The ratio
  // is set on the copy so that drawing below works in button units.
  QImage image = skin.copy(QRect(button.rect.topLeft() * gScale, QSize(92, button.rect.height()) * gScale));
  image.setDevicePixelRatio(gScale);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const int h = button.rect.height();
  // Half-unit insets put the 1-unit border on pixel centres inside the 92 × h picture.
  const QRectF r(0.5, 0.5, 91, h - 1);
  QLinearGradient fill(0, 0, 0, h);
  QColor border, text, stripe;
  switch (look) {
    case ButtonLook::Normal:
      fill.setColorAt(0, QColor(0xfffbfcfd));
      fill.setColorAt(1, QColor(0xffdfe4ea));
      border = QColor(0xffa3adb9);
      text = QColor(colour::kInk);
      stripe = QColor(0xffa3adb9);
      break;
    case ButtonLook::Hover:
      fill.setColorAt(0, QColor(Qt::white));
      fill.setColorAt(1, Mixed(button.accent, 0xffffffff, 0.82));
      border = QColor(button.accent);
      text = Mixed(button.accent, 0xff000000, 0.35);
      stripe = QColor(button.accent);
      break;
    case ButtonLook::Pressed:
      fill.setColorAt(0, QColor(0xff3e4959));
      fill.setColorAt(1, QColor(colour::kBody));
      border = QColor(colour::kInk);
      text = QColor(Qt::white);
      stripe = QColor(button.accent);
      break;
  }
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawRoundedRect(r, 6, 6);
  // The colour of the button's arrow, as a stripe at its left end.
  p.setPen(Qt::NoPen);
  p.setBrush(stripe);
  p.drawRoundedRect(QRectF(3, 4, 3, h - 8), 1.5, 1.5);
  // The label box starts at x 6, clear of the stripe at 3 to 6. The pressed look moves the label 1
  // unit right and 1 unit down.
  const double shift = look == ButtonLook::Pressed ? 1 : 0;
  DrawCentred(p, QRectF(6 + shift, shift, 86, h), QString::fromLatin1(button.text),
              Font(11, true), text);
  return image;
}

// ---- Splash, About ---------------------------------------------------------------------------

QImage Splash() {
  // The canvas starts transparent and is then filled white over its whole area, so the splash ends
  // up opaque.
  QImage image = Canvas(336, 339);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRectF(0, 0, 336, 339), Qt::white);

  // A staff of five lines sweeping under the title.
  p.setPen(QPen(Mixed(colour::kTeal, 0xffffffff, 0.7), 1.2));
  for (int i = 0; i < 5; ++i) {
    QPainterPath line;
    const double y = 228 + i * 7;
    line.moveTo(-4, y + 12);
    line.cubicTo(110, y - 16, 220, y + 26, 340, y - 2);
    p.drawPath(line);
  }
  DrawNote(p, QPointF(54, 98), 30, Mixed(colour::kTeal, 0xffffffff, 0.45));
  DrawNote(p, QPointF(276, 130), 24, Mixed(colour::kBlue, 0xffffffff, 0.5));
  DrawNote(p, QPointF(296, 72), 18, Mixed(colour::kTeal, 0xffffffff, 0.6));

  // The icon is centred across the width: (336 - 112) / 2 = 112.
  DrawAppIcon(p, QRectF(112, 36, 112, 112));
  DrawCentred(p, QRectF(0, 156, 336, 52), QStringLiteral("Vantrel"), Font(42, true),
              QColor(colour::kInk));
  DrawCentred(p, QRectF(0, 204, 336, 20), QStringLiteral("Memory card & MIDI file utility"),
              Font(14), QColor(colour::kSlate));

  // The band at the foot.
  QPainterPath wave;
  // The band's top edge curves from y 290 on the left to 280 on the right, and the band fills down
  // to the bottom edge.
  wave.moveTo(0, 290);
  wave.cubicTo(90, 270, 220, 306, 336, 280);
  wave.lineTo(336, 339);
  wave.lineTo(0, 339);
  wave.closeSubpath();
  QLinearGradient band(0, 0, 336, 0);
  band.setColorAt(0, QColor(0xff17b3a8));
  band.setColorAt(1, QColor(colour::kBlue));
  p.setPen(Qt::NoPen);
  p.setBrush(band);
  p.drawPath(wave);
  DrawCentred(p, QRectF(0, 304, 336, 22), QStringLiteral("Version 1.0.4"), Font(13, true),
              Qt::white);
  return image;
}

// Draws the program's icon alone on a transparent square of the given size.
QImage AppIcon(int size) {
  QImage image = Canvas(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  DrawAppIcon(p, QRectF(0, 0, size, size));
  return image;
}

// ---- Progress banners -------------------------------------------------------------------------

enum class Activity { Receive, Transmit, Convert };

// At 20 units wide the card is just outside DrawCard's tiny case (under 20), so it keeps its
// outline, four contacts and note. The 30-wide computer likewise keeps its melody.
void SmallCard(QPainter& p, QPointF at) { DrawCard(p, QRectF(at, QSizeF(20, 26)), colour::kTeal); }
void SmallComputer(QPainter& p, QPointF at) { DrawComputer(p, QRectF(at, QSizeF(30, 26))); }

// Paints a progress banner: two pictures joined by an arrow, an English caption and a Japanese
// caption, and the empty groove with tick marks that the progress bar is drawn into.
QImage Banner(Activity activity) {
  QImage image = Canvas(270, 60);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient back(0, 0, 0, 60);
  back.setColorAt(0, Qt::white);
  back.setColorAt(1, QColor(0xffe9eef4));
  p.fillRect(QRectF(0, 0, 270, 60), back);
  p.setPen(QPen(QColor(colour::kLine), 1));
  p.setBrush(Qt::NoBrush);
  // A half-unit rectangle, so the 1-unit frame covers exactly the outermost pixels.
  p.drawRect(QRectF(0.5, 0.5, 269, 59));

  QString english, japanese;
  QRgb accent = colour::kTeal;
  switch (activity) {
    case Activity::Receive:
      SmallCard(p, QPointF(12, 6));
      DrawArrow(p, QPointF(36, 19), QPointF(54, 19), 4, 10, QColor(colour::kTeal));
      SmallComputer(p, QPointF(58, 6));
      english = QStringLiteral("Receiving bulk data...");
      japanese = QStringLiteral("ファイルデータ受信中．．．");
      break;
    case Activity::Transmit:
      SmallComputer(p, QPointF(10, 6));
      DrawArrow(p, QPointF(42, 19), QPointF(60, 19), 4, 10, QColor(colour::kBlue));
      SmallCard(p, QPointF(66, 6));
      english = QStringLiteral("Transmitting bulk data...");
      japanese = QStringLiteral("ファイルデータ送信中．．．");
      accent = colour::kBlue;
      break;
    case Activity::Convert:
      DrawSmfFile(p, QRectF(14, 5, 20, 27), 1);
      DrawArrow(p, QPointF(39, 19), QPointF(57, 19), 4, 10, QColor(colour::kOrange));
      DrawSmfFile(p, QRectF(64, 5, 20, 27), 0);
      english = QStringLiteral("Converting...");
      japanese = QStringLiteral("ファイルデータ変換中．．．");
      accent = colour::kOrange;
      break;
  }
  // The caption in both languages, as large as fits beside the pictures.
  const QRectF text(96, 4, 168, 17);
  QFont font = Font(12, true);
  // Shrinks the English caption 1 pixel at a time from 12 until it fits the 168-unit width, but
  // never below 9. At 9 the caption is drawn even if it is still too wide.
  while (font.pixelSize() > 9 && QFontMetricsF(font).horizontalAdvance(english) > text.width()) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  p.setPen(QColor(colour::kInk));
  p.setFont(font);
  p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, english);
  p.setPen(QColor(colour::kSlate));
  p.setFont(JapaneseFont(11));
  // The Japanese caption sits one 16-unit line lower, in a box 2 units shorter.
  p.drawText(text.translated(0, 16).adjusted(0, 0, 0, -2), Qt::AlignLeft | Qt::AlignVCenter, japanese);

  // The groove the bar (from x 13, y 40, 3 high, at most 242 wide) is drawn into.
  p.setPen(QPen(QColor(0xffb9c2cc), 1));
  p.setBrush(QColor(0xffdde3ea));
  // The groove reaches 1.5 units beyond the bar's 242-unit run on each side, and from y 38.5 to
  // 44.5 around the bar's rows 40 to 43.
  p.drawRoundedRect(QRectF(11.5, 38.5, 245, 6), 3, 3);
  p.setPen(QPen(Mixed(accent, 0xffffffff, 0.55), 1));
  for (int i = 0; i <= 4; ++i) {
    // Ticks 60.5 apart mark 0, 25, 50, 75 and 100% of the bar, at x 13, 73.5, 134, 194.5 and 255,
    // where 255 = 13 + 242.
    const double x = 13 + 60.5 * i;
    p.drawLine(QPointF(x, 49), QPointF(x, 52));
  }
  return image;
}

// A 1 × 3 strip: the accent lightened, the accent itself, and the accent darkened, from top to
// bottom. setPixel writes device pixels, so this relies on gScale being 1, which it is at the only
// call.
QImage Bar() {
  QImage image = Canvas(1, 3);
  image.setPixel(0, 0, Mixed(colour::kTeal, 0xffffffff, 0.4).rgb());
  image.setPixel(0, 1, colour::kTeal);
  image.setPixel(0, 2, Mixed(colour::kTeal, 0xff000000, 0.3).rgb());
  return image;
}

// ---- Direction pictures of the transfer dialog ------------------------------------------------

QImage Direction(bool receive, bool highlighted) {
  const int height = receive ? 93 : 92;
  QImage image = Canvas(273, height);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The computer sits at the top and the card at the bottom. The arrow between them runs from y 31
  // to 34 above the bottom: up for receive, down for transmit.
  DrawComputer(p, QRectF(2, 0, 38, 28));
  DrawCard(p, QRectF(9, height - 31, 24, 31), colour::kTeal);
  // Highlighted pictures draw the arrow, line and dot in green; the others use a fixed muted
  // colour.
  const QColor arrow = highlighted ? QColor(colour::kGreen) : QColor(0xff98a2ae);
  const double x = 21;
  const double top = 31;
  const double bottom = height - 34;
  if (receive) {
    DrawArrow(p, QPointF(x, bottom), QPointF(x, top), 6, 14, arrow);
  } else {
    DrawArrow(p, QPointF(x, top), QPointF(x, bottom), 6, 14, arrow);
  }
  // The line from the top of the arrow towards the action button.
  p.setPen(QPen(arrow, 4, Qt::SolidLine, Qt::RoundCap));
  // A thick line leaves the arrow 2 units below its top end and runs right to a round dot at x
  // 266.
  const double lineY = top + 2;
  p.drawLine(QPointF(x + 2, lineY), QPointF(268, lineY));
  p.setPen(Qt::NoPen);
  p.setBrush(arrow);
  p.drawEllipse(QPointF(266, lineY), 4.5, 4.5);
  return image;
}

// ---- Icons -------------------------------------------------------------------------------------

QImage Icon16(const std::function<void(QPainter&)>& draw) {
  // A 16-unit transparent canvas with antialiasing on; the draw function paints inside it.
  QImage image = Canvas(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return image;
}

// A metal drive body with an indicator lamp near its bottom-right corner. The caller supplies the
// box, so the local and network drive icons share it.
void DriveBox(QPainter& p, QRectF box) {
  QLinearGradient metal(box.topLeft(), box.bottomLeft());
  metal.setColorAt(0, QColor(0xfff4f6f9));
  metal.setColorAt(1, QColor(0xffaeb8c4));
  p.setPen(QPen(QColor(colour::kSlate), 1));
  p.setBrush(metal);
  p.drawRoundedRect(box, 1.5, 1.5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(colour::kGreen));
  p.drawRect(QRectF(box.right() - 3.5, box.bottom() - 2.5, 2, 1));
}

// Builds every icon keyed by its id, and the map iterates in id order. Each call paints all the
// icons afresh, so the same code yields the sharper set once gScale is 2.
std::map<int, QImage> Icons() {
  std::map<int, QImage> icons;
  icons[kIconDesktop] = Icon16([](QPainter& p) {
    QLinearGradient sky(0, 2, 0, 13);
    sky.setColorAt(0, Mixed(colour::kBlue, 0xffffffff, 0.3));
    sky.setColorAt(1, QColor(colour::kBlue));
    p.setPen(QPen(QColor(colour::kInk), 1));
    p.setBrush(sky);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3, 4, 2, 2));
    p.drawRect(QRectF(3, 7, 2, 2));
    p.setBrush(QColor(colour::kYellow));
    p.drawRect(QRectF(6, 4, 2, 2));
    p.setBrush(QColor(colour::kInk));
    p.drawRect(QRectF(2, 11, 12, 2));
    p.setBrush(QColor(colour::kGreen));
    p.drawRect(QRectF(2, 11, 3, 2));
  });
  // At 14 units wide the computer takes DrawComputer's tiny form, with no melody.
  icons[kIconComputer] = Icon16([](QPainter& p) { DrawComputer(p, QRectF(1, 1.5, 14, 13)); });
  icons[kIconRemovableDrive] = Icon16([](QPainter& p) {  // a memory stick
    p.setPen(QPen(QColor(colour::kInk), 1));
    p.setBrush(QColor(0xffc9d0d8));
    p.drawRect(QRectF(11.5, 6.5, 3, 4));
    p.setBrush(QColor(colour::kBlue));
    p.drawRoundedRect(QRectF(1.5, 5.5, 10, 6), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3, 7, 4, 1));
  });
  icons[kIconLocalDrive] = Icon16([](QPainter& p) { DriveBox(p, QRectF(1.5, 5.5, 13, 6)); });
  icons[kIconCdRomDrive] = Icon16([](QPainter& p) {
    QLinearGradient shine(2, 2, 14, 14);
    shine.setColorAt(0, QColor(0xfff2f5f9));
    shine.setColorAt(0.5, QColor(0xffc5d3e6));
    shine.setColorAt(1, QColor(0xffe6dcf5));
    p.setPen(QPen(QColor(colour::kSlate), 1));
    p.setBrush(shine);
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setPen(QPen(QColor(0xffa8b1bc), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
  });
  icons[kIconNetworkDrive] = Icon16([](QPainter& p) {
    DriveBox(p, QRectF(1.5, 1.5, 13, 6));
    p.setPen(QPen(QColor(colour::kSlate), 1));
    p.drawLine(QPointF(8, 8), QPointF(8, 12.5));
    p.drawLine(QPointF(2, 12.5), QPointF(14, 12.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(colour::kTeal));
    p.drawRect(QRectF(6, 11, 4, 3));
  });
  // At 10 units wide the card takes DrawCard's tiny form: no outline, two contacts and a flat
  // label.
  icons[kIconCard] = Icon16([](QPainter& p) { DrawCard(p, QRectF(3, 1, 10, 14), colour::kTeal); });
  icons[kIconFolder] = Icon16([](QPainter& p) { DrawFolder16(p, false); });
  icons[kIconOpenFolder] = Icon16([](QPainter& p) { DrawFolder16(p, true); });
  icons[kIconFile] = Icon16([](QPainter& p) { DrawFile16(p); });
  icons[kIconApplication] = Icon16([](QPainter& p) {
    p.setPen(QPen(QColor(colour::kSlate), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(colour::kBlue));
    p.drawRect(QRectF(2, 3, 12, 3));
    p.setBrush(QColor(0xffc9d0d8));
    p.drawRect(QRectF(3, 8, 4, 4));
    p.drawRect(QRectF(8, 8, 5, 1));
    p.drawRect(QRectF(8, 10, 4, 1));
  });
  icons[kIconOtherDrive] = Icon16([](QPainter& p) {  // a memory chip
    p.setPen(QPen(QColor(0xff9aa5b2), 1));
    for (double x : {4.5, 7.5, 10.5}) {
      p.drawLine(QPointF(x, 2), QPointF(x, 14));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(colour::kBody));
    p.drawRoundedRect(QRectF(2, 4, 12, 8), 1, 1);
    p.setBrush(QColor(colour::kGreen));
    p.drawEllipse(QPointF(4.5, 6.5), 1, 1);
  });
  icons[kIconShortcut] = Icon16([](QPainter& p) {  // at the bottom left
    p.setPen(QPen(QColor(colour::kSlate), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0.5, 8.5, 7, 7));
    QPainterPath bend;
    bend.moveTo(2.5, 14);
    bend.quadTo(2.5, 10.5, 5.5, 10.5);
    p.setPen(QPen(QColor(colour::kBlue), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bend);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(colour::kBlue));
    p.drawPolygon(QPolygonF() << QPointF(4.5, 8.8) << QPointF(7.2, 10.5) << QPointF(4.5, 12.2));
  });
  icons[kIconControl] = Icon16([](QPainter& p) { DrawCard(p, QRectF(3, 1, 10, 14), colour::kPurple); });
  // The program icon is 32 units, not 16, and comes from AppIcon.
  icons[kIconProgram] = AppIcon(32);
  // The socket is painted in its own block, so its painter has ended before the image is stored in
  // the map.
  QImage socket = Canvas(32, 32);
  {
    QPainter p(&socket);
    p.setRenderHint(QPainter::Antialiasing);
    DrawMidiSocket(p, QRectF(0, 0, 32, 32));
  }
  icons[kIconMidiSocket] = socket;
  return icons;
}

// ---- Tool bar strips ---------------------------------------------------------------------------

void UpArrow(QPainter& p, QColor c) {
  // An upward arrow in the right half of a 16-unit cell; UpOneLevel lays it over the folder.
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPolygon(QPolygonF() << QPointF(11.5, 1) << QPointF(16, 6) << QPointF(7, 6));
  p.drawRect(QRectF(10.3, 5, 2.4, 6));
}

void NewFolder(QPainter& p) {
  DrawFolder16(p, false);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(colour::kGreen));
  // A green plus at the top right, over the folder.
  p.drawRect(QRectF(11, 0, 2, 6));
  p.drawRect(QRectF(9, 2, 6, 2));
}

void Delete(QPainter& p) {
  p.setPen(QPen(QColor(colour::kRed), 2.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(4, 4), QPointF(12, 12));
  p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

void Refresh(QPainter& p) {
  p.setPen(QPen(QColor(colour::kGreen), 2.2, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  // Qt takes arc angles in sixteenths of a degree. The arc starts at 60° and sweeps 280°
  // counter-clockwise, leaving an 80° gap on the right. The arrowhead sits at the top, near the
  // arc's start.
  p.drawArc(QRectF(3, 3.5, 10, 10), 60 * 16, 280 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(colour::kGreen));
  p.drawPolygon(QPolygonF() << QPointF(8.5, 1) << QPointF(13, 4.2) << QPointF(8.5, 7));
}

void UpOneLevel(QPainter& p) {
  DrawFolder16(p, false);
  UpArrow(p, QColor(colour::kGreen));
}

void ListView(QPainter& p) {
  p.setPen(Qt::NoPen);
  // Two columns of three rows, each row a blue square with a short line beside it.
  for (double x : {1.0, 9.0}) {
    for (double y : {2.0, 6.0, 10.0}) {
      p.setBrush(QColor(colour::kBlue));
      p.drawRect(QRectF(x, y, 3, 3));
      p.setBrush(QColor(colour::kSlate));
      p.drawRect(QRectF(x + 4, y + 1, 2, 1));
    }
  }
}

void DetailsView(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(colour::kSlate));
  p.drawRect(QRectF(1, 1, 14, 2));
  for (double y : {5.0, 9.0, 13.0}) {
    p.setBrush(QColor(colour::kBlue));
    p.drawRect(QRectF(1, y - 1, 3, 3));
    p.setBrush(QColor(colour::kSlate));
    p.drawRect(QRectF(5, y, 10, 1));
  }
}

// Places each drawing in its own 16-unit cell, left to right, by moving the origin 16 units per
// index. The width should be 16 times the number of drawings, as with 80 for five and 64 for four.
QImage Strip(int width, int height, const std::vector<std::function<void(QPainter&)>>& images) {
  QImage image = Canvas(width, height);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  for (size_t i = 0; i < images.size(); ++i) {
    p.save();
    p.translate(16.0 * static_cast<double>(i), 0);
    images[i](p);
    p.restore();
  }
  return image;
}

// A 16 × 16 one-bit pattern built pixel by pixel rather than through Canvas, so it has no device
// pixel ratio.
QImage Checkerboard() {
  QImage mask(16, 16, QImage::Format_Mono);
  // Index 0 is white and index 1 is black. (x + y) % 2 makes pixel (0, 0) white and (1, 0) black,
  // alternating along every row and column.
  mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  mask.fill(0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      mask.setPixel(x, y, (x + y) % 2);
    }
  }
  return mask;
}

}  // namespace

int main(int argc, char** argv) {
  // The application object is created before anything else, because fonts and text drawing need
  // it.
  QGuiApplication app(argc, argv);
  // Takes exactly one argument, the resources folder. The exit code is 2 for a wrong call, 1 when
  // any file failed, and 0 otherwise.
  if (argc != 2) {
    std::fprintf(stderr, "usage: vantrel_artwork RESOURCES_FOLDER\n");
    return 2;
  }
  // The argument is decoded with the local 8-bit encoding.
  const QString root = QString::fromLocal8Bit(argv[1]);
  Writer out(root);
  // Each step ANDs its result into ok and carries on, so one failed file does not stop the rest,
  // and the exit code still reports the failure.
  bool ok = true;
  const QString bitmaps = QStringLiteral("bitmaps");
  const QString icons = QStringLiteral("icons");

  // The splash's colour table is the shared palette; every 8-bit picture uses the same table.
  ok &= out.Save(bitmaps, kBitmapSplash, ToIndexed8(Splash()));
  // The skin is kept because the button pictures are cut from it.
  const QImage skin = Skin();
  ok &= out.Save(bitmaps, kBitmapSkin, ToIndexed8(skin));
  for (const SkinButton& button : kSkinButtons) {
    ok &= out.Save(bitmaps, button.normal, ToIndexed8(ButtonPicture(skin, button, ButtonLook::Normal)));
    ok &= out.Save(bitmaps, button.pressed, ToIndexed8(ButtonPicture(skin, button, ButtonLook::Pressed)));
    ok &= out.Save(bitmaps, button.hover, ToIndexed8(ButtonPicture(skin, button, ButtonLook::Hover)));
  }

  ok &= out.Save(bitmaps, kBitmapReceiveActivity, ToIndexed8(Banner(Activity::Receive)));
  ok &= out.Save(bitmaps, kBitmapTransmitActivity, ToIndexed8(Banner(Activity::Transmit)));
  ok &= out.Save(bitmaps, kBitmapConvertActivity, ToIndexed8(Banner(Activity::Convert)));
  ok &= out.Save(bitmaps, kBitmapActivityBar, ToIndexed8(Bar()));

  // Transfer direction pictures and their masks.
  const struct {
    bool receive, highlighted;
    int image, mask;
  } directions[] = {
      {true, false, kBitmapReceiveDirection, kBitmapReceiveDirectionMask},
      {true, true, kBitmapReceiveDirectionHighlighted, kBitmapReceiveDirectionHighlightedMask},
      {false, false, kBitmapTransmitDirection, kBitmapTransmitDirectionMask},
      {false, true, kBitmapTransmitDirectionHighlighted, kBitmapTransmitDirectionHighlightedMask}};
  // Each picture and its mask come from one rendering, so they match pixel for pixel.
  for (const auto& d : directions) {
    const QImage picture = Direction(d.receive, d.highlighted);
    ok &= out.Save(bitmaps, d.image, ToIndexed8(OnBlack(picture, colour::kFace)));
    ok &= out.Save(bitmaps, d.mask, ToMask(picture));
  }

  // The About dialog's icon on black and its mask.
  const QImage aboutIcon = AppIcon(32);
  ok &= out.Save(bitmaps, kBitmapAboutIcon, ToIndexed8(OnBlack(aboutIcon, colour::kFace)));
  ok &= out.Save(bitmaps, kBitmapAboutIconMask, ToMask(aboutIcon));

  // Tool bar strips: one 16-unit cell per button, in the order listed.
  ok &= out.Save(bitmaps, kBitmapConvertToolBar,
                 ToToolbar16(Strip(80, 16, {UpOneLevel, NewFolder, Refresh, ListView, DetailsView})));
  ok &= out.Save(bitmaps, kBitmapCardToolBar, ToToolbar16(Strip(64, 17, {NewFolder, Delete, Refresh, UpOneLevel})));
  // The selection pattern is already one-bit and is saved as it is.
  ok &= out.Save(bitmaps, kBitmapSelectionPattern, Checkerboard());

  for (const auto& [id, image] : Icons()) {
    ok &= out.Save(icons, id, image);
  }
  // Desktop icons at six sizes; these are not listed in the resource file.
  for (int size : {16, 32, 48, 64, 128, 256}) {
    ok &= out.Save(QStringLiteral("desktop"), QStringLiteral("vantrel-%1").arg(size), AppIcon(size), false);
  }

  // Again at twice the resolution: what a screen that scales by two would otherwise stretch.
  // The pictures drawn with masks, the tool bars and the bar stay single: they are small or
  // must match their masks pixel for pixel.
  gScale = 2;
  // From here on every Canvas has two device pixels per unit, and only the pictures below are
  // drawn again.
  ok &= out.Save2x(bitmaps, 130, ToIndexed8(Splash()));
  // The skin is rendered again at the new scale, and its buttons are cut from this copy rather
  // than the single-scale one, so their pixels agree.
  const QImage skin2x = Skin();
  ok &= out.Save2x(bitmaps, 131, ToIndexed8(skin2x));
  for (const SkinButton& button : kSkinButtons) {
    ok &= out.Save2x(bitmaps, button.normal, ToIndexed8(ButtonPicture(skin2x, button, ButtonLook::Normal)));
    ok &= out.Save2x(bitmaps, button.pressed, ToIndexed8(ButtonPicture(skin2x, button, ButtonLook::Pressed)));
    ok &= out.Save2x(bitmaps, button.hover, ToIndexed8(ButtonPicture(skin2x, button, ButtonLook::Hover)));
  }
  ok &= out.Save2x(bitmaps, 194, ToIndexed8(Banner(Activity::Receive)));
  ok &= out.Save2x(bitmaps, 192, ToIndexed8(Banner(Activity::Transmit)));
  ok &= out.Save2x(bitmaps, 193, ToIndexed8(Banner(Activity::Convert)));
  // The icon map is rebuilt at scale 2, and each icon is saved beside its plain file with @2x in
  // its name.
  for (const auto& [id, image] : Icons()) {
    ok &= out.Save2x(icons, id, image);
  }
  // Written last, so the resource file lists every picture saved above, sorted.
  ok &= out.WriteQrc();
  return ok ? 0 : 1;
}

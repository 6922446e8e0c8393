/*
 * Paints the program's pictures with a QPainter from a few shared parts: an opaque colour blend,
 * fonts with fixed family names, and shapes such as a note, a memory card, a monitor, a MIDI file
 * page, arrows, the program icon, a MIDI socket and 16-pixel folder and file glyphs. Every Draw
 * function saves the painter on entry and restores it on exit, so pen, brush, font and transform
 * changes never reach the caller or the next call. Larger pictures reuse smaller ones: the card's
 * label, the monitor's screen and the icon place notes through DrawNote, and the file page's badge
 * uses DrawCentred with Font. Sizes are fractions of the target rectangle, so each picture scales
 * with its box.
 */
#include "resources/generate/Shapes.h"

#include "resources/generate/Palette.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace artwork {

// Blends a towards b channel by channel: t 0 gives a, t 1 gives b, and the added 0.5 rounds to the
// nearest step. For example a red of 0 towards 255 at t 0.25 gives 63.75 + 0.5, which truncates to
// 64. Alpha is not blended; the three-argument QColor makes the result opaque. Callers keep t
// between 0 and 1, and nothing here clamps it.
QColor Mixed(QRgb a, QRgb b, double t) {
  return QColor(static_cast<int>(qRed(a) + (qRed(b) - qRed(a)) * t + 0.5),
                static_cast<int>(qGreen(a) + (qGreen(b) - qGreen(a)) * t + 0.5),
                static_cast<int>(qBlue(a) + (qBlue(b) - qBlue(a)) * t + 0.5));
}

// Rounds the size to whole pixels, so 10.4 becomes 10 and 10.6 becomes 11. Full hinting fits glyph
// outlines to the pixel grid, which keeps small captions crisp.
QFont Font(double pixelSize, bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(qRound(pixelSize));
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

// Uses the same rounding as Font, for the Japanese captions. No hinting preference is set here, so
// the platform's default applies.
QFont JapaneseFont(double pixelSize, bool bold) {
  QFont font(QStringLiteral("Noto Sans CJK JP"));
  font.setPixelSize(qRound(pixelSize));
  font.setBold(bold);
  return font;
}

// The save and restore keep the font and pen set here from carrying over to later drawing. The
// text is centred on both axes of r.
void DrawCentred(QPainter& p, QRectF r, const QString& text, const QFont& font, QColor colour) {
  p.save();
  p.setFont(font);
  p.setPen(colour);
  p.drawText(r, Qt::AlignCenter, text);
  p.restore();
}

// Works in a frame moved to the head's centre, so every part below is placed relative to the head.
// The outer save and restore undo that move for the caller.
void DrawNote(QPainter& p, QPointF head, double size, QColor colour) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  const double rx = size * 0.2;
  const double ry = size * 0.14;
  p.translate(head);
  p.save();
  // Only the head is tilted, 22 degrees counter-clockwise. The inner save and restore keep the
  // stem and flag upright.
  p.rotate(-22);
  p.drawEllipse(QPointF(0, 0), rx, ry);
  p.restore();
  // The stem is at least 1 unit wide, and its right edge sits at 92% of the head's half-width,
  // just inside the head. For size 30: rx 6, stem 2.7, stemX 2.82, and the stem runs from y -30
  // down to the head's centre.
  const double stem = qMax(1.0, size * 0.09);
  const double stemX = rx * 0.92 - stem;
  p.drawRect(QRectF(stemX, -size, stem, size));
  // The flag is one closed shape of two curves. It runs from the stem's top out to a tip 0.3 ×
  // size right of the stem and 0.32 × size above the head, then back to the stem's right edge at
  // 0.62 × size. It is filled in the note's colour with no pen.
  QPainterPath flag;
  flag.moveTo(stemX, -size);
  flag.cubicTo(stemX + size * 0.1, -size * 0.72, stemX + size * 0.42, -size * 0.66,
               stemX + size * 0.3, -size * 0.32);
  flag.cubicTo(stemX + size * 0.3, -size * 0.55, stemX + size * 0.12, -size * 0.6,
               stemX + stem, -size * 0.62);
  flag.closeSubpath();
  p.drawPath(flag);
  p.restore();
}

// Draws the body, then the contacts, then the label, each over the one before. Widths under 20
// count as tiny: no outline, two contacts, and a flat label block with no note.
void DrawCard(QPainter& p, QRectF r, QRgb label) {
  p.save();
  const bool tiny = r.width() < 20;
  const double cut = r.width() * 0.3;
  QPainterPath body;
  body.addRoundedRect(r, r.width() * 0.1, r.width() * 0.1);
  QPolygonF corner;
  // The cut triangle reaches 1 unit past the top and right edges, so no sliver of the rounded
  // corner survives along them. Its legs are 30% of the width, which is 12.6 on a 42-wide card.
  corner << QPointF(r.right() - cut, r.top() - 1) << QPointF(r.right() + 1, r.top() - 1)
         << QPointF(r.right() + 1, r.top() + cut);
  QPainterPath cutPath;
  cutPath.addPolygon(corner);
  body = body.subtracted(cutPath);

  QLinearGradient shade(r.topLeft(), r.bottomLeft());
  shade.setColorAt(0, Mixed(colour::kBody, colour::kLine, 0.25));
  shade.setColorAt(1, QColor(colour::kBody));
  p.setPen(tiny ? Qt::NoPen : QPen(QColor(colour::kInk), 1));
  p.setBrush(shade);
  p.drawPath(body);

  // Contacts along the top edge, short of the cut corner.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(colour::kGold));
  // Contacts fill the run from 14% of the width to just short of the cut, each 60% of its pitch
  // wide. For a 42-wide card the span is 42 - 12.6 - 6.72 = 22.68, giving a pitch of 5.67 across
  // four contacts, each 3.4 wide.
  const int count = tiny ? 2 : 4;
  const double left = r.left() + r.width() * 0.14;
  const double span = r.width() - cut - r.width() * 0.16;
  const double pitch = span / count;
  for (int i = 0; i < count; ++i) {
    p.drawRect(QRectF(left + i * pitch, r.top() + r.height() * 0.07, pitch * 0.6,
                      r.height() * (tiny ? 0.2 : 0.17)));
  }

  // The label takes the middle 72% of the width and the lower part of the card from 36% down,
  // below the contacts.
  QRectF labelArea(r.left() + r.width() * 0.14, r.top() + r.height() * 0.36, r.width() * 0.72,
                   r.height() * 0.54);
  if (tiny) {
    p.setBrush(QColor(label));
    p.drawRect(labelArea);
  } else {
    p.setBrush(QColor(Qt::white));
    p.drawRoundedRect(labelArea, r.width() * 0.06, r.width() * 0.06);
    // The stripe in the label colour spans 78% to 90% of the label's height, below the note's head
    // at 60%. The note's stem is 45% of the label's height, so it reaches up to about 15%.
    p.setBrush(QColor(label));
    p.drawRect(QRectF(labelArea.left(), labelArea.top() + labelArea.height() * 0.78,
                      labelArea.width(), labelArea.height() * 0.12));
    DrawNote(p, QPointF(labelArea.center().x() - labelArea.width() * 0.1,
                        labelArea.top() + labelArea.height() * 0.6),
             labelArea.height() * 0.45, QColor(label));
  }
  p.restore();
}

// Draws the stand, then the monitor and its screen, then the melody. Widths under 20 are tiny:
// fixed 1.5-unit corners and bezel, and no melody.
void DrawComputer(QPainter& p, QRectF r) {
  p.save();
  const bool tiny = r.width() < 20;
  QRectF monitor(r.left(), r.top(), r.width(), r.height() * 0.76);
  p.setPen(Qt::NoPen);
  // Stand first so the monitor's frame covers its top.
  p.setBrush(QColor(colour::kSlate));
  const double neck = r.width() * 0.16;
  // The neck starts 1 unit above the monitor's bottom, so no gap opens between them at antialiased
  // edges.
  p.drawRect(QRectF(r.center().x() - neck / 2, monitor.bottom() - 1, neck, r.height() * 0.16));
  const double base = r.width() * 0.5;
  p.drawRoundedRect(QRectF(r.center().x() - base / 2, r.bottom() - r.height() * 0.1, base,
                           r.height() * 0.1),
                    r.height() * 0.03, r.height() * 0.03);

  p.setBrush(QColor(colour::kBody));
  const double radius = tiny ? 1.5 : r.width() * 0.07;
  p.drawRoundedRect(monitor, radius, radius);
  const double inset = tiny ? 1.5 : r.width() * 0.065;
  // The bezel is 6.5% of the width on three sides and 1.6 times that at the bottom. A tiny monitor
  // uses an even 1.5 all round.
  QRectF screen = monitor.adjusted(inset, inset, -inset, -inset * (tiny ? 1.0 : 1.6));
  QLinearGradient glow(screen.topLeft(), screen.bottomRight());
  glow.setColorAt(0, QColor(0xff17b3a8));
  glow.setColorAt(1, QColor(colour::kBlue));
  p.setBrush(glow);
  p.drawRect(screen);
  if (!tiny) {
    // A short melody on a staff line.
    p.setPen(QPen(Mixed(colour::kTeal, 0xffffffff, 0.55), qMax(1.0, r.width() * 0.02)));
    // The staff line lies 72% down the screen. The two notes are half the screen's height tall and
    // sit at 30% and 60% across, one just above the line and one higher.
    const double lineY = screen.top() + screen.height() * 0.72;
    p.drawLine(QPointF(screen.left() + screen.width() * 0.08, lineY),
               QPointF(screen.right() - screen.width() * 0.08, lineY));
    const double noteSize = screen.height() * 0.5;
    DrawNote(p, QPointF(screen.left() + screen.width() * 0.3, lineY - screen.height() * 0.06),
             noteSize, Qt::white);
    DrawNote(p, QPointF(screen.left() + screen.width() * 0.6, lineY - screen.height() * 0.24),
             noteSize, Qt::white);
  }
  p.restore();
}

// Draws a page with a folded corner, three tracks of note bars, then a numbered badge. Only format
// 1 gives each track its own row. Every other value draws the three tracks on one shared row, so
// format 0 shows them merged.
void DrawSmfFile(QPainter& p, QRectF r, int format) {
  p.save();
  const double fold = r.width() * 0.3;
  QPolygonF page;
  // The page's top edge stops 30% of the width short of the right, where a diagonal cuts across.
  // The ear triangle drawn next fills the folded corner.
  page << r.topLeft() << QPointF(r.right() - fold, r.top()) << QPointF(r.right(), r.top() + fold)
       << r.bottomRight() << r.bottomLeft();
  p.setPen(QPen(QColor(colour::kSlate), 1.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(Qt::white);
  p.drawPolygon(page);
  QPolygonF ear;
  ear << QPointF(r.right() - fold, r.top()) << QPointF(r.right() - fold, r.top() + fold)
      << QPointF(r.right(), r.top() + fold);
  p.setBrush(QColor(colour::kLine));
  p.drawPolygon(ear);

  p.setPen(Qt::NoPen);
  const double x0 = r.left() + r.width() * 0.14;
  const double x1 = r.right() - r.width() * 0.14;
  const double h = r.height() * 0.075;
  const QRgb tracks[] = {colour::kRed, colour::kOrange, colour::kTeal};
  // Note blocks of each track as fractions of the line: start, length.
  const double blocks[3][3][2] = {{{0.0, 0.35}, {0.45, 0.2}, {0.75, 0.25}},
                                  {{0.1, 0.25}, {0.5, 0.4}, {0.0, 0.0}},
                                  {{0.0, 0.15}, {0.3, 0.3}, {0.7, 0.3}}};
  const double top = r.top() + r.height() * 0.36;
  for (int t = 0; t < 3; ++t) {
    // Rows are 1.9 bar heights apart, starting 36% down the page. For a 46-high page at y 151, h
    // is 3.45 and format 1 puts its rows at 167.56, 174.12 and 180.67. Any other format puts all
    // three tracks at 174.12, the middle row.
    const double y = format == 1 ? top + t * h * 1.9 : top + h * 1.9;
    for (const auto& block : blocks[t]) {
      // A block with no length marks an unused slot; the second track has only two blocks.
      if (block[1] <= 0) {
        continue;
      }
      p.setBrush(QColor(tracks[t]));
      p.drawRoundedRect(QRectF(x0 + (x1 - x0) * block[0], y, (x1 - x0) * block[1], h), h / 2,
                        h / 2);
    }
  }

  // The format in a badge at the bottom right.
  const double badge = r.width() * 0.46;
  // The disc is 46% of the page's width and is placed so that 22% of it hangs past the page's
  // right and bottom edges.
  QRectF disc(r.right() - badge * 0.78, r.bottom() - badge * 0.78, badge, badge);
  p.setBrush(QColor(format == 1 ? colour::kOrange : colour::kBlue));
  p.setPen(QPen(Qt::white, 1.5));
  p.drawEllipse(disc);
  // The text box is trimmed by half a unit at the bottom, which lifts the digit slightly. Its bold
  // font is 62% of the disc's size.
  DrawCentred(p, disc.adjusted(0, 0, 0, -0.5), QString::number(format), Font(badge * 0.62, true),
              Qt::white);
  p.restore();
}

// Builds the arrow along the x axis from 0 to its length, then turns it into place, so one shape
// serves every direction.
void DrawArrow(QPainter& p, QPointF from, QPointF to, double shaft, double head, QColor colour,
               bool bothEnds) {
  p.save();
  const QLineF line(from, to);
  const double length = line.length();
  p.translate(from);
  // QLineF::angle counts degrees counter-clockwise, while QPainter::rotate turns clockwise on the
  // y-down screen, hence the minus sign.
  p.rotate(-line.angle());
  // A head's length is 70% of its width. In the skin an 18-wide head is 12.6 long, so on a
  // 133-long arrow the tip begins at 120.4.
  const double headLength = head * 0.7;
  QPainterPath path;
  const double start = bothEnds ? headLength : 0;
  // The shaft reaches 1 unit into the head, and into the tail or behind the start, so the pieces
  // overlap instead of meeting at a seam. A one-ended arrow gets a rounded back end of radius
  // shaft/2. A two-ended arrow has square ends, hidden inside its heads. The length must exceed
  // the head lengths, or the shaft's width turns negative.
  path.addRoundedRect(QRectF(start - 1, -shaft / 2, length - headLength - start + 2, shaft),
                      bothEnds ? 0 : shaft / 2, bothEnds ? 0 : shaft / 2);
  QPolygonF tip;
  tip << QPointF(length - headLength, -head / 2) << QPointF(length, 0)
      << QPointF(length - headLength, head / 2);
  path.addPolygon(tip);
  if (bothEnds) {
    QPolygonF tail;
    tail << QPointF(headLength, -head / 2) << QPointF(0, 0) << QPointF(headLength, head / 2);
    path.addPolygon(tail);
  }
  // Winding fill and simplified() merge the overlapping shaft and heads into one outline, so the
  // 1-unit pen strokes the arrow's silhouette rather than the seams inside it.
  path.setFillRule(Qt::WindingFill);
  p.setPen(QPen(colour, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(colour);
  p.drawPath(path.simplified());
  p.restore();
}

// Draws a rounded square with a diagonal gradient, then a white card with its corner cut, gold
// contacts and a note. Every size comes from the width, so r is taken to be square.
void DrawAppIcon(QPainter& p, QRectF r) {
  p.save();
  const double w = r.width();
  QLinearGradient back(r.topLeft(), r.bottomRight());
  back.setColorAt(0, QColor(0xff17b3a8));
  back.setColorAt(1, QColor(colour::kBlue));
  p.setPen(Qt::NoPen);
  p.setBrush(back);
  // The square is inset 2% on each side, and its corners are rounded by 22% of the width.
  p.drawRoundedRect(r.adjusted(w * 0.02, w * 0.02, -w * 0.02, -w * 0.02), w * 0.22, w * 0.22);

  // The card, white, with the note in the icon's blue.
  QRectF card(r.left() + w * 0.27, r.top() + w * 0.17, w * 0.46, w * 0.64);
  // The card is 46% by 64% of the icon, set 27% in and 17% down. The cut takes 32% of the card's
  // width, about 4.7 units on a 32-unit icon.
  const double cut = card.width() * 0.32;
  QPainterPath body;
  body.addRoundedRect(card, w * 0.06, w * 0.06);
  QPainterPath corner;
  corner.addPolygon(QPolygonF() << QPointF(card.right() - cut, card.top() - 1)
                                << QPointF(card.right() + 1, card.top() - 1)
                                << QPointF(card.right() + 1, card.top() + cut));
  p.setBrush(Qt::white);
  p.drawPath(body.subtracted(corner));
  // Contacts appear only from 24 units up, so a 16-unit icon shows a plain card. Three contacts
  // fill the run from 16% of the card's width to the cut.
  if (w >= 24) {
    p.setBrush(QColor(colour::kGold));
    const double pitch = (card.width() - cut - card.width() * 0.18) / 3;
    for (int i = 0; i < 3; ++i) {
      p.drawRoundedRect(QRectF(card.left() + card.width() * 0.16 + i * pitch,
                               card.top() + card.height() * 0.07, pitch * 0.62,
                               card.height() * 0.16),
                        w * 0.01, w * 0.01);
    }
  }
  // The note's head sits 80% down the card, left of centre, and its stem is half the card's
  // height.
  DrawNote(p, QPointF(card.center().x() - card.width() * 0.1, card.top() + card.height() * 0.8),
           card.height() * 0.5, QColor(0xff2566c8));
  p.restore();
}

// Draws a metal ring, a dark insert, five pins on an arc, one pin just below the centre, and a
// small key at the bottom.
void DrawMidiSocket(QPainter& p, QRectF r) {
  p.save();
  const QPointF c = r.center();
  // The radius leaves 1 unit inside the box for the 1-unit outline.
  const double radius = r.width() / 2 - 1;
  QLinearGradient metal(r.topLeft(), r.bottomRight());
  metal.setColorAt(0, QColor(0xffe9edf2));
  metal.setColorAt(1, QColor(0xff9aa5b2));
  p.setPen(QPen(QColor(colour::kInk), 1));
  p.setBrush(metal);
  p.drawEllipse(c, radius, radius);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(colour::kBody));
  p.drawEllipse(c, radius * 0.74, radius * 0.74);
  // Five pins on an arc over the top, as a MIDI socket has them.
  p.setBrush(QColor(colour::kGold));
  const double pinRing = radius * 0.48;
  const double pin = qMax(1.2, radius * 0.12);
  for (int i = 0; i < 5; ++i) {
    // The angles run from 180° to 360° in 45° steps. With y pointing down the sine is negative
    // between them, so the pins go left, upper left, top, upper right, right. They lie on a ring
    // at 48% of the radius, each with a radius of at least 1.2.
    const double angle = qDegreesToRadians(180.0 + 45.0 * i);
    p.drawEllipse(QPointF(c.x() + pinRing * std::cos(angle), c.y() + pinRing * std::sin(angle)),
                  pin, pin);
  }
  p.drawEllipse(QPointF(c.x(), c.y() + radius * 0.05), pin, pin);
  p.setBrush(QColor(colour::kTeal));
  p.drawRect(QRectF(c.x() - radius * 0.12, c.y() + radius * 0.56, radius * 0.24, radius * 0.2));
  p.restore();
}

// Draws the back of a folder with its tab, then the front: a rectangle when closed, a
// forward-leaning panel when open. Coordinates end in .5 so that 1-pixel edges fall on pixel
// centres in the 16 × 16 box.
void DrawFolder16(QPainter& p, bool open) {
  p.save();
  const QColor edge(0xffc98f1c);
  p.setPen(QPen(edge, 1));
  // The back is the yellow darkened by 12% towards black, so the lighter front stands out against
  // it.
  p.setBrush(Mixed(colour::kYellow, 0xff000000, 0.12));
  QPolygonF back;
  back << QPointF(1.5, 3.5) << QPointF(6.5, 3.5) << QPointF(7.5, 4.5) << QPointF(14.5, 4.5)
       << QPointF(14.5, 13.5) << QPointF(1.5, 13.5);
  p.drawPolygon(back);
  QLinearGradient light(0, 5, 0, 14);
  light.setColorAt(0, Mixed(colour::kYellow, 0xffffffff, 0.45));
  light.setColorAt(1, QColor(colour::kYellow));
  p.setBrush(light);
  if (open) {
    QPolygonF front;
    front << QPointF(3.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
    p.drawPolygon(front);
  } else {
    p.drawRect(QRectF(1.5, 5.5, 13, 8));
  }
  p.restore();
}

// Draws a page with a folded top-right corner, its ear in a light fill, and three text lines. All
// points use half-pixel coordinates, which keeps the 1-pixel strokes sharp.
void DrawFile16(QPainter& p) {
  p.save();
  QPolygonF page;
  page << QPointF(3.5, 1.5) << QPointF(9.5, 1.5) << QPointF(12.5, 4.5) << QPointF(12.5, 14.5)
       << QPointF(3.5, 14.5);
  p.setPen(QPen(QColor(colour::kSlate), 1));
  p.setBrush(Qt::white);
  p.drawPolygon(page);
  p.setBrush(QColor(colour::kLine));
  p.drawPolygon(QPolygonF() << QPointF(9.5, 1.5) << QPointF(9.5, 4.5) << QPointF(12.5, 4.5));
  p.setPen(QPen(QColor(0xffa8b1bc), 1));
  for (double y : {7.5, 9.5, 11.5}) {
    p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
  }
  p.restore();
}

}  // namespace artwork

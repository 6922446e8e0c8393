#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QRectF>

namespace artwork {

QColor Mixed(QRgb a, QRgb b, double t);

// Fonts are named, not taken from the system's defaults, so every run draws the same pixels.
QFont Font(double pixelSize, bool bold = false);
QFont JapaneseFont(double pixelSize, bool bold = false);

// An eighth note whose head is centred at `head`; `size` is the stem's height.
void DrawNote(QPainter& p, QPointF head, double size, QColor colour);

// A memory card standing upright with its corner cut, contacts at the top and a label.
void DrawCard(QPainter& p, QRectF r, QRgb label);

// A monitor on a stand; the screen shows a short melody.
void DrawComputer(QPainter& p, QRectF r);

// A Standard MIDI File: a page with its tracks drawn as note bars and the format in a badge.
void DrawSmfFile(QPainter& p, QRectF r, int format);

// A straight arrow from `from` to `to`, with a head at `to` (and at `from` when both).
void DrawArrow(QPainter& p, QPointF from, QPointF to, double shaft, double head, QColor colour,
               bool bothEnds = false);

// The program's icon: a card with a note on a rounded square.
void DrawAppIcon(QPainter& p, QRectF r);

// The port library's icon: a MIDI socket.
void DrawMidiSocket(QPainter& p, QRectF r);

// 16-pixel pictures of the file lists (drawn in a 16 x 16 box at the painter's origin).
void DrawFolder16(QPainter& p, bool open);
void DrawFile16(QPainter& p);

// Text centred in a rectangle.
void DrawCentred(QPainter& p, QRectF r, const QString& text, const QFont& font, QColor colour);

}  // namespace artwork

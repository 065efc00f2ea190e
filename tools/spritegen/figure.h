#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>

#include <initializer_list>

#include "tools/spritegen/pose.h"

namespace tuvo::spritegen {

// Cell geometry shared by every sheet: pixel art drawn at half the display size.
inline constexpr int kCellWidth = 70;
inline constexpr int kCellHeight = 105;

// Where the parts of a standing figure go for a pose. Origin: the middle of the cell's
// bottom edge; y grows downwards. The figure always stands on y = 0 (or sits on it), so
// playing any sequence of frames never moves its feet off the cell's bottom edge.
struct Rig {
  double hipY;
  double chestY;  // top of the body
  QPointF shoulderL;
  QPointF shoulderR;
  QPointF handL;
  QPointF handR;
  QPointF head;  // centre of the head
  QPointF footL;
  QPointF footR;
  double face;  // horizontal shift of the face features (three-quarter view)
};

struct Build {
  double headW = 36;  // head ellipse
  double headH = 31;
  double bodyW = 28;
  double bodyH = 22;
  double armLength = 13;
  double legSpread = 6;
};

Rig makeRig(const Pose& pose, const Build& build);

// Pixel-art primitives: no smoothing, 1-pixel outline in a dark tone of the fill.
void ellipse(QPainter& p, QPointF centre, double w, double h, QColor fill, QColor line);
void capsule(QPainter& p, QPointF a, QPointF b, double width, QColor fill, QColor line);
void polygon(QPainter& p, std::initializer_list<QPointF> points, QColor fill, QColor line);
void pixel(QPainter& p, int x, int y, QColor c);
void hline(QPainter& p, int x0, int x1, int y, QColor c);
QColor darker(QColor c, int percent = 170);

// A small bitmap drawn with a dark border around its set pixels, so that it reads on any
// desktop. Rows use '#' for a set pixel.
void glyph(QPainter& p, std::initializer_list<const char*> rows, int x, int y, QColor fill,
           QColor border);

// Face features shared by the characters.
void eye(QPainter& p, int cx, int cy, Eyes eyes, int lookDx, int lookDy, QColor ink, QColor lid);
void mouth(QPainter& p, int cx, int cy, Mouth mouth, double open, QColor ink, QColor inside);

// Scene effects drawn over the figure.
void sleepingZs(QPainter& p, QPointF from, double phase);
void musicNotes(QPainter& p, QPointF from, double phase, int count);
void sparkles(QPainter& p, QPointF centre, double phase);
void exclamation(QPainter& p, QPointF at);

// Raised arms go behind the head (and reach further to clear it); arms that come back to
// the face go in front of it.
bool armBehindHead(double angle);

}  // namespace tuvo::spritegen

/*
 * Small pixel-art props drawn around a given point in the figure's coordinates, using the pixel,
 * hline and polygon helpers. The book, cookie and lasso choose their shape from an integer stage.
 * The book stages and lasso stages are the enums in props.h; the cookie's stage is a bite count.
 * Private helpers draw tiny sea creatures and rope pieces. The functions change the painter's pen
 * and brush and do not restore them.
 */
#include "tools/spritegen/props.h"

#include <QPainterPath>

#include <cmath>
#include <numbers>

#include "tools/spritegen/figure.h"

namespace tuvo::spritegen {

namespace {

const QColor kPaper(0xfb, 0xf6, 0xe4);
const QColor kCover(0x2f, 0x4f, 0x9f);
const QColor kCoverLine(0x16, 0x22, 0x4a);
const QColor kPrint(0xa8, 0xa0, 0x90);
const QColor kRope(0xd8, 0xb0, 0x70);
const QColor kRopeLine(0x5a, 0x3a, 0x1a);

// Rounds to the nearest whole pixel, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int ix(double v) {
  return static_cast<int>(std::round(v));
}

// A 5x3 fish whose top-left corner is (x, y): a 4x3 body, two tail pixels on the right and one eye
// pixel.
void fish(QPainter& p, int x, int y) {
  const QColor body(0xf0, 0x80, 0x30);
  p.fillRect(x, y, 4, 3, body);
  pixel(p, x + 4, y, body);
  pixel(p, x + 4, y + 2, body);
  pixel(p, x + 1, y + 1, QColor(0x20, 0x20, 0x20));
}

void octopus(QPainter& p, int x, int y) {
  const QColor body(0xc0, 0x50, 0xb0);
  p.fillRect(x + 1, y, 3, 1, body);
  p.fillRect(x, y + 1, 5, 2, body);
  // k = 0, 2, 4: three tentacle pixels with gaps between them.
  for (int k = 0; k < 5; k += 2) pixel(p, x + k, y + 3, body);
  pixel(p, x + 1, y + 1, QColor(0xff, 0xff, 0xff));
  pixel(p, x + 3, y + 1, QColor(0xff, 0xff, 0xff));
}

void crab(QPainter& p, int x, int y) {
  const QColor body(0xe0, 0x30, 0x30);
  p.fillRect(x + 1, y + 1, 3, 2, body);
  pixel(p, x, y, body);
  pixel(p, x + 4, y, body);
  pixel(p, x, y + 3, body);
  pixel(p, x + 4, y + 3, body);
}

void jellyfish(QPainter& p, int x, int y) {
  const QColor body(0x50, 0xa8, 0xe8);
  p.fillRect(x + 1, y, 3, 1, body);
  p.fillRect(x, y + 1, 5, 1, body);
  pixel(p, x + 1, y + 2, body);
  pixel(p, x + 3, y + 2, body);
  pixel(p, x + 1, y + 3, body);
  pixel(p, x + 3, y + 3, body);
}

void printLines(QPainter& p, int x, int y) {
  hline(p, x, x + 6, y, kPrint);
  hline(p, x, x + 4, y + 2, kPrint);
}

// The same ellipse is drawn twice, first with a 4 px dark pen, then with a 2 px rope pen. This
// leaves a dark outline about 1 px wide on each side.
void ring(QPainter& p, QRectF rect) {
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kRopeLine, 4));
  p.drawEllipse(rect);
  p.setPen(QPen(kRope, 2));
  p.drawEllipse(rect);
}

// Two passes like ring, with round caps so the rope ends look rounded.
void rope(QPainter& p, QPointF a, QPointF b) {
  p.setPen(QPen(kRopeLine, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(a, b);
  p.setPen(QPen(kRope, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(a, b);
}

}  // namespace

// The closed stage is a 13x15 cover with a fish on it. Every other stage is an open 24-px spread
// with the spine at cx.
void drawBook(QPainter& p, QPointF centre, int stage) {
  const int cx = ix(centre.x());
  const int cy = ix(centre.y());
  if (stage == bookClosed) {
    p.setPen(QPen(kCoverLine, 1));
    p.setBrush(kCover);
    p.drawRect(cx - 7, cy - 8, 13, 15);
    hline(p, cx - 5, cx + 4, cy + 6, kPaper);
    fish(p, cx - 3, cy - 3);
    hline(p, cx - 4, cx + 3, cy - 6, QColor(0xf2, 0xc8, 0x40));
    return;
  }
  p.setPen(QPen(kCoverLine, 1));
  p.setBrush(kCover);
  p.drawRect(cx - 12, cy - 6, 24, 13);
  p.setPen(Qt::NoPen);
  p.fillRect(cx - 11, cy - 6, 10, 12, kPaper);
  p.fillRect(cx + 1, cy - 6, 10, 12, kPaper);
  p.fillRect(cx, cy - 6, 1, 13, kCoverLine);
  // bookNextPage shows the crab and the jellyfish. Every other open stage, including values
  // outside the enum, shows the fish and the octopus.
  if (stage == bookNextPage) {
    crab(p, cx - 9, cy - 4);
    jellyfish(p, cx + 4, cy - 4);
  } else {
    fish(p, cx - 9, cy - 4);
    octopus(p, cx + 4, cy - 4);
  }
  printLines(p, cx - 10, cy + 1);
  printLines(p, cx + 2, cy + 1);
  // bookPageUp lifts a page from the spine towards the right. bookPageOver lays it towards the
  // left.
  if (stage == bookPageUp) {
    polygon(
        p,
        {{cx + 1.0, cy + 5.0}, {cx + 1.0, cy - 6.0}, {cx + 6.0, cy - 12.0}, {cx + 7.0, cy - 1.0}},
        kPaper, kPrint);
  } else if (stage == bookPageOver) {
    polygon(
        p,
        {{cx + 0.0, cy + 5.0}, {cx + 0.0, cy - 6.0}, {cx - 7.0, cy - 10.0}, {cx - 9.0, cy + 1.0}},
        kPaper, kPrint);
  }
}

// When bites is 3 or more, only three crumb pixels are drawn. Otherwise each bite cuts a 6-px
// circle out of a 10-px cookie, each 3 px right and 1 px lower than the one before.
void drawCookie(QPainter& p, QPointF centre, int bites) {
  const QColor dough(0xd9, 0xa3, 0x5a);
  const QColor line(0x7a, 0x4a, 0x1a);
  const QColor chip(0x4a, 0x28, 0x14);
  const int cx = ix(centre.x());
  const int cy = ix(centre.y());
  if (bites >= 3) {
    pixel(p, cx - 2, cy + 1, dough);
    pixel(p, cx + 1, cy + 3, dough);
    pixel(p, cx + 3, cy, line);
    return;
  }
  QPainterPath shape;
  shape.addEllipse(QRectF(cx - 5, cy - 5, 10, 10));
  for (int k = 0; k < bites; ++k) {
    QPainterPath bite;
    bite.addEllipse(QRectF(cx - 8 + k * 3, cy - 8 + k, 6, 6));
    shape = shape.subtracted(bite);
  }
  p.setPen(QPen(line, 1));
  p.setBrush(dough);
  p.drawPath(shape);
  const QPoint chips[4] = {{2, -2}, {-2, 1}, {1, 2}, {-1, -3}};
  // Chips start at index bites, so each bite removes one chip. With bites = 2 only chips 2 and 3
  // remain.
  for (int k = bites; k < 4; ++k) pixel(p, cx + chips[k].x(), cy + chips[k].y(), chip);
}

void drawOcarina(QPainter& p, QPointF centre) {
  const int cx = ix(centre.x());
  const int cy = ix(centre.y());
  const QColor clay(0x8f, 0xb0, 0xdc);
  const QColor line(0x2c, 0x3c, 0x6a);
  p.setPen(QPen(line, 1));
  p.setBrush(clay);
  p.drawEllipse(QRect(cx - 4, cy - 3, 11, 6));
  p.drawRect(cx - 7, cy - 1, 3, 2);
  pixel(p, cx - 1, cy - 1, line);
  pixel(p, cx + 1, cy - 1, line);
  pixel(p, cx + 3, cy - 1, line);
  pixel(p, cx, cy - 2, QColor(0xe0, 0xf0, 0xff));
}

void drawSack(QPainter& p, QPointF centre) {
  const int cx = ix(centre.x());
  const int cy = ix(centre.y());
  p.setPen(QPen(QColor(0x40, 0x18, 0x18), 1));
  p.setBrush(QColor(0xe0, 0x40, 0x40));
  p.drawEllipse(QRect(cx - 3, cy - 3, 6, 6));
  pixel(p, cx - 1, cy - 1, QColor(0xf8, 0xe0, 0x40));
  pixel(p, cx + 1, cy + 1, QColor(0x40, 0xb0, 0x60));
  pixel(p, cx + 1, cy - 1, QColor(0xf8, 0xe0, 0x40));
}

// The coiled and hanging stages are rings at the hand. Any other stage draws the spinning loop
// around loopCentre, timed by phase.
void drawLasso(QPainter& p, QPointF hand, QPointF loopCentre, int stage, double phase) {
  if (stage == lassoCoiled) {
    ring(p, QRectF(ix(hand.x()) - 4, ix(hand.y()) - 2, 9, 10));
    return;
  }
  if (stage == lassoHanging) {
    ring(p, QRectF(ix(hand.x()) - 5, ix(hand.y()) + 2, 10, 13));
    return;
  }
  const double angle = phase * 2 * std::numbers::pi;
  // The loop's width swings between 32 and 40 twice per turn. Phase 0 gives 40 and phase 0.25
  // gives 32.
  const double w = 36 + 4 * std::cos(angle * 2);
  const double h = 9;
  const QRectF loop(ix(loopCentre.x() - w / 2), ix(loopCentre.y() - h / 2), ix(w), h);
  ring(p, loop);
  // The knot goes round the loop's edge once per phase cycle.
  const QPointF knot(loopCentre.x() + std::cos(angle) * w / 2,
                     loopCentre.y() + std::sin(angle) * h / 2);
  // The rope runs from the hand to a point 4 px inside the loop's right end.
  rope(p, hand, QPointF(loopCentre.x() + w / 2 - 4, loopCentre.y() + 2));
  p.fillRect(ix(knot.x()) - 1, ix(knot.y()) - 1, 3, 3, kRopeLine);
  // Swish marks outside the loop, moving with the spin.
  const QColor swish(255, 255, 255, 200);
  for (int k = 0; k < 2; ++k) {
    // Two marks on opposite sides of the loop, 1.2 rad ahead of the knot. They sit 4 px beyond the
    // loop's half-width and 3 px beyond its half-height.
    const double a = angle + std::numbers::pi * k + 1.2;
    const int sx = ix(loopCentre.x() + std::cos(a) * (w / 2 + 4));
    const int sy = ix(loopCentre.y() + std::sin(a) * (h / 2 + 3));
    hline(p, sx - 2, sx + 2, sy, swish);
  }
}

}  // namespace tuvo::spritegen

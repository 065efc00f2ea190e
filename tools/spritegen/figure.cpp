/*
 * Builds a figure's joint positions from a pose and draws pixel-art shapes, face features and
 * floating effects with a QPainter. makeRig places every joint relative to the middle of the
 * cell's bottom edge, and the shape helpers round coordinates to whole pixels so outlines stay
 * sharp. The face and effect routines are built from pixel, hline and glyph, which fill 1-pixel
 * rectangles directly. The effects take a phase and place each piece along a rising path by its
 * own offset phase.
 */
#include "tools/spritegen/figure.h"

#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>
#include <numbers>

namespace tuvo::spritegen {

namespace {

double radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

// Angle 0 points straight down and 180 straight up; side mirrors the sweep, so side 1 at 90
// degrees with length 13 gives a hand 13 px to the right at shoulder height.
QPointF armEnd(QPointF shoulder, double side, double angle, double length) {
  return shoulder +
         QPointF(side * std::sin(radians(angle)) * length, std::cos(radians(angle)) * length);
}

// std::round sends halves away from zero, so -2.5 becomes -3.
QPointF snap(QPointF point) {
  return QPointF(std::round(point.x()), std::round(point.y()));
}

void strokeShape(QPainter& p, const QPainterPath& path, QColor fill, QColor line) {
  p.setPen(QPen(line, 1));
  p.setBrush(fill);
  p.drawPath(path);
}

}  // namespace

// Sitting ignores crouch, jump and foot offsets. Standing with the default Build and no crouch or
// jump puts the hip at -17, the feet at x = -6 and 6 and y = -3, the chest at -39 and the
// shoulders at x = -11 and 11, y = -33; a jump of 6 lifts all of these by 6.
Rig makeRig(const Pose& pose, const Build& build) {
  Rig rig{};
  const double lift = pose.jump;
  rig.face = pose.facing * 4.0;
  if (pose.sitting) {
    rig.hipY = -6;
    rig.footL = QPointF(-build.legSpread - 3, -4);
    rig.footR = QPointF(build.legSpread + 3, -4);
  } else {
    rig.hipY = -17 + pose.crouch - lift;
    rig.footL = QPointF(-build.legSpread + pose.footL.dx, -3 - pose.footL.lift - lift);
    rig.footR = QPointF(build.legSpread + pose.footR.dx, -3 - pose.footR.lift - lift);
    // Any non-zero facing pulls each foot 3 px towards the middle.
    if (pose.facing != 0) {
      // Seen from the side the feet sit closer together.
      rig.footL.rx() += 3;
      rig.footR.rx() -= 3;
    }
  }
  rig.chestY = rig.hipY - build.bodyH + pose.bodyDy;
  rig.shoulderL = QPointF(-build.bodyW / 2 + 3, rig.chestY + 6);
  rig.shoulderR = QPointF(build.bodyW / 2 - 3, rig.chestY + 6);
  // Raised arms are drawn behind the head, so they reach further to clear it.
  const auto length = [&build](double angle, double reach) {
    // Example: a raised arm at 150 degrees with reach 0 is 13 + 0 + 6 = 19 px long.
    return build.armLength + reach + (armBehindHead(angle) ? 6.0 : 0.0);
  };
  // Only the hands are snapped; shoulders, hip, feet and head keep fractional values.
  rig.handL = snap(armEnd(rig.shoulderL, -1, pose.armL, length(pose.armL, pose.reachL)));
  rig.handR = snap(armEnd(rig.shoulderR, 1, pose.armR, length(pose.armR, pose.reachR)));
  // With the default Build and no offsets the head centre is at y = -39 + 3 - 15.5 = -51.5, so the
  // head overlaps the top of the body.
  rig.head =
      QPointF(pose.headDx + pose.facing * 1.0, rig.chestY + 2 - build.headH / 2 + 1 + pose.headDy);
  return rig;
}

// Each edge of the bounding box is rounded separately; the default head at y -51.5 with height 31
// gets its top at round(-67) = -67.
void ellipse(QPainter& p, QPointF centre, double w, double h, QColor fill, QColor line) {
  p.setPen(QPen(line, 1));
  p.setBrush(fill);
  p.drawEllipse(QRectF(std::round(centre.x() - w / 2), std::round(centre.y() - h / 2),
                       std::round(w), std::round(h)));
}

// The stroker turns the snapped segment into a round-capped outline of the given width, and
// simplified merges its overlapping pieces so the 1-px outline is traced once around the whole
// capsule.
void capsule(QPainter& p, QPointF a, QPointF b, double width, QColor fill, QColor line) {
  QPainterPath path;
  path.moveTo(snap(a));
  path.lineTo(snap(b));
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  strokeShape(p, stroker.createStroke(path).simplified(), fill, line);
}

// Each vertex is snapped before drawing.
void polygon(QPainter& p, std::initializer_list<QPointF> points, QColor fill, QColor line) {
  QPolygonF poly;
  for (const QPointF& point : points) poly << snap(point);
  p.setPen(QPen(line, 1));
  p.setBrush(fill);
  p.drawPolygon(poly);
}

void pixel(QPainter& p, int x, int y, QColor c) {
  p.fillRect(x, y, 1, 1, c);
}

// Both ends are included and may come in either order: x0 = 2, x1 = 0 fills 3 pixels from x = 0.
void hline(QPainter& p, int x0, int x1, int y, QColor c) {
  if (x1 < x0) std::swap(x0, x1);
  p.fillRect(x0, y, x1 - x0 + 1, 1, c);
}

QColor darker(QColor c, int percent) {
  return c.darker(percent);
}

// Non-'#' characters are transparent and rows may differ in length. Every 3x3 border block is
// painted before any fill, so a block around one set pixel never covers the fill of a neighbouring
// one; the border reaches one pixel outside the bitmap on each side.
void glyph(QPainter& p, std::initializer_list<const char*> rows, int x, int y, QColor fill,
           QColor border) {
  int row = 0;
  for (const char* line : rows) {
    for (int col = 0; line[col] != '\0'; ++col) {
      if (line[col] != '#') continue;
      p.fillRect(x + col - 1, y + row - 1, 3, 3, border);
    }
    ++row;
  }
  row = 0;
  for (const char* line : rows) {
    for (int col = 0; line[col] != '\0'; ++col) {
      if (line[col] == '#') pixel(p, x + col, y + row, fill);
    }
    ++row;
  }
}

// Open, lookUp, wide and half move with lookDx and lookDy; closed, happy and squeeze are drawn at
// cx, cy and ignore the look offsets. The half lid line stays centred on cx but follows the
// lowered y.
void eye(QPainter& p, int cx, int cy, Eyes eyes, int lookDx, int lookDy, QColor ink, QColor lid) {
  const QColor shine(255, 255, 255);
  const int x = cx + lookDx;
  const int y = cy + lookDy;
  switch (eyes) {
    case Eyes::open:
    case Eyes::lookUp: {
      const int up = eyes == Eyes::lookUp ? -1 : 0;
      p.fillRect(x - 1, y - 2 + up, 3, 5, ink);
      pixel(p, x, y - 2 + up, shine);
      break;
    }
    case Eyes::wide:
      p.fillRect(x - 1, y - 3, 3, 7, ink);
      p.fillRect(x - 2, y - 2, 5, 5, ink);
      p.fillRect(x - 1, y - 2, 2, 2, shine);
      break;
    case Eyes::half:
      p.fillRect(x - 1, y, 3, 2, ink);
      hline(p, cx - 2, cx + 2, y - 1, lid);
      break;
    case Eyes::closed:
      pixel(p, cx - 2, cy, ink);
      hline(p, cx - 1, cx + 1, cy + 1, ink);
      pixel(p, cx + 2, cy, ink);
      break;
    case Eyes::happy:
      pixel(p, cx - 2, cy + 1, ink);
      hline(p, cx - 1, cx + 1, cy, ink);
      pixel(p, cx + 2, cy + 1, ink);
      break;
    case Eyes::squeeze:
      hline(p, cx - 2, cx + 1, cy, ink);
      pixel(p, cx + 2, cy - 1, ink);
      pixel(p, cx + 2, cy + 1, ink);
      break;
  }
}

// Grin is 5 wide with 1 px of inside colour on its bottom row; cheer is 7 wide and 4 tall with 3
// px of inside. Yawn grows from 3x3 at open 0 to 7x10 at open 1, shows the inside only from height
// 6 (open at least about 0.36), and leaves the painter with no pen and an ink brush.
void mouth(QPainter& p, int cx, int cy, Mouth mouth, double open, QColor ink, QColor inside) {
  switch (mouth) {
    case Mouth::smile:
      pixel(p, cx - 2, cy, ink);
      hline(p, cx - 1, cx + 1, cy + 1, ink);
      pixel(p, cx + 2, cy, ink);
      break;
    case Mouth::smug:
      hline(p, cx - 2, cx, cy + 1, ink);
      pixel(p, cx + 1, cy, ink);
      pixel(p, cx + 2, cy - 1, ink);
      break;
    case Mouth::flat:
      hline(p, cx - 1, cx + 1, cy, ink);
      break;
    case Mouth::smallO:
      p.fillRect(cx - 1, cy - 1, 2, 3, ink);
      break;
    case Mouth::grin:
    case Mouth::cheer: {
      const int w = mouth == Mouth::cheer ? 7 : 5;
      const int h = mouth == Mouth::cheer ? 4 : 3;
      p.fillRect(cx - w / 2, cy - 1, w, 1, ink);
      p.fillRect(cx - w / 2 + 1, cy, w - 2, h - 1, ink);
      p.fillRect(cx - w / 2 + 2, cy + h - 2, w - 4, 1, inside);
      break;
    }
    case Mouth::open:
      p.fillRect(cx - 2, cy - 1, 4, 4, ink);
      p.fillRect(cx - 1, cy + 1, 2, 1, inside);
      break;
    case Mouth::yawn: {
      const int h = 3 + static_cast<int>(std::round(open * 7));
      const int w = 3 + static_cast<int>(std::round(open * 4));
      const int top = cy - h / 2;
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawEllipse(QRect(cx - w / 2, top, w, h));
      if (h >= 6) p.fillRect(cx - w / 2 + 2, top + h - 3, w - 3, 2, inside);
      break;
    }
    // Open above 0.5 shows an open mouth, above 0.2 a line, otherwise a zigzag.
    case Mouth::chew:
      if (open > 0.5) {
        p.fillRect(cx - 2, cy - 1, 4, 3, ink);
        p.fillRect(cx - 1, cy, 2, 1, inside);
      } else if (open > 0.2) {
        hline(p, cx - 2, cx + 2, cy, ink);
        pixel(p, cx, cy + 1, ink);
      } else {
        pixel(p, cx - 2, cy + 1, ink);
        pixel(p, cx - 1, cy, ink);
        pixel(p, cx, cy + 1, ink);
        pixel(p, cx + 1, cy, ink);
        pixel(p, cx + 2, cy + 1, ink);
      }
      break;
  }
}

// Two Zs run half a cycle apart; each drifts 10 px right and 24 px up with a 2 px wobble, drawn
// small for the first 45% of its cycle and large after.
void sleepingZs(QPainter& p, QPointF from, double phase) {
  const QColor fill(236, 242, 255);
  const QColor border(58, 72, 120);
  for (int k = 0; k < 2; ++k) {
    const double t = std::fmod(phase + k * 0.5, 1.0);
    const int x = static_cast<int>(std::round(from.x() + t * 10 + std::sin(t * 6.0) * 2));
    const int y = static_cast<int>(std::round(from.y() - t * 24));
    if (t < 0.45) {
      glyph(p, {"####", "  # ", " #  ", "####"}, x, y, fill, border);
    } else {
      glyph(p, {"######", "    # ", "   #  ", "  #   ", " #    ", "######"}, x, y, fill, border);
    }
  }
}

// At most three notes, a third of a cycle apart, each rising 34 px from its own 4 px column; even
// notes use the first shape, odd notes the second.
void musicNotes(QPainter& p, QPointF from, double phase, int count) {
  const QColor border(40, 30, 70);
  const QColor fills[3] = {QColor(255, 214, 90), QColor(140, 220, 255), QColor(255, 150, 200)};
  for (int k = 0; k < count && k < 3; ++k) {
    const double t = std::fmod(phase + k / 3.0, 1.0);
    const int x = static_cast<int>(std::round(from.x() + k * 4 + std::sin(t * 7.0 + k) * 3));
    const int y = static_cast<int>(std::round(from.y() - t * 34));
    if (k % 2 == 0) {
      glyph(p, {"  ##", "  # #", "  #", "  #", "###", "##"}, x, y, fills[k], border);
    } else {
      glyph(p, {" ####", " #  #", " #  #", "## ##", "#  #"}, x, y, fills[k], border);
    }
  }
}

// The four spots' cycles are a quarter apart and each is big for half its cycle, so for a phase in
// [0, 1) exactly two are big. Positions are truncated toward zero, not rounded.
void sparkles(QPainter& p, QPointF centre, double phase) {
  const QColor fill(255, 240, 130);
  const QColor border(150, 100, 20);
  const QPointF spots[4] = {{-22, -10}, {21, -16}, {-17, 8}, {24, 6}};
  for (int k = 0; k < 4; ++k) {
    const bool big = std::fmod(phase + k * 0.25, 1.0) < 0.5;
    const int x = static_cast<int>(centre.x() + spots[k].x());
    const int y = static_cast<int>(centre.y() + spots[k].y());
    if (big) {
      glyph(p, {"  #  ", "  #  ", "## ##", "  #  ", "  #  "}, x - 2, y - 2, fill, border);
    } else {
      glyph(p, {" # ", "# #", " # "}, x - 1, y - 1, fill, border);
    }
  }
}

// at is the top-left of the mark, truncated toward zero.
void exclamation(QPainter& p, QPointF at) {
  glyph(p, {"##", "##", "##", "##", "  ", "##"}, static_cast<int>(at.x()), static_cast<int>(at.y()),
        QColor(255, 90, 80), QColor(90, 20, 20));
}

// In armEnd's angles this is a hand above shoulder height, up to just past straight up: 150 is
// behind the head, while 90 and the 208 used for a hand at the mouth are not.
bool armBehindHead(double angle) {
  return angle > 100 && angle < 185;
}

}  // namespace tuvo::spritegen

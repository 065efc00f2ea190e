/*
 * Works out and draws a speech bubble in ink: a rounded body plus a triangular tail aimed at the
 * speaker's mouth. aimedTail picks which side of the body faces the mouth, slides the tail's base
 * along that side toward the mouth, and tilts the tip toward it. inkBubblePath joins body and tail
 * into one shape. paintInkBubble fills that shape and strokes its edge.
 */
#include "app/core/widgets/ink/tuvo_ink_bubble.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QPen>

namespace tuvo {
namespace {

// The tail's base is 14 wide. It starts 2 inside the body and its tip reaches 9 out along the
// tilted direction.
constexpr double kHalfBase = 7;
constexpr double kBaseInset = 2;
constexpr double kTipLength = 9;
constexpr double kMaxTilt = std::numbers::pi / 4;
// The tail leaves the bottom for a vertical side when the sideways gap is more than 1.4 times the
// drop below the body. That vertical side needs at least 14 of straight edge between its corners.
constexpr double kSideSwitchRatio = 1.4;
constexpr double kShortestSide = 14;

enum class Side { top, bottom, left, right };

// `value` clamped to [low, high]; the midpoint of the side when the side is too short for the
// clamp (low above high).
double clampOrMiddle(double value, double low, double high, double middle) {
  if (low > high) return middle;
  return std::clamp(value, low, high);
}

double dot(QPointF a, QPointF b) {
  return a.x() * b.x() + a.y() * b.y();
}

}  // namespace

InkBubbleTail aimedTail(const InkRoundedRect& body, QPointF mouth, double headTop) {
  const QRectF& o = body.outer;
  const double rx = body.radiusX;
  const double ry = body.radiusY;
  const double mx = mouth.x();
  const double my = mouth.y();

  const bool withinX = o.left() <= mx && mx <= o.right();
  // Unlike withinX, the right and bottom edges count as outside here.
  const bool mouthInside = o.left() <= mx && mx < o.right() && o.top() <= my && my < o.bottom();
  // The body overlaps the speaker's head: a tilted tail would cut across the face.
  const bool covering = mouthInside || (withinX && headTop < o.bottom() && my > o.top());

  Side side;
  // Worked example: body (0,0)-(100,60) with radii 10, mouth (50,90), head top 100 (not above the
  // bottom, so not covering). The mouth is below the body, so the tail goes on the bottom.
  if (covering || my > o.bottom()) {
    side = Side::bottom;
  } else if (my < o.top()) {
    side = Side::top;
  } else if (mx >= o.left()) {
    side = Side::right;
  } else {
    side = Side::left;
  }

  // A mouth far off to the side and only a little below: the tail comes out of the nearer
  // vertical side instead of bending past 45° under the body.
  if (side == Side::bottom && !covering && !withinX) {
    const double gap = mx < o.left() ? o.left() - mx : mx - o.right();
    // Worked example: the same body with the mouth at (130,70). The gap is 30, which is more than
    // 1.4 × 10 = 14, and the side has 60 − 20 = 40 ≥ 14 of straight edge, so the tail switches to
    // the right side.
    if (gap > kSideSwitchRatio * (my - o.bottom()) && o.height() - 2 * ry >= kShortestSide) {
      side = mx < o.left() ? Side::left : Side::right;
    }
  }

  // Keeps the base's half-width clear of the rounded corners. For the example: x = clamp(50, 17,
  // 83) = 50. For the right-side case: y = clamp(70, 17, 43) = 43.
  const double x = clampOrMiddle(mx, o.left() + rx + kHalfBase, o.right() - rx - kHalfBase,
                                 (o.left() + o.right()) / 2);
  const double y = clampOrMiddle(my, o.top() + ry + kHalfBase, o.bottom() - ry - kHalfBase,
                                 (o.top() + o.bottom()) / 2);
  QPointF normal;
  QPointF base;
  switch (side) {
    case Side::top:
      normal = {0, -1};
      base = {x, o.top()};
      break;
    case Side::bottom:
      normal = {0, 1};
      base = {x, o.bottom()};
      break;
    case Side::right:
      normal = {1, 0};
      base = {o.right(), y};
      break;
    case Side::left:
      normal = {-1, 0};
      base = {o.left(), y};
      break;
  }
  const QPointF tangent =
      (side == Side::top || side == Side::bottom) ? QPointF(1, 0) : QPointF(0, 1);

  double tilt = 0;
  if (!covering) {
    const QPointF d = mouth - base;
    // The angle from the outward normal toward the mouth, measured in the side's own frame. For
    // the example, d = (0,30), so the tilt is 0.
    tilt = std::clamp(std::atan2(dot(d, tangent), dot(d, normal)), -kMaxTilt, kMaxTilt);
  }
  const QPointF direction = normal * std::cos(tilt) + tangent * std::sin(tilt);
  // Insetting the base corners makes the union overlap the body, so no seam shows between them.
  // The example gives base (43,58)-(57,58) and tip (50,69).
  const QPointF middle = base - kBaseInset * normal;
  return InkBubbleTail{middle - kHalfBase * tangent, base + kTipLength * direction,
                       middle + kHalfBase * tangent};
}

QPainterPath inkBubblePath(const InkRoundedRect& body, const std::optional<InkBubbleTail>& tail) {
  QPainterPath path;
  path.addRoundedRect(body.outer, body.radiusX, body.radiusY);
  if (!tail) return path;

  QPainterPath triangle;
  triangle.moveTo(tail->baseStart);
  triangle.lineTo(tail->tip);
  triangle.lineTo(tail->baseEnd);
  triangle.closeSubpath();
  // Qt's united merges the two shapes into one outline.
  return path.united(triangle);
}

void paintInkBubble(QPainter& painter, const QPainterPath& path, const QColor& fill) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.fillPath(path, fill);
  QPen pen(QColor::fromRgba(kInkColor), kInkStrokeWidth);
  pen.setJoinStyle(Qt::RoundJoin);
  // Round joins keep the sharp tail corners from spiking out.
  pen.setCapStyle(Qt::FlatCap);
  painter.strokePath(path, pen);
  painter.restore();
}

}  // namespace tuvo

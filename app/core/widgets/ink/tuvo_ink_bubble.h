#pragma once

#include <optional>

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace tuvo {

// A rectangle with rounded corners. Every corner has the same radii.
struct InkRoundedRect {
  QRectF outer;
  double radiusX = 0;
  double radiusY = 0;
};

// The triangle that points from the bubble's body at the speaker. The base corners lie inside
// the body, the tip outside.
struct InkBubbleTail {
  QPointF baseStart;
  QPointF tip;
  QPointF baseEnd;

  bool operator==(const InkBubbleTail&) const = default;
};

// The colour and width of every ink outline.
inline constexpr QRgb kInkColor = 0xFF2A2230;
inline constexpr double kInkStrokeWidth = 2.0;

// The tail on the side of `body` that faces the mouth, tilted towards it by at most 45°. Mouth
// and head top are in the body's coordinates. A body that covers the speaker's head gets a tail
// straight down from its bottom.
InkBubbleTail aimedTail(const InkRoundedRect& body, QPointF mouth, double headTop);

// One outline around body and tail: their union, without the edge between them.
QPainterPath inkBubblePath(const InkRoundedRect& body, const std::optional<InkBubbleTail>& tail);

// Fills `path` with `fill`, then draws its outline in ink.
void paintInkBubble(QPainter& painter, const QPainterPath& path, const QColor& fill);

}  // namespace tuvo

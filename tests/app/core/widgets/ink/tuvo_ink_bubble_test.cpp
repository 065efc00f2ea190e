/*
 * Checks the geometry of a speech bubble. aimedTail picks the side of a rounded body that faces a
 * mouth point and places a 14-wide triangular tail aimed at it. inkBubblePath joins the body and
 * tail into one outline, and paintInkBubble fills that outline and inks its edge. Vertex positions
 * are compared to within 1e-5, and painting is checked by sampling pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QLineF>
#include <optional>

#include <QImage>
#include <QPainter>

#include "app/core/widgets/ink/tuvo_ink_bubble.h"

using namespace tuvo;

namespace {

// The body is placed at the origin, with the same corner radius on both axes.
InkRoundedRect body(double width, double height, double radius = 16) {
  return InkRoundedRect{QRectF(0, 0, width, height), radius, radius};
}

void expectNear(QPointF actual, QPointF expected, const char* what) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-5) << what;
  EXPECT_NEAR(actual.y(), expected.y(), 1e-5) << what;
}

TEST(AimedTailTest, PicksTheSideAndTiltForEveryPlaceOfTheMouth) {
  // Straight below, the base is centred on the mouth's x: 120 ± 7 gives 113 to 127, with y 78
  // lying 2 inside the bottom edge at 80. Near a corner, the base is clamped clear of the 16
  // radius, to 170..184 on the right (200 − 16 = 184) and 16..30 on the left.
  const struct {
    const char* name;
    InkRoundedRect body;
    QPointF mouth;
    double headTop;
    InkBubbleTail expected;
  } cases[] = {
      {"straight below", body(200, 80), {120, 130}, 120, {{113, 78}, {120, 89}, {127, 78}}},
      {"below, base clamped and tilted",
       body(200, 80),
       {190, 100},
       95,
       {{170, 78}, {181.904895, 87.545993}, {184, 78}}},
      {"below right, tilt held at 45 degrees",
       body(200, 80),
       {230, 120},
       110,
       {{170, 78}, {183.363961, 86.363961}, {184, 78}}},
      {"lower left, too deep to switch sides",
       body(200, 80),
       {-10, 120},
       110,
       {{16, 78}, {17.272553, 86.94236}, {30, 78}}},
      {"lower left, switched to the left side",
       body(200, 80),
       {-30, 90},
       85,
       {{2, 50}, {-6.363961, 63.363961}, {2, 64}}},
      {"lower left, body too short to switch",
       body(200, 40),
       {-30, 50},
       45,
       {{16, 38}, {16.636039, 46.363961}, {30, 38}}},
      {"lower right, switched to the right side",
       body(200, 80),
       {250, 90},
       85,
       {{198, 50}, {207.511485, 61.95758}, {198, 64}}},
      {"covering the head", body(200, 80), {60, 100}, 50, {{53, 78}, {60, 89}, {67, 78}}},
      {"mouth inside the body", body(200, 80), {100, 40}, 200, {{93, 78}, {100, 89}, {107, 78}}},
      {"above", body(200, 80), {50, -40}, -60, {{43, 2}, {50, -9}, {57, 2}}},
      {"right, level with the body",
       body(200, 80),
       {260, 40},
       10,
       {{198, 33}, {209, 40}, {198, 47}}},
      {"right of a short body: middle of the side",
       body(200, 40),
       {260, 10},
       0,
       {{198, 13}, {208.877545, 18.520409}, {198, 27}}},
      {"left, level with the body", body(200, 80), {-50, 30}, 0, {{2, 23}, {-9, 30}, {2, 37}}},
      {"below a body too narrow for the clamp",
       body(40, 80),
       {35, 120},
       100,
       {{13, 78}, {23.160111, 88.426963}, {27, 78}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const InkBubbleTail tail = aimedTail(c.body, c.mouth, c.headTop);
    expectNear(tail.baseStart, c.expected.baseStart, "baseStart");
    expectNear(tail.tip, c.expected.tip, "tip");
    expectNear(tail.baseEnd, c.expected.baseEnd, "baseEnd");
    // The base is always 14 long and the tip 9 beyond the edge, whatever the tilt.
    EXPECT_NEAR(QLineF(tail.baseStart, tail.baseEnd).length(), 14, 1e-9);
    const QPointF baseCentre = (tail.baseStart + tail.baseEnd) / 2;
    const QPointF along = (tail.baseEnd - tail.baseStart) / 14;
    // Turns the unit vector along the base by 90° and flips it if needed so it points toward the
    // tip.
    QPointF outward(along.y(), -along.x());
    if (QPointF::dotProduct(outward, tail.tip - baseCentre) < 0) outward = -outward;
    // The base sits 2 inside the edge and the tip 9 beyond it. Straight below, the base centre
    // (120, 78) moved 2 outward reaches the edge at (120, 80), and the tip (120, 89) lies 9
    // further on.
    EXPECT_NEAR(QLineF(baseCentre + 2 * outward, tail.tip).length(), 9, 1e-9);
  }
}

TEST(AimedTailTest, AnOffsetBodyUsesItsOwnEdges) {
  const InkRoundedRect offset{QRectF(40, 30, 200, 80), 16, 16};
  const InkBubbleTail tail = aimedTail(offset, {160, 160}, 150);
  // The bottom edge is at 30 + 80 = 110, so the base is at 108 and the tip at 119.
  expectNear(tail.baseStart, {153, 108}, "baseStart");
  expectNear(tail.tip, {160, 119}, "tip");
  expectNear(tail.baseEnd, {167, 108}, "baseEnd");
}

TEST(InkBubblePathTest, WithoutATailTheOutlineIsExactlyTheRoundedRectangle) {
  const InkRoundedRect b{QRectF(1, 1, 120, 60), 16, 16};
  QPainterPath expected;
  expected.addRoundedRect(b.outer, 16, 16);
  // Path equality compares element by element, so the outline must be built the same way as
  // addRoundedRect.
  EXPECT_EQ(inkBubblePath(b, std::nullopt), expected);
}

TEST(InkBubblePathTest, BodyAndTailBecomeOneContour) {
  const InkRoundedRect b{QRectF(10, 10, 200, 80), 16, 16};
  const QPainterPath path = inkBubblePath(b, aimedTail(b, {110, 140}, 130));
  int contours = 0;
  // Each moveTo opens a contour, so a single one means the tail is merged into the body's outline.
  for (int i = 0; i < path.elementCount(); ++i) {
    if (path.elementAt(i).isMoveTo()) ++contours;
  }
  EXPECT_EQ(contours, 1);
  // The body's bottom is at y 90, so (110, 96) is covered only by the tail.
  EXPECT_TRUE(path.contains(QPointF(110, 96)));  // inside the tail
  EXPECT_TRUE(path.contains(QPointF(30, 50)));   // inside the body
}

TEST(PaintInkBubbleTest, TheTailJoinsTheBodyWithoutAnInnerEdge) {
  const InkRoundedRect b{QRectF(10, 10, 200, 80), 16, 16};
  const InkBubbleTail tail = aimedTail(b, {110, 140}, 130);
  QImage image(240, 130, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    paintInkBubble(painter, inkBubblePath(b, tail), QColor(Qt::white));
  }
  const QColor ink = QColor::fromRgba(kInkColor);
  auto isInk = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    // Antialiasing blends the stroke, so only red and blue are compared, with a tolerance, and
    // alpha must be nearly opaque.
    return c.alpha() > 200 && std::abs(c.red() - ink.red()) < 40 &&
           std::abs(c.blue() - ink.blue()) < 40;
  };
  auto isFill = [&](int x, int y) { return image.pixelColor(x, y) == QColor(Qt::white); };

  // Where the tail meets the body the body's bottom edge is gone: only fill...
  for (int y = 86; y <= 94; ++y) EXPECT_TRUE(isFill(110, y)) << "y " << y;
  // ...while the rest of the bottom edge, the tail's sides and its tip are inked.
  EXPECT_TRUE(isInk(60, 89) || isInk(60, 90));
  EXPECT_TRUE(isInk(110, 99) || isInk(110, 98));
  EXPECT_TRUE(isFill(110, 50));
  // Outside the outline nothing is painted.
  EXPECT_EQ(image.pixelColor(90, 100).alpha(), 0);
  EXPECT_EQ(image.pixelColor(3, 3).alpha(), 0);
}

}  // namespace

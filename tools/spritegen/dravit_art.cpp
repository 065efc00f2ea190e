// Dravit: an eager, bookish little sea-dragon with round glasses, ear-fins, a crest and a
// curled tail.
#include <cmath>

#include "tools/spritegen/body_parts.h"
#include "tools/spritegen/characters.h"
#include "tools/spritegen/figure.h"

namespace tuvo::spritegen {

namespace {

// The proportions makeRig() builds Dravit's rig from. The head height also places the crest and
// headTop.
const Build kBuild{
    .headW = 36, .headH = 31, .bodyW = 28, .bodyH = 22, .armLength = 13, .legSpread = 6};

void tail(QPainter& p, const Rig& rig, const Pose& pose, const Look& look, QColor line) {
  const double y = rig.hipY;
  // The sitting tail lies along the ground at fixed coordinates. The standing tail starts from
  // hipY, so it rises and falls with jumps and crouches.
  if (pose.sitting) {
    capsule(p, {-10, y + 1}, {-20, -3}, 8, look.main, line);
    capsule(p, {-20, -3}, {-27, -6}, 6, look.main, line);
    polygon(p, {{-26, -8}, {-32, -12}, {-31, -4}}, look.extra, darker(look.extra));
    return;
  }
  capsule(p, {-9, y}, {-18, y - 3}, 8, look.main, line);
  capsule(p, {-18, y - 3}, {-23, y - 11}, 6, look.main, line);
  polygon(p, {{-22, y - 13}, {-28, y - 19}, {-25, y - 10}}, look.extra, darker(look.extra));
}

// side is -1 or 1 and mirrors every x offset. The fin begins 15 px out from the head centre, and
// the head ellipse drawn later covers its inner edge.
void earFin(QPainter& p, QPointF head, double side, const Look& look) {
  const double x = head.x() + side * 15;
  const double y = head.y();
  polygon(p,
          {{x, y - 6},
           {x + side * 11, y - 12},
           {x + side * 7, y - 4},
           {x + side * 11, y + 1},
           {x + side * 6, y + 3},
           {x, y + 4}},
          look.accent, darker(look.accent));
}

void crest(QPainter& p, QPointF head, const Look& look) {
  const double top = head.y() - kBuild.headH / 2;
  for (int k = -1; k <= 1; ++k) {
    const double x = head.x() + k * 7 - 1;
    // The three spikes sit 7 px apart. The middle one peaks 5 px above the top of the head and the
    // outer two 3 px above it.
    polygon(p, {{x - 3, top + 3}, {x + 1, top - 5 + std::abs(k) * 2}, {x + 4, top + 3}},
            look.accent, darker(look.accent));
  }
}

void glasses(QPainter& p, QPointF head, double face, const Pose& pose, const Look& look) {
  const int ey = static_cast<int>(head.y()) + 1;
  // The two lens centres are 7 px either side of the face point, truncated to whole pixels so the
  // eyes land on the pixel grid.
  const int exs[2] = {static_cast<int>(head.x() + face) - 7, static_cast<int>(head.x() + face) + 7};
  const QColor lens(225, 245, 255);
  const QColor ink(0x1b, 0x1b, 0x2a);
  for (int ex : exs) {
    p.setPen(QPen(look.gear, 1));
    p.setBrush(lens);
    p.drawEllipse(QRect(ex - 5, ey - 5, 10, 10));
    // The eye is drawn inside each lens, and a white glint pixel goes at its top right.
    eye(p, ex, ey, pose.eyes, pose.lookDx, pose.lookDy, ink, darker(look.main, 130));
    pixel(p, ex + 3, ey - 3, QColor(255, 255, 255));
  }
  // The bridge joins the inner edges of the two lenses, 1 px above their centres.
  hline(p, exs[0] + 5, exs[1] - 5, ey - 1, look.gear);
  // Temple arms run back to the ear-fins.
  hline(p, exs[0] - 8, exs[0] - 6, ey - 2, look.gear);
  hline(p, exs[1] + 6, exs[1] + 8, ey - 2, look.gear);
}

void neckAccessory(QPainter& p, const Rig& rig, const Look& look) {
  const double y = rig.chestY + 2;
  switch (look.accessory) {
    case Accessory::scarf: {
      ellipse(p, {0, y}, 26, 7, look.trim, darker(look.trim));
      capsule(p, {-7, y + 2}, {-10, y + 11}, 5, look.trim, darker(look.trim));
      hline(p, -12, -8, static_cast<int>(y) + 7, QColor(255, 255, 255));
      hline(p, -8, 8, static_cast<int>(y), QColor(255, 255, 255));
      break;
    }
    case Accessory::bowTie:
      polygon(p, {{0, y + 1}, {-7, y - 3}, {-7, y + 5}}, look.trim, darker(look.trim));
      polygon(p, {{0, y + 1}, {7, y - 3}, {7, y + 5}}, look.trim, darker(look.trim));
      ellipse(p, {0, y + 1}, 4, 4, look.trim.lighter(130), darker(look.trim));
      break;
    // Other accessories are not worn at the neck; the quill, for one, is drawn with the head.
    default:
      break;
  }
}

void quill(QPainter& p, QPointF head, const Look& look) {
  // The feather is anchored 13 px right of and 8 px above the head centre. It is drawn last inside
  // the head block, so it overlaps the head and tilts with it.
  const double x = head.x() + 13;
  const double y = head.y() - 8;
  // A curved feather: a broad vane with notches, its shaft, and an inked nib.
  const QColor vane(0xf4, 0xf6, 0xff);
  const QColor edge = look.trim;
  polygon(p,
          {{x + 1, y},
           {x - 1, y - 8},
           {x + 1, y - 16},
           {x + 6, y - 23},
           {x + 9, y - 24},
           {x + 9, y - 17},
           {x + 7, y - 9},
           {x + 3, y}},
          vane, edge);
  p.setPen(QPen(darker(edge, 150), 1));
  p.drawLine(QPointF(x + 2, y + 1), QPointF(x + 7, y - 21));
  pixel(p, static_cast<int>(x), static_cast<int>(y - 10), edge);
  pixel(p, static_cast<int>(x + 7), static_cast<int>(y - 14), edge);
  pixel(p, static_cast<int>(x + 2), static_cast<int>(y - 17), edge);
  // A short dark nib hangs just below the base of the shaft.
  capsule(p, {x + 2, y + 1}, {x + 1, y + 5}, 2, QColor(0x2a, 0x22, 0x3a), QColor(0x2a, 0x22, 0x3a));
}

}  // namespace

void paintDravit(QPainter& p, const Look& look, const Pose& pose) {
  const Rig rig = makeRig(pose, kBuild);
  const QColor line = darker(look.main, 260);
  // 4 px above the top of the head ellipse. The lasso, the z's and the exclamation mark are placed
  // from this line.
  const double headTop = rig.head.y() - kBuild.headH / 2 - 4;

  // Everything is painted back to front: tail, legs and far arms, body, head, front arms, prop,
  // hands, then effects.
  tail(p, rig, pose, look, line);
  legs(p, rig, pose, 7, look.main, look.main, line);
  arms(p, rig, pose, ArmLayer::behindBody, look.main, line, look.main, line);
  arms(p, rig, pose, ArmLayer::behindHead, look.main, line, look.main, line);

  // Body with its pale belly.
  const QPointF bodyCentre(0, (rig.chestY + rig.hipY + 4) / 2);
  // The body runs from chestY down to 4 px below the hips. With a chestY of -30 and a hipY of -10,
  // it is 24 tall and centred at -20.
  const double bodyH = rig.hipY + 4 - rig.chestY;
  ellipse(p, bodyCentre, kBuild.bodyW, bodyH, look.main, line);
  // The belly moves 0.7 of the face offset toward the facing side, sits 2 px lower and is 6 px
  // shorter than the body.
  ellipse(p, bodyCentre + QPointF(rig.face * 0.7, 2), 16, bodyH - 6, look.light,
          darker(look.light, 125));
  for (int k = 0; k < 3; ++k) {
    // Three belly stripes, 4 px apart, starting 3 px above the body centre.
    const int y = static_cast<int>(bodyCentre.y()) - 3 + k * 4;
    hline(p, static_cast<int>(rig.face * 0.7) - 4, static_cast<int>(rig.face * 0.7) + 4, y,
          darker(look.light, 118));
  }
  // Drawn after the body so that a sitting figure's soles cover it; for a standing pose this does
  // nothing.
  sittingFeet(p, rig, pose, look.main, line);
  neckAccessory(p, rig, look);

  // Head.
  {
    // Everything drawn until the block's closing brace rotates about the neck, and the destructor
    // restores the painter there.
    const HeadTilt tilt(p, rig, pose);
    earFin(p, rig.head, -1, look);
    earFin(p, rig.head, 1, look);
    crest(p, rig.head, look);
    ellipse(p, rig.head, kBuild.headW, kBuild.headH, look.main, line);
    // Snout highlight and nostrils.
    const int fx = static_cast<int>(std::round(rig.head.x() + rig.face));
    const int fy = static_cast<int>(std::round(rig.head.y()));
    ellipse(p, {fx + 0.0, fy + 9.0}, 14, 8, look.main.lighter(112), look.main.lighter(112));
    pixel(p, fx - 2, fy + 7, line);
    pixel(p, fx + 2, fy + 7, line);
    // Cheeks.
    const QColor blush(0xff, 0x8c, 0x9a);
    hline(p, fx - 13, fx - 11, fy + 7, blush);
    hline(p, fx + 11, fx + 13, fy + 7, blush);
    glasses(p, rig.head, rig.face, pose, look);
    mouth(p, fx, fy + 10, pose.mouth, pose.mouthOpen, QColor(0x2a, 0x14, 0x14),
          QColor(0xff, 0x7a, 0x8a));
    if (look.accessory == Accessory::quill) quill(p, rig.head, look);
  }

  // Front arms come after the head. The prop comes before the hands so the hands grip over it.
  arms(p, rig, pose, ArmLayer::inFront, look.main, line, look.main, line);
  heldProp(p, pose, rig, headTop);
  hands(p, rig, pose, look.main, line);
  effects(p, pose, rig, headTop);
}

}  // namespace tuvo::spritegen

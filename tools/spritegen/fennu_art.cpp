// Fennu: a cheerful fox-like adventurer with a wide-brimmed hat, a neckerchief and a big
// white-tipped tail.
#include <cmath>

#include "tools/spritegen/body_parts.h"
#include "tools/spritegen/characters.h"
#include "tools/spritegen/figure.h"

namespace tuvo::spritegen {

namespace {

// The proportions makeRig() builds Fennu's rig from. The head height also sets headTop.
const Build kBuild{
    .headW = 34, .headH = 28, .bodyW = 26, .bodyH = 21, .armLength = 13, .legSpread = 5};

void tail(QPainter& p, const Rig& rig, const Pose& pose, const Look& look, QColor line) {
  const QColor tip = look.light;
  // The sitting tail curls at fixed coordinates near the ground. The standing tail is built from
  // hipY and follows jumps and crouches.
  if (pose.sitting) {
    capsule(p, {-8, -6}, {-20, -6}, 10, look.main, line);
    capsule(p, {-20, -6}, {-26, -11}, 11, look.main, line);
    // The pale tip is drawn last, over the end of the second segment.
    ellipse(p, {-28, -14}, 9, 9, tip, darker(tip, 150));
    return;
  }
  const double y = rig.hipY;
  capsule(p, {-8, y}, {-18, y - 5}, 10, look.main, line);
  capsule(p, {-18, y - 5}, {-22, y - 16}, 12, look.main, line);
  ellipse(p, {-22, y - 21}, 10, 10, tip, darker(tip, 150));
}

void ear(QPainter& p, QPointF head, double side, const Look& look, QColor line) {
  // side is -1 or 1 and mirrors the ear. The inner triangle uses the accent colour for both fill
  // and outline, so it shows no edge.
  const double x = head.x() + side * 9;
  const double y = head.y() - 9;
  polygon(p, {{x - side * 4, y}, {x + side * 6, y + 2}, {x + side * 5, y - 16}}, look.main, line);
  polygon(p, {{x - side * 1, y}, {x + side * 4, y}, {x + side * 4, y - 10}}, look.accent,
          look.accent);
}

void hat(QPainter& p, QPointF head, const Pose& pose, const Look& look) {
  // The hat drops 5 px when the pose tips it; asleep() and any sleepyStand() with a head drop of 5
  // or more set that.
  const double tipped = pose.hatTipped ? 5 : 0;
  const double brimY = head.y() - 10 + tipped;
  const QColor line = darker(look.gear, 250);
  // Crown first, then the brim in front of it.
  polygon(p,
          {{head.x() - 10, brimY},
           {head.x() - 9, brimY - 10},
           {head.x() - 3, brimY - 12},
           {head.x() + 3, brimY - 12},
           {head.x() + 9, brimY - 10},
           {head.x() + 10, brimY}},
          look.gear, line);
  // A two-row band just above the brim, in a darker shade of the hat colour.
  hline(p, static_cast<int>(head.x()) - 9, static_cast<int>(head.x()) + 9,
        static_cast<int>(brimY) - 3, darker(look.gear, 160));
  hline(p, static_cast<int>(head.x()) - 9, static_cast<int>(head.x()) + 9,
        static_cast<int>(brimY) - 2, darker(look.gear, 160));
  // The brim is drawn last, so it covers the bottom of the crown and of the band.
  ellipse(p, {head.x(), brimY}, 46, 8, look.gear.lighter(110), line);
  switch (look.accessory) {
    case Accessory::leaf: {
      // The leaf is tucked on the right side of the crown, drawn as two overlapping blades.
      const double x = head.x() + 6;
      polygon(p, {{x, brimY - 3}, {x + 5, brimY - 12}, {x + 7, brimY - 6}}, look.extra,
              darker(look.extra, 200));
      polygon(p, {{x - 1, brimY - 3}, {x - 2, brimY - 11}, {x + 3, brimY - 8}},
              look.extra.darker(120), darker(look.extra, 200));
      break;
    }
    case Accessory::goggles: {
      const QColor frame(0x30, 0x30, 0x38);
      // The strap crosses the crown 5 px above the brim, and each lens carries a white glint.
      hline(p, static_cast<int>(head.x()) - 10, static_cast<int>(head.x()) + 10,
            static_cast<int>(brimY) - 5, frame);
      ellipse(p, {head.x() - 4, brimY - 6}, 7, 6, look.extra, frame);
      ellipse(p, {head.x() + 4, brimY - 6}, 7, 6, look.extra, frame);
      pixel(p, static_cast<int>(head.x()) - 5, static_cast<int>(brimY) - 8, QColor(255, 255, 255));
      pixel(p, static_cast<int>(head.x()) + 3, static_cast<int>(brimY) - 8, QColor(255, 255, 255));
      break;
    }
    default:
      break;
  }
}

void neckerchief(QPainter& p, const Rig& rig, const Look& look) {
  const double y = rig.chestY + 1;
  // Like the belly, the neckerchief moves 0.7 of the face offset toward the facing side.
  const double x = rig.face * 0.7;
  polygon(p, {{x - 10, y - 1}, {x + 10, y - 1}, {x + 1, y + 10}}, look.trim,
          darker(look.trim, 220));
  ellipse(p, {x, y}, 6, 4, look.trim.darker(115), darker(look.trim, 220));
}

void satchel(QPainter& p, const Rig& rig, const Look& look) {
  const QColor strap = look.extra;
  const QColor line = darker(strap, 200);
  // The strap runs diagonally from the right of the chest to the left hip, where the bag hangs.
  capsule(p, {9, rig.chestY + 4}, {-9, rig.hipY}, 3, strap, line);
  p.setPen(QPen(line, 1));
  p.setBrush(strap);
  // hipY is rounded so the bag, its lighter top three rows and its buckle pixel line up on whole
  // pixels.
  p.drawRect(QRectF(-15, std::round(rig.hipY) - 3, 9, 8));
  p.setBrush(strap.lighter(120));
  p.drawRect(QRectF(-15, std::round(rig.hipY) - 3, 9, 3));
  pixel(p, -11, static_cast<int>(std::round(rig.hipY)) + 1, look.trim);
}

}  // namespace

void paintFennu(QPainter& p, const Look& look, const Pose& pose) {
  const Rig rig = makeRig(pose, kBuild);
  const QColor line = darker(look.main, 280);
  const QColor paw = look.accent;
  const QColor pawLine = darker(look.accent, 200);
  // 12 px above the top of the head ellipse, so effects placed from it clear the hat crown. The
  // crown peaks 22 px above the head centre; headTop is 26 px above it.
  const double headTop = rig.head.y() - kBuild.headH / 2 - 12;

  tail(p, rig, pose, look, line);
  // Legs and feet share the accent colour with a darker outline, and they are 6 px wide where
  // Dravit's are 7.
  legs(p, rig, pose, 6, look.accent, look.accent, darker(look.accent, 200));
  // The paws use the accent colour, for hands behind and in front alike.
  arms(p, rig, pose, ArmLayer::behindBody, look.main, line, paw, pawLine);
  arms(p, rig, pose, ArmLayer::behindHead, look.main, line, paw, pawLine);

  const QPointF bodyCentre(0, (rig.chestY + rig.hipY + 4) / 2);
  const double bodyH = rig.hipY + 4 - rig.chestY;
  ellipse(p, bodyCentre, kBuild.bodyW, bodyH, look.main, line);
  ellipse(p, bodyCentre + QPointF(rig.face * 0.7, 2), 14, bodyH - 6, look.light,
          darker(look.light, 125));
  // The satchel goes over the body but under the sitting feet and the neckerchief.
  if (look.accessory == Accessory::satchel) satchel(p, rig, look);
  sittingFeet(p, rig, pose, look.accent, darker(look.accent, 200));
  neckerchief(p, rig, look);

  {
    // The hat is drawn inside this scope, so it tilts with the head.
    const HeadTilt tilt(p, rig, pose);
    ear(p, rig.head, -1, look, line);
    ear(p, rig.head, 1, look, line);
    ellipse(p, rig.head, kBuild.headW, kBuild.headH, look.main, line);
    const int fx = static_cast<int>(std::round(rig.head.x() + rig.face));
    const int fy = static_cast<int>(std::round(rig.head.y()));
    // Cheek tufts and the pale muzzle.
    polygon(p, {{fx - 14.0, fy + 1.0}, {fx - 21.0, fy + 7.0}, {fx - 10.0, fy + 9.0}}, look.light,
            darker(look.light, 150));
    polygon(p, {{fx + 14.0, fy + 1.0}, {fx + 21.0, fy + 7.0}, {fx + 10.0, fy + 9.0}}, look.light,
            darker(look.light, 150));
    // The muzzle has no visible outline. A 3 by 2 dark rectangle above its centre is the nose.
    ellipse(p, {fx + 0.0, fy + 7.0}, 16, 10, look.light, look.light);
    p.fillRect(fx - 1, fy + 3, 3, 2, QColor(0x1a, 0x12, 0x10));
    const QColor ink(0x1a, 0x12, 0x10);
    // The eyes sit 7 px either side of the face point.
    eye(p, fx - 7, fy, pose.eyes, pose.lookDx, pose.lookDy, ink, darker(look.main, 130));
    eye(p, fx + 7, fy, pose.eyes, pose.lookDx, pose.lookDy, ink, darker(look.main, 130));
    mouth(p, fx, fy + 7, pose.mouth, pose.mouthOpen, QColor(0x4a, 0x1a, 0x14),
          QColor(0xff, 0x7a, 0x8a));
    // The hat is drawn last in the head so its brim covers the base of the ears and the top of the
    // head.
    hat(p, rig.head, pose, look);
  }

  // As with Dravit, the front arms and the prop come before the paws so the paws sit on top.
  arms(p, rig, pose, ArmLayer::inFront, look.main, line, paw, pawLine);
  heldProp(p, pose, rig, headTop);
  hands(p, rig, pose, paw, pawLine);
  effects(p, pose, rig, headTop);
}

}  // namespace tuvo::spritegen

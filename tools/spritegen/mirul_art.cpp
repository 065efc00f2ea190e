// Mirul: a pompous little rival with a red ermine-collared cape, a purple tunic, a tiny
// crown on a slick swoop of hair, an upturned nose and a curled moustache.
#include <cmath>

#include "tools/spritegen/body_parts.h"
#include "tools/spritegen/characters.h"
#include "tools/spritegen/figure.h"

namespace tuvo::spritegen {

namespace {

// White gloves.
const QColor kGlove(250, 250, 250);
// The glove colours are shared by all three arm layers and by the hands.
const QColor kGloveLine(120, 120, 140);

// Proportions passed to makeRig. headH also places the hair, the crown and the anchor for props
// and effects.
const Build kBuild{
    .headW = 34, .headH = 29, .bodyW = 28, .bodyH = 22, .armLength = 13, .legSpread = 5};

// A trapezoid that runs from just below the chest towards the ground and widens at the hem. It is
// drawn first so that everything else covers it.
void cape(QPainter& p, const Rig& rig, const Pose& pose, const Look& look) {
  const double top = rig.chestY + 3;
  // y = 0 is the cell's bottom row, so min keeps a standing hem at y = -1 or higher. For example,
  // hipY -10 gives -1 rather than 6.
  const double bottom = pose.sitting ? -1 : std::min(rig.hipY + 16, -1.0);
  const double flare = pose.sitting ? 24 : 19;
  // facing is 0 or 1. Facing 1 shifts the hem 5 px towards -x, behind a figure turned right. The
  // mirror in renderCell flips this for left-facing poses.
  const double drift = -pose.facing * 5.0;  // trails behind when walking
  const QColor lining = darker(look.accent, 160);
  polygon(p, {{-16, top}, {16, top}, {flare + drift, bottom}, {-flare + drift, bottom}},
          look.accent, darker(look.accent, 230));
  // The dark lining shows along the hem.
  hline(p, static_cast<int>(-flare + drift + 2), static_cast<int>(flare + drift - 2),
        static_cast<int>(bottom) - 1, lining);
}

// A white ellipse 30 px wide at the chest. Its five dark spots sit at x -10, -5, 0, 5 and 10.
void collar(QPainter& p, const Rig& rig) {
  const QPointF at(0, rig.chestY + 1);
  ellipse(p, at, 30, 8, QColor(255, 255, 255), QColor(150, 150, 170));
  const QColor spot(20, 20, 30);
  for (int k = -2; k <= 2; ++k)
    pixel(p, static_cast<int>(at.x()) + k * 5, static_cast<int>(at.y()), spot);
}

// top is the upper edge of the head ellipse. Both the hair and the crown are placed relative to
// it.
void hairAndCrown(QPainter& p, QPointF head, const Look& look) {
  const double top = head.y() - kBuild.headH / 2;
  // A slick swoop of hair across the top of the head.
  polygon(p,
          {{head.x() - 15, head.y() - 5},
           {head.x() - 12, top + 1},
           {head.x() - 2, top - 2},
           {head.x() + 10, top},
           {head.x() + 16, head.y() - 6},
           {head.x() + 7, top + 5},
           {head.x() - 3, top + 3},
           {head.x() - 10, top + 6}},
          look.extra, darker(look.extra, 150));
  // The tiny crown, worn at a jaunty angle.
  const double cx = head.x() + 4;
  // The crown's base sits 2 px above the head top and 4 px right of centre, so it rests on the
  // hair swoop.
  const double cy = top - 2;
  polygon(p,
          {{cx - 6, cy + 1},
           {cx - 7, cy - 5},
           {cx - 3, cy - 2},
           {cx, cy - 7},
           {cx + 3, cy - 2},
           {cx + 7, cy - 6},
           {cx + 6, cy + 1}},
          look.trim, darker(look.trim, 200));
  // Three gem pixels: one at the centre of the crown and one 4 px to each side.
  pixel(p, static_cast<int>(cx), static_cast<int>(cy - 2), QColor(0xe0, 0x20, 0x40));
  pixel(p, static_cast<int>(cx) - 4, static_cast<int>(cy - 1), QColor(0x40, 0x90, 0xf0));
  pixel(p, static_cast<int>(cx) + 4, static_cast<int>(cy - 1), QColor(0x40, 0x90, 0xf0));
}

// side is -1 for the left ear and 1 for the right; the ear is drawn 16 px from the head centre.
// paintMirul draws the ears before the head so the head covers their base.
void ear(QPainter& p, QPointF head, double side, const Look& look, QColor line) {
  const double x = head.x() + side * 16;
  const double y = head.y();
  polygon(p, {{x, y - 3}, {x + side * 5, y - 6}, {x + side * 1, y + 4}}, look.main, line);
}

// Mirul's eyes sit under heavy, self-satisfied lids; one brow is always raised.
void face(QPainter& p, QPointF head, double faceShift, const Pose& pose, const Look& look) {
  // faceShift shifts all features sideways for turned poses. Rounding once keeps every feature on
  // whole pixels.
  const int fx = static_cast<int>(std::round(head.x() + faceShift));
  const int fy = static_cast<int>(std::round(head.y()));
  const QColor ink(0x1b, 0x14, 0x24);
  const QColor lid = darker(look.main, 125);
  const int exs[2] = {fx - 6, fx + 6};
  for (int ex : exs) {
    // A white eye with the pupil on it.
    if (pose.eyes == Eyes::open || pose.eyes == Eyes::lookUp || pose.eyes == Eyes::wide) {
      p.fillRect(ex - 2, fy - 2, 5, 5, QColor(255, 255, 255));
      eye(p, ex + (pose.eyes == Eyes::wide ? 0 : 0), fy, pose.eyes, pose.lookDx, pose.lookDy, ink,
          lid);
      if (pose.eyes == Eyes::open) hline(p, ex - 2, ex + 2, fy - 2, lid);  // the heavy lid
    } else {
      eye(p, ex, fy, pose.eyes, 0, 0, ink, lid);
    }
  }
  const QColor brow = darker(look.extra, 110);
  // The left brow is flat at fy-4. The right brow sits at fy-6, and the extra pixel at fy-5 bends
  // its outer end down.
  hline(p, exs[0] - 2, exs[0] + 2, fy - 4, brow);
  hline(p, exs[1] - 2, exs[1] + 1, fy - 6, brow);  // raised
  pixel(p, exs[1] + 2, fy - 5, brow);
  // Upturned nose.
  // A small nose held high: only the nostrils show.
  const QColor nose = darker(look.main, 118);
  // Two rows of nose, 3 px wide then 5 px wide, with darker nostril pixels below them.
  hline(p, fx - 1, fx + 1, fy + 1, nose);
  hline(p, fx - 2, fx + 2, fy + 2, nose);
  pixel(p, fx - 1, fy + 3, darker(look.main, 180));
  pixel(p, fx + 1, fy + 3, darker(look.main, 180));
  // Rosy cheeks.
  hline(p, fx - 10, fx - 8, fy + 4, QColor(0xf4, 0x9a, 0x9a));
  hline(p, fx + 8, fx + 10, fy + 4, QColor(0xf4, 0x9a, 0x9a));
  // Curled moustache.
  const QColor tache = look.extra;
  // Two moustache rows under the nose. Each tip steps up to fy+4 at 5 and 6 px out from the
  // centre.
  hline(p, fx - 4, fx + 4, fy + 6, tache);
  hline(p, fx - 3, fx + 3, fy + 7, tache);
  pixel(p, fx - 5, fy + 5, tache);
  pixel(p, fx - 6, fy + 4, tache);
  pixel(p, fx + 5, fy + 5, tache);
  pixel(p, fx + 6, fy + 4, tache);
  // The mouth is drawn 10 px below the eye line, under the moustache.
  mouth(p, fx, fy + 10, pose.mouth, pose.mouthOpen, QColor(0x3a, 0x14, 0x20),
        QColor(0xff, 0x7a, 0x8a));
}

}  // namespace

// Draws back to front, each call covering the earlier ones. The order is: cape, legs, the rear arm
// layers, tunic and belt, sitting feet, collar, the head group, front arms, held prop, hands,
// effects.
void paintMirul(QPainter& p, const Look& look, const Pose& pose) {
  const Rig rig = makeRig(pose, kBuild);
  const QColor line = darker(look.main, 300);
  const QColor sleeveLine = darker(look.gear, 250);
  // 9 px above the top of the head ellipse, which leaves room for the crown. heldProp and effects
  // use it as their anchor.
  const double headTop = rig.head.y() - kBuild.headH / 2 - 9;

  cape(p, rig, pose, look);
  legs(p, rig, pose, 6, darker(look.gear, 150), look.trim.darker(115), darker(look.gear, 300));
  arms(p, rig, pose, ArmLayer::behindBody, look.gear, sleeveLine, kGlove, kGloveLine);
  arms(p, rig, pose, ArmLayer::behindHead, look.gear, sleeveLine, kGlove, kGloveLine);

  // Tunic with a golden belt.
  const QPointF bodyCentre(0, (rig.chestY + rig.hipY + 4) / 2);
  const double bodyH = rig.hipY + 4 - rig.chestY;
  ellipse(p, bodyCentre, kBuild.bodyW, bodyH, look.gear, darker(look.gear, 250));
  // The belt is two rows just above the hip. The buckle is offset by rig.face, so it follows the
  // turn of the face.
  const int beltY = static_cast<int>(rig.hipY) - 2;
  hline(p, -12, 12, beltY, look.trim);
  hline(p, -12, 12, beltY + 1, darker(look.trim, 130));
  p.fillRect(static_cast<int>(rig.face) - 2, beltY - 1, 4, 4, look.trim);
  sittingFeet(p, rig, pose, look.trim.darker(115), darker(look.gear, 300));
  collar(p, rig);

  {
    // The braces end the tilt object's life after the face is drawn. Ears, head, hair and face are
    // painted while it exists; the front arms and props are not.
    const HeadTilt tilt(p, rig, pose);
    ear(p, rig.head, -1, look, line);
    ear(p, rig.head, 1, look, line);
    ellipse(p, rig.head, kBuild.headW, kBuild.headH, look.main, line);
    hairAndCrown(p, rig.head, look);
    face(p, rig.head, rig.face, pose, look);
  }

  // The front arms come after the head so that raised hands can cover the face.
  arms(p, rig, pose, ArmLayer::inFront, look.gear, sleeveLine, kGlove, kGloveLine);
  heldProp(p, pose, rig, headTop);
  hands(p, rig, pose, kGlove, kGloveLine);
  effects(p, pose, rig, headTop);
}

}  // namespace tuvo::spritegen

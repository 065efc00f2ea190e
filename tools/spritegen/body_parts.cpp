/*
 * Draws the limbs, held props and effects that every character painter shares, all placed from a
 * Rig of computed points and switched by fields of the Pose. Depth comes from the order of calls.
 * The painters call arms() once per ArmLayer, behind the body first and in front of the head last.
 * heldProp() then draws the prop, and hands() comes after it, so the hands sit over what they
 * hold. layerOf() gives the same answer to arms() and hands(), so each hand is drawn exactly once:
 * behind-body hands inside arms(), every other hand inside hands(). HeadTilt wraps the head
 * drawing in a painter save/restore.
 */
#include "tools/spritegen/body_parts.h"

#include <cmath>

#include "tools/spritegen/props.h"

namespace tuvo::spritegen {

void legs(QPainter& p, const Rig& rig, const Pose& pose, double width, QColor leg, QColor foot,
          QColor line) {
  // The feet shift 2 px toward the facing side when facing is 1 and stay centred when it is 0.
  const double toe = pose.facing * 2.0;
  if (pose.sitting) return;  // the feet come in front of the body: sittingFeet
  // The hips sit at a fixed x of ±5; only their height comes from the rig.
  const QPointF hipL(-5, rig.hipY);
  const QPointF hipR(5, rig.hipY);
  // Each leg ends 1 px above its foot point, and the foot ellipse drawn after it covers the joint.
  capsule(p, hipL, rig.footL + QPointF(0, -1), width, leg, line);
  capsule(p, hipR, rig.footR + QPointF(0, -1), width, leg, line);
  ellipse(p, rig.footL + QPointF(toe, 0), 10, 6, foot, line);
  ellipse(p, rig.footR + QPointF(toe, 0), 10, 6, foot, line);
}

// Does nothing for a standing pose, so it complements legs(), which returns early for sitting
// ones.
void sittingFeet(QPainter& p, const Rig& rig, const Pose& pose, QColor foot, QColor line) {
  if (!pose.sitting) return;
  // Legs stretched out toward the viewer: only the soles show, in front of the body.
  ellipse(p, rig.footL, 10, 8, foot, line);
  ellipse(p, rig.footR, 10, 8, foot, line);
  // A pad on each sole, 1 px lower and drawn with the same fill and outline, so it has no visible
  // edge.
  ellipse(p, rig.footL + QPointF(0, 1), 4, 3, foot.lighter(115), foot.lighter(115));
  ellipse(p, rig.footR + QPointF(0, 1), 4, 3, foot.lighter(115), foot.lighter(115));
}

// Every arm is a capsule of fixed width 6, whatever the Build.
void arm(QPainter& p, QPointF shoulder, QPointF handAt, QColor fill, QColor line) {
  capsule(p, shoulder, handAt, 6, fill, line);
}

void hand(QPainter& p, QPointF handAt, QColor fill, QColor line) {
  ellipse(p, handAt, 6, 6, fill, line);
}

// save() runs even when there is no tilt, so the destructor's restore() always has a matching
// save. Pen, brush or transform changes made inside the scope are undone as well.
HeadTilt::HeadTilt(QPainter& p, const Rig& rig, const Pose& pose) : _p(p) {
  _p.save();
  if (pose.headTilt != 0) {
    // The pivot is 12 px below the head centre. Translating there, rotating by headTilt degrees
    // and translating back turns the head about that point.
    const QPointF neck(rig.head.x(), rig.head.y() + 12);
    _p.translate(neck);
    _p.rotate(pose.headTilt);
    _p.translate(-neck);
  }
}

HeadTilt::~HeadTilt() {
  _p.restore();
}

namespace {

// Any nonzero facing sends the left arm behind the body, whichever way the pose faces. Otherwise
// the arm's angle decides between behind the head and in front.
ArmLayer layerOf(const Pose& pose, bool left, double angle) {
  if (left && pose.facing != 0) return ArmLayer::behindBody;
  return armBehindHead(angle) ? ArmLayer::behindHead : ArmLayer::inFront;
}

}  // namespace

void arms(QPainter& p, const Rig& rig, const Pose& pose, ArmLayer layer, QColor fill, QColor line,
          QColor handFill, QColor handLine) {
  if (layerOf(pose, true, pose.armL) == layer) {
    arm(p, rig.shoulderL, rig.handL, fill, line);
    // A behind-body hand is drawn here with its arm, because hands() runs after the body and would
    // put it in front.
    if (layer == ArmLayer::behindBody) hand(p, rig.handL, handFill, handLine);
  }
  if (layerOf(pose, false, pose.armR) == layer) {
    arm(p, rig.shoulderR, rig.handR, fill, line);
    if (layer == ArmLayer::behindBody) hand(p, rig.handR, handFill, handLine);
  }
}

void hands(QPainter& p, const Rig& rig, const Pose& pose, QColor fill, QColor line) {
  // Skips exactly the hands arms() already drew at the behindBody layer.
  if (layerOf(pose, true, pose.armL) != ArmLayer::behindBody) hand(p, rig.handL, fill, line);
  if (layerOf(pose, false, pose.armR) != ArmLayer::behindBody) hand(p, rig.handR, fill, line);
}

void heldProp(QPainter& p, const Pose& pose, const Rig& rig, double headTop) {
  // The midpoint of both hands, used for props held in two hands.
  const QPointF both = (rig.handL + rig.handR) / 2;
  switch (pose.prop) {
    case Prop::none:
      break;
    case Prop::book:
      // Only a closed book that the pose holds free goes in the right hand alone. Any other stage
      // is drawn centred between the hands.
      if (pose.propStage == bookClosed && pose.propFree) {
        drawBook(p, rig.handR + QPointF(0, -3), bookClosed);
      } else {
        drawBook(p, both + QPointF(0, -2), pose.propStage);
      }
      break;
    case Prop::snack:
      drawCookie(p, rig.handR + QPointF(-3, -2), pose.propStage);
      break;
    case Prop::ocarina:
      if (pose.propFree) {
        drawOcarina(p, rig.handR + QPointF(1, -3));
      } else {
        drawOcarina(p, both + QPointF(1, -1));
      }
      break;
    case Prop::sack:
      if (pose.propFree) {
        // A flying sack is placed at the pose's own coordinates, not at a hand.
        drawSack(p, QPointF(pose.propX, pose.propY));
      } else {
        drawSack(p, rig.handR + QPointF(0, -4));
      }
      break;
    case Prop::lasso:
      // The rope runs from the right hand to a point 3 px right of the head centre and 6 px above
      // headTop.
      drawLasso(p, rig.handR, QPointF(rig.head.x() + 3, headTop - 6), pose.propStage,
                pose.propPhase);
      break;
  }
}

void effects(QPainter& p, const Pose& pose, const Rig& rig, double headTop) {
  // A negative sparkle, zPhase or notePhase turns that effect off.
  if (pose.sparkle >= 0) sparkles(p, QPointF(rig.head.x(), rig.head.y() - 2), pose.sparkle);
  if (pose.zPhase >= 0) sleepingZs(p, QPointF(rig.head.x() + 10, headTop - 4), pose.zPhase);
  if (pose.notePhase >= 0) {
    musicNotes(p, QPointF(rig.head.x() + 14, rig.head.y() + 2), pose.notePhase, pose.notes);
  }
  if (pose.exclaim) exclamation(p, QPointF(rig.head.x() + 16, headTop - 4));
}

}  // namespace tuvo::spritegen

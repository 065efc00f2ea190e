#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>

#include "tools/spritegen/figure.h"
#include "tools/spritegen/pose.h"

namespace tuvo::spritegen {

// Body parts and held things, shared by the painters.
void legs(QPainter& p, const Rig& rig, const Pose& pose, double width, QColor leg, QColor foot,
          QColor line);
void sittingFeet(QPainter& p, const Rig& rig, const Pose& pose, QColor foot, QColor line);
void arm(QPainter& p, QPointF shoulder, QPointF hand, QColor fill, QColor line);
void hand(QPainter& p, QPointF hand, QColor fill, QColor line);

// Tilts everything drawn while it lives around the neck, for a drooping or cocked head.
class HeadTilt {
 public:
  HeadTilt(QPainter& p, const Rig& rig, const Pose& pose);
  ~HeadTilt();
  HeadTilt(const HeadTilt&) = delete;
  HeadTilt& operator=(const HeadTilt&) = delete;

 private:
  QPainter& _p;
};

// Which arms a painter draws at each depth: the far arm of a figure seen from the side
// goes behind the body, raised arms behind the head, all others in front.
enum class ArmLayer { behindBody, behindHead, inFront };
void arms(QPainter& p, const Rig& rig, const Pose& pose, ArmLayer layer, QColor fill, QColor line,
          QColor handFill, QColor handLine);

// The hands of the arms drawn behind the head or in front, drawn after any held prop.
void hands(QPainter& p, const Rig& rig, const Pose& pose, QColor fill, QColor line);

// The held or flying prop of a pose, drawn between the arms and the hands.
void heldProp(QPainter& p, const Pose& pose, const Rig& rig, double headTop);

// Sparkles, z's, notes and the like, drawn last.
void effects(QPainter& p, const Pose& pose, const Rig& rig, double headTop);

}  // namespace tuvo::spritegen

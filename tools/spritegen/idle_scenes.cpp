// The characters' idle scenes, frame by frame.
#include <algorithm>
#include <cmath>

#include "tools/spritegen/choreography.h"
#include "tools/spritegen/props.h"

namespace tuvo::spritegen {

namespace {

// Both hands at the edges of a book held in front of the chest.
Pose holdingBook(int stage) {
  Pose pose = standing();
  pose.prop = Prop::book;
  pose.propStage = stage;
  pose.armL = pose.armR = -10;
  pose.reachL = pose.reachR = -4;
  pose.lookDy = 1;
  return pose;
}

// One hand brought up in front of the mouth.
Pose handAtMouth(Pose pose) {
  pose.armR = 208;
  pose.reachR = -3;
  return pose;
}

}  // namespace

Pose dravitReading(const FrameRole& role) {
  if (role.segment == Segment::intro) {
    switch (role.index) {
      case 0: {  // reaches to the side for the book
        Pose pose = standing();
        pose.prop = Prop::book;
        pose.propStage = bookClosed;
        pose.propFree = true;
        pose.armR = 70;
        pose.lookDx = 1;
        pose.eyes = Eyes::wide;
        return pose;
      }
      case 1: {
        Pose pose = holdingBook(bookClosed);
        pose.eyes = Eyes::wide;
        pose.mouth = Mouth::grin;
        return pose;
      }
      case 2: {
        Pose pose = holdingBook(bookOpen);
        pose.eyes = Eyes::wide;
        pose.mouth = Mouth::smallO;
        pose.exclaim = true;
        return pose;
      }
      default: {
        Pose pose = holdingBook(bookOpen);
        pose.headDy = 1;
        return pose;
      }
    }
  }
  if (role.segment == Segment::loop) {
    // Reads the left page, then the right, turns the page and marvels at the next creature.
    Pose pose = holdingBook(bookOpen);
    pose.headDy = 1;
    switch (role.index) {
      case 0:
        pose.lookDx = -1;
        break;
      case 1:
        pose.lookDx = 1;
        break;
      case 2:
        pose.propStage = bookPageUp;
        pose.lookDx = 1;
        pose.lookDy = 0;
        break;
      case 3:
        pose.propStage = bookPageOver;
        pose.lookDx = -1;
        pose.lookDy = 0;
        break;
      default:
        pose.propStage = bookNextPage;
        pose.eyes = Eyes::wide;
        pose.mouth = Mouth::smallO;
        pose.headDy = 0;
        break;
    }
    return pose;
  }
  if (role.index == 0) {  // shuts the book and hugs it
    Pose pose = holdingBook(bookClosed);
    pose.eyes = Eyes::happy;
    pose.mouth = Mouth::grin;
    pose.lookDy = 0;
    return pose;
  }
  Pose pose = standing();
  pose.eyes = Eyes::happy;
  return pose;
}

Pose dravitCheer(const FrameRole& role) {
  Pose pose = standing();
  pose.eyes = Eyes::happy;
  pose.mouth = Mouth::cheer;
  if (role.segment == Segment::intro) {
    switch (role.index) {
      case 0:  // winds up: fists at the chest
        pose.crouch = 2;
        pose.armL = pose.armR = -30;
        pose.reachL = pose.reachR = -4;
        pose.eyes = Eyes::open;
        pose.mouth = Mouth::flat;
        break;
      case 1:
        pose.crouch = 3;
        pose.armL = pose.armR = -40;
        pose.reachL = pose.reachR = -4;
        pose.eyes = Eyes::wide;
        pose.mouth = Mouth::grin;
        break;
      case 2:  // one fist up
        pose.jump = 2;
        pose.armR = 150;
        pose.armL = -30;
        pose.reachL = -4;
        break;
      case 3:
        pose.armR = 165;
        pose.reachR = 2;
        pose.armL = 40;
        pose.sparkle = 0.25;
        break;
      case 4:  // both arms back, crouching for the jump
        pose.crouch = 3;
        pose.armL = pose.armR = 45;
        pose.mouth = Mouth::grin;
        break;
      default:  // the big jump
        pose.jump = 6;
        pose.armL = pose.armR = 150;
        pose.sparkle = 0.0;
        break;
    }
    return pose;
  }
  if (role.segment == Segment::loop) {
    // Arms up, then a little side-to-side dance with hops, then a pointing pose.
    switch (role.index) {
      case 0:
        pose.armL = pose.armR = 150;
        pose.sparkle = 0.5;
        break;
      case 1:
        pose.armL = 170;
        pose.armR = 125;
        pose.headDx = -1;
        pose.sparkle = 0.0;
        break;
      case 2:
        pose.jump = 3;
        pose.armL = pose.armR = 150;
        pose.sparkle = 0.25;
        break;
      case 3:
        pose.armL = 125;
        pose.armR = 170;
        pose.headDx = 1;
        pose.sparkle = 0.5;
        break;
      case 4:
        pose.jump = 3;
        pose.armL = pose.armR = 150;
        pose.sparkle = 0.75;
        break;
      case 5:
        pose.crouch = 1;
        pose.armL = pose.armR = 140;
        pose.sparkle = 0.0;
        break;
      default:
        pose.armR = 172;
        pose.reachR = 2;
        pose.armL = 35;
        pose.reachL = -3;
        pose.mouth = Mouth::grin;
        pose.sparkle = 0.25;
        break;
    }
    return pose;
  }
  const double arms[3] = {95, 40, 12};
  pose.armL = pose.armR = arms[role.index % 3];
  pose.mouth = role.index == 2 ? Mouth::smile : Mouth::grin;
  return pose;
}

Pose mirulOcarina(const FrameRole& role) {
  Pose pose = standing();
  pose.mouth = Mouth::smug;
  pose.prop = Prop::ocarina;
  if (role.segment == Segment::intro) {
    switch (role.index) {
      case 0:  // a hand into the cape
        pose.prop = Prop::none;
        pose.armR = -25;
        pose.reachR = -3;
        return pose;
      case 1:
        pose.propFree = true;
        pose.armR = 60;
        pose.lookDx = 1;
        return pose;
      case 2:
        pose.propFree = true;
        pose.armR = 140;
        pose.lookDx = 1;
        pose.lookDy = -1;
        return pose;
      case 3: {  // a deep breath before the first note
        Pose breath = handAtMouth(pose);
        breath.armL = 208;
        breath.reachL = -3;
        breath.bodyDy = -1;
        breath.eyes = Eyes::closed;
        breath.mouth = Mouth::flat;
        return breath;
      }
      default:
        break;
    }
  }
  if (role.segment == Segment::outro) {
    if (role.index == 1) {  // a grand bow
      Pose bow = standing();
      bow.armR = -60;
      bow.reachR = -3;
      bow.armL = 80;
      bow.headDy = 4;
      bow.crouch = 1;
      bow.eyes = Eyes::closed;
      bow.mouth = Mouth::smug;
      return bow;
    }
    pose.propFree = true;
    pose.armR = role.index == 0 ? 100 : 30;
    return pose;
  }
  // Playing: both hands at the mouth, notes floating up, a gentle sway.
  Pose play = handAtMouth(pose);
  play.armL = 208;
  play.reachL = -3;
  play.mouth = Mouth::flat;
  play.eyes = (role.segment == Segment::loop && role.index % 2 == 0) ? Eyes::closed : Eyes::half;
  play.headDx = role.index % 3 == 1 ? 1 : (role.index % 3 == 2 ? -1 : 0);
  play.notePhase = role.time;
  if (role.segment == Segment::intro) {
    // The first notes come out one at a time.
    play.notes = 1 + (role.index - 4) / 2;
  }
  return play;
}

Pose mirulHackySack(const FrameRole& role) {
  Pose pose = standing();
  pose.mouth = Mouth::smug;
  pose.prop = Prop::sack;
  const auto flying = [&pose](int x, int y) {
    pose.propFree = true;
    pose.propX = x;
    pose.propY = y;
    pose.eyes = y < -40 ? Eyes::lookUp : Eyes::open;
    pose.lookDy = y < -40 ? -1 : 1;
  };
  const auto kick = [&pose]() {
    pose.footR = Foot{4, 12};
    pose.armL = 45;
    pose.armR = 40;
  };
  if (role.segment == Segment::intro) {
    switch (role.index) {
      case 0:
        pose.prop = Prop::none;
        pose.armR = -25;
        pose.reachR = -3;
        break;
      case 1:
        pose.armR = 55;
        pose.lookDx = 1;
        pose.lookDy = 1;
        break;
      case 2:  // the toss
        pose.armR = 110;
        flying(24, -44);
        break;
      case 3:
        pose.armR = 60;
        flying(22, -66);
        break;
      case 4:
        flying(23, -48);
        break;
      case 5:
        pose.footR = Foot{1, 4};
        flying(18, -32);
        break;
      case 6:
        kick();
        flying(13, -24);
        break;
      default:
        kick();
        flying(15, -31);
        break;
    }
    return pose;
  }
  if (role.segment == Segment::loop) {
    // Kicked from the knee, the sack climbs to above the crown and falls back.
    // It stays off to the side of the face, topping out just over the crown's edge.
    const int xs[4] = {13, 21, 24, 20};
    const int heights[4] = {-24, -40, -58, -80};
    const int at = std::min(role.index, 3);
    if (role.index == 0) kick();
    flying(xs[at], heights[at]);
    if (role.index == 3) pose.headDy = -1;
    return pose;
  }
  switch (role.index) {
    case 1:
      flying(22, -46);
      break;
    case 2:
      flying(23, -62);
      break;
    case 3:  // caught overhead
      pose.armR = 150;
      pose.eyes = Eyes::lookUp;
      break;
    default:  // lowers it, pleased with itself
      pose.armR = 75;
      pose.eyes = Eyes::half;
      break;
  }
  return pose;
}

Pose fennuSnack(const FrameRole& role) {
  Pose pose = standing();
  pose.prop = Prop::snack;
  if (role.segment == Segment::intro) {
    if (role.index == 0) {  // digs the cookie out of a pocket
      pose.prop = Prop::none;
      pose.armR = -15;
      pose.reachR = -2;
      pose.lookDy = 1;
      pose.lookDx = 1;
      return pose;
    }
    pose.armR = 200;
    pose.reachR = -3;
    pose.eyes = Eyes::wide;
    pose.mouth = Mouth::grin;
    return pose;
  }
  if (role.segment == Segment::loop) {
    // Bite, chew, chew, chew.
    pose = handAtMouth(pose);
    pose.propStage = 1;
    pose.mouth = Mouth::chew;
    const double open[4] = {1.0, 0.0, 0.4, 0.0};
    pose.mouthOpen = open[role.index % 4];
    pose.eyes = role.index == 0 ? Eyes::closed : Eyes::happy;
    pose.bodyDy = role.index % 2;
    if (role.index > 0) {  // the cookie comes down while chewing
      pose.armR = 188;
      pose.reachR = -7;
    }
    return pose;
  }
  switch (role.index) {
    case 0:  // the last bite
      pose = handAtMouth(pose);
      pose.propStage = 2;
      pose.mouth = Mouth::chew;
      pose.mouthOpen = 1.0;
      pose.eyes = Eyes::closed;
      return pose;
    case 1:  // all gone: a pat on the tummy
      pose.prop = Prop::none;
      pose.armR = -35;
      pose.reachR = -3;
      pose.eyes = Eyes::happy;
      pose.mouth = Mouth::grin;
      return pose;
    default:
      pose.prop = Prop::none;
      pose.eyes = Eyes::happy;
      return pose;
  }
}

Pose fennuLasso(const FrameRole& role) {
  Pose pose = standing();
  pose.prop = Prop::lasso;
  pose.mouth = Mouth::grin;
  pose.armL = 40;  // the free hand on the hip
  pose.reachL = -4;
  const auto spin = [&pose](double phase) {
    pose.propStage = lassoSpinning;
    pose.propPhase = phase;
    pose.armR = 162;
    pose.reachR = 2;
    pose.lookDy = -1;
    pose.eyes = Eyes::lookUp;
  };
  if (role.segment == Segment::intro) {
    switch (role.index) {
      case 0:
        pose.propStage = lassoCoiled;
        pose.armR = 20;
        pose.lookDx = 1;
        pose.lookDy = 1;
        pose.mouth = Mouth::smile;
        break;
      case 1:
        pose.propStage = lassoHanging;
        pose.armR = 90;
        break;
      case 2:
        pose.propStage = lassoHanging;
        pose.armR = 135;
        break;
      case 3:
        spin(0.0);
        pose.armR = 150;
        break;
      case 4:
        spin(0.4);
        break;
      default:
        spin(0.75);
        break;
    }
    return pose;
  }
  if (role.segment == Segment::loop) {
    spin(role.index == 0 ? 0.0 : 0.5);
    pose.jump = role.index;  // a little bounce with the rhythm
    return pose;
  }
  if (role.index == 0) {
    pose.propStage = lassoHanging;
    pose.armR = 100;
  } else {
    pose.propStage = lassoCoiled;
    pose.armR = 20;
    pose.mouth = Mouth::smile;
  }
  return pose;
}

}  // namespace tuvo::spritegen

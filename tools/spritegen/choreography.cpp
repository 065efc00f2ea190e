/*
 * Turns a sheet frame's clip name and its place in that clip into a Pose. choreograph() tests the
 * clip name against string literals in a fixed order, and the first match wins. Several names are
 * aliases for the same builder, and names it doesn't know fall back to the standing pose. Each
 * builder starts from standing() and changes only the fields its moment needs. Builders pick
 * frames by role.index, by role.time as a cycle phase, by role.segment or by role.hold.
 * Per-character variants come from switches on Character.
 */
#include "tools/spritegen/choreography.h"

#include <cmath>
#include <numbers>

namespace tuvo::spritegen {

namespace {

// std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int roundi(double v) {
  return static_cast<int>(std::lround(v));
}

// Frames of a walk cycle that are shown for a shorter step than the rest are the blink.
Pose walkWithBlink(const FrameRole& role, int steadyHold) {
  // Any hold other than steadyHold counts as a blink frame. With steadyHold 4, a hold of 2 gives
  // half-open eyes, and holds of 3 or 5 give closed eyes.
  Pose pose = walkCycle(role.time, false);
  if (role.hold != steadyHold) pose.eyes = role.hold >= 3 ? Eyes::closed : Eyes::half;
  return pose;
}

Pose breathing(int index) {
  Pose pose = standing();
  // Odd frames drop the body 1 px and raise both arms to 15, so a two-frame loop alternates like a
  // breath.
  if (index % 2 == 1) {
    pose.bodyDy = 1;
    pose.armL = pose.armR = 15;
  }
  return pose;
}

// A blink: the frame after the open one closes the eyes, the next one half opens them.
Pose blink(int index) {
  Pose pose = standing();
  // Frame 0 and frames past 2 keep the standing pose's eyes.
  if (index == 1) pose.eyes = Eyes::closed;
  if (index == 2) pose.eyes = Eyes::half;
  return pose;
}

// A sparkle of -1 turns the sparkle effect off, since effects() draws it only for values of 0 or
// more. The mouth cheers only while jump is above 0.
Pose happyJump(int jump, int crouch, double arms, double sparkle) {
  Pose pose = standing();
  pose.jump = jump;
  pose.crouch = crouch;
  pose.armL = pose.armR = arms;
  pose.eyes = Eyes::happy;
  pose.mouth = jump > 0 ? Mouth::cheer : Mouth::grin;
  pose.sparkle = sparkle;
  return pose;
}

Pose happy(Character character, const FrameRole& role) {
  // Each character's happy clip splits its hop differently between intro, loop and outro.
  switch (character) {
    case Character::dravit:
    case Character::fennu: {
      const bool fennu = character == Character::fennu;
      // Intro frame 0 crouches. Every later intro frame, for Dravit as well as Fennu, is a 3 px
      // jump with the arms at 110.
      if (role.segment == Segment::intro) {
        if (role.index == 0) return happyJump(0, 3, 30, -1);
        return happyJump(3, 0, 110, -1);  // Fennu's second intro frame: on the way up
      }
      if (role.segment == Segment::loop) {
        // Loop frame 0 is the top of the hop, 8 px for Fennu and 7 px for Dravit. Every other loop
        // frame lands in a crouch of 2 with half-strength sparkles.
        return role.index == 0 ? happyJump(fennu ? 8 : 7, 0, 155, 0.0) : happyJump(0, 2, 145, 0.5);
      }
      // Only Dravit's first outro frame is still airborne. Fennu's whole outro and Dravit's later
      // outro frames settle with a smile.
      if (role.index == 0 && !fennu) return happyJump(3, 0, 100, -1);
      Pose settle = happyJump(0, 0, 30, -1);
      settle.mouth = Mouth::smile;
      return settle;
    }
    case Character::mirul: {
      // Intro and outro share one hop: frame 0 crouches, frame 1 jumps 6 px, and frame 2 onward
      // lands with a crouch of 1.
      if (role.segment == Segment::intro || role.segment == Segment::outro) {
        if (role.index == 0) return happyJump(0, 3, 30, -1);
        if (role.index == 1) return happyJump(6, 0, 120, -1);
        return happyJump(0, 1, 150, -1);
      }
      // A proud, arms-up stance with a little hop in the middle.
      if (role.index == 0) {
        Pose proud = happyJump(0, 0, 152, 0.0);
        proud.mouth = Mouth::grin;
        return proud;
      }
      return happyJump(3, 0, 158, 0.5);
    }
  }
  // Reached only for a Character value outside the switch's cases.
  return standing();
}

Pose asleep(const FrameRole& role) {
  Pose pose = standing();
  pose.sitting = true;
  pose.eyes = Eyes::closed;
  pose.headDy = 3;
  pose.headDx = -1;
  pose.headTilt = -14;
  pose.armL = pose.armR = 22;
  pose.mouth = Mouth::flat;
  // Breathing in and out across the loop.
  const int breath[4] = {0, -1, 0, 1};
  // The breath table repeats every four frames. Frame 5, for instance, reads entry 1, so it rises
  // by 1 px and gets the small open mouth.
  pose.bodyDy = breath[role.index % 4];
  if (pose.bodyDy < 0) pose.mouth = Mouth::smallO;
  pose.zPhase = role.time;
  // In the painters shown, this lowers Fennu's hat brim by 5 px.
  pose.hatTipped = true;
  return pose;
}

Pose sittingNod(int headDy, Eyes eyes) {
  Pose pose = standing();
  pose.sitting = true;
  pose.headDy = headDy;
  // The head tilts 3 degrees back per pixel it drops, so a headDy of 4 gives -12 degrees.
  pose.headTilt = -headDy * 3.0;
  pose.eyes = eyes;
  pose.armL = pose.armR = 22;
  pose.mouth = Mouth::flat;
  return pose;
}

Pose stretch(double open) {
  Pose pose = standing();
  pose.armL = pose.armR = 150;
  pose.reachL = pose.reachR = 3;
  pose.eyes = Eyes::squeeze;
  pose.mouth = Mouth::yawn;
  pose.mouthOpen = open;
  pose.headDy = -1;
  return pose;
}

// Fists rubbing the eyes; `which` 0 = both, 1 = left only, 2 = right only, 3 = both lower.
Pose rubEyes(int which) {
  Pose pose = standing();
  pose.eyes = Eyes::closed;
  pose.mouth = Mouth::flat;
  // At 205 the fist reaches the eye. An arm that isn't rubbing hangs at 15.
  const double atEye = 205;
  pose.armL = (which == 0 || which == 1 || which == 3) ? atEye : 15;
  pose.armR = (which == 0 || which == 2 || which == 3) ? atEye : 15;
  pose.reachL = pose.reachR = 2;
  if (which == 3) {
    // Case 3 overrides both arms with a lower angle and a shorter reach, whatever was set above.
    pose.armL = pose.armR = 198;
    pose.reachL = pose.reachR = 1;
  }
  return pose;
}

Pose dravitWakingUp(int index) {
  switch (index) {
    case 0: {
      Pose pose = sittingNod(3, Eyes::closed);
      pose.headDx = -1;
      return pose;
    }
    case 1:  // these three are also the drowsing nod
      return sittingNod(4, Eyes::closed);
    case 2:
      return sittingNod(1, Eyes::half);
    case 3:
      return sittingNod(5, Eyes::closed);
    case 4:
      return sittingNod(0, Eyes::half);
    case 5: {
      Pose pose = standing();
      pose.crouch = 4;
      pose.eyes = Eyes::half;
      pose.mouth = Mouth::flat;
      pose.armL = pose.armR = 35;
      return pose;
    }
    case 6:
      return stretch(0.9);
    case 7: {
      Pose pose = stretch(0.3);
      pose.armL = pose.armR = 110;
      pose.eyes = Eyes::closed;
      pose.mouth = Mouth::smallO;
      return pose;
    }
    case 8:
      return rubEyes(0);
    case 9:
      return rubEyes(3);
    case 10:
      return rubEyes(0);
    case 11:
      return rubEyes(1);
    case 12:
      return rubEyes(2);
    case 13: {
      Pose pose = standing();
      pose.eyes = Eyes::open;
      pose.lookDx = 1;
      pose.mouth = Mouth::flat;
      return pose;
    }
    // Any index past 13 stands still.
    default:
      return standing();
  }
}

Pose mirulWakingUp(int index) {
  switch (index) {
    case 0:  // also the whole drowsing clip: slumped, dozing
      return sittingNod(4, Eyes::closed);
    case 1:
      return sittingNod(2, Eyes::closed);
    case 2:
      return sittingNod(0, Eyes::half);
    case 3: {
      Pose pose = sittingNod(0, Eyes::half);
      pose.lookDx = 1;
      return pose;
    }
    case 4: {
      Pose pose = standing();
      pose.crouch = 4;
      pose.eyes = Eyes::half;
      pose.mouth = Mouth::flat;
      pose.armL = pose.armR = 35;
      return pose;
    }
    case 5: {
      Pose pose = stretch(0.4);
      pose.armL = pose.armR = 120;
      return pose;
    }
    case 6:
      return stretch(1.0);
    case 7: {
      Pose pose = stretch(0.3);
      pose.armL = pose.armR = 100;
      pose.eyes = Eyes::closed;
      pose.mouth = Mouth::smallO;
      return pose;
    }
    case 8:
      return rubEyes(0);
    case 9:
      return rubEyes(1);
    // Any index past 9 ends in a smug stand.
    default: {
      Pose pose = standing();
      pose.mouth = Mouth::smug;
      return pose;
    }
  }
}

Pose fennuWakingUp(int index) {
  switch (index) {
    case 0:  // these two are also the drowsing nod
      return sittingNod(4, Eyes::closed);
    case 1:
      return sittingNod(1, Eyes::half);
    case 2:
      return stretch(0.8);
    case 3:
      return rubEyes(0);
    default:
      return standing();
  }
}

Pose yawn(double open, Eyes eyes, double arms) {
  Pose pose = standing();
  pose.mouth = Mouth::yawn;
  pose.mouthOpen = open;
  pose.eyes = eyes;
  pose.armL = pose.armR = arms;
  // The head lifts 1 px only when the mouth is opened more than 0.8.
  pose.headDy = open > 0.8 ? -1 : 0;
  return pose;
}

Pose dravitYawn(int index) {
  switch (index) {
    case 0:
      return yawn(0.3, Eyes::half, 15);
    case 1:
      return yawn(0.6, Eyes::squeeze, 45);
    case 2:
      return yawn(1.0, Eyes::squeeze, 140);
    case 3:
      return yawn(0.3, Eyes::closed, 60);
    default: {
      Pose pose = standing();
      pose.eyes = Eyes::half;
      pose.mouth = Mouth::flat;
      return pose;
    }
  }
}

Pose fennuYawn(int index) {
  switch (index) {
    case 0:
      return yawn(0.2, Eyes::half, 15);
    case 1:
      return yawn(0.5, Eyes::squeeze, 45);
    case 2:
      return yawn(0.8, Eyes::squeeze, 110);
    case 3:
      return yawn(1.0, Eyes::squeeze, 150);
    default:
      return yawn(0.3, Eyes::closed, 60);
  }
}

Pose mirulYawn(const FrameRole& role) {
  if (role.segment == Segment::intro) {
    const double open[5] = {0.2, 0.4, 0.7, 0.9, 1.0};
    const double arms[5] = {15, 25, 45, 70, 120};
    const Eyes eyes = role.index == 0 ? Eyes::half : Eyes::squeeze;
    // The modulo keeps any index inside the five-entry tables. Only frame 0 has half-open eyes;
    // every other intro frame squeezes them.
    return yawn(open[role.index % 5], eyes, arms[role.index % 5]);
  }
  // Outside the intro, frame 0 closes the yawn, frame 1 chews, and any later frame stands smugly.
  switch (role.index) {
    case 0:
      return yawn(0.4, Eyes::closed, 60);
    case 1: {
      Pose pose = standing();
      pose.eyes = Eyes::half;
      pose.mouth = Mouth::chew;
      pose.mouthOpen = 0.3;
      return pose;
    }
    default: {
      Pose pose = standing();
      pose.eyes = Eyes::half;
      pose.mouth = Mouth::smug;
      return pose;
    }
  }
}

Pose sleepyStand(int headDy, Eyes eyes, int bodyDy = 0) {
  Pose pose = standing();
  pose.headDy = headDy;
  pose.eyes = eyes;
  pose.bodyDy = bodyDy;
  // Only the startled wide-eyed frame gets the small open mouth.
  pose.mouth = eyes == Eyes::wide ? Mouth::smallO : Mouth::flat;
  // The head tilts forward only once it has dropped 3 px or more, at 2 degrees per pixel. A headDy
  // of 5 gives 10 degrees and also tips the hat. The sign is the opposite of sittingNod's.
  pose.headTilt = headDy >= 3 ? headDy * 2.0 : 0.0;
  pose.armL = pose.armR = 8;
  pose.hatTipped = headDy >= 5;
  return pose;
}

Pose sleepy(Character character, const FrameRole& role) {
  switch (character) {
    case Character::dravit: {
      // 128 and 129 belong to "default_sleepy"; the rest nod off and jerk awake.
      const int heads[10] = {1, 2, 3, 5, 3, 5, 6, 0, 1, 2};
      const Eyes eyes[10] = {Eyes::half,   Eyes::half,   Eyes::half, Eyes::closed, Eyes::half,
                             Eyes::closed, Eyes::closed, Eyes::wide, Eyes::half,   Eyes::half};
      // The tables are read modulo 10, so indices past 9 repeat the sequence.
      return sleepyStand(heads[role.index % 10], eyes[role.index % 10]);
    }
    case Character::mirul: {
      // Every outro frame is the same drowsy stand.
      if (role.segment == Segment::outro) return sleepyStand(1, Eyes::half);
      const int heads[7] = {1, 2, 3, 5, 6, 0, 2};
      const Eyes eyes[7] = {Eyes::half,   Eyes::half, Eyes::closed, Eyes::closed,
                            Eyes::closed, Eyes::wide, Eyes::half};
      return sleepyStand(heads[role.index % 7], eyes[role.index % 7]);
    }
    case Character::fennu: {
      // In the intro the head sinks one more pixel per frame, starting at 2 for frame 0.
      if (role.segment == Segment::intro) return sleepyStand(2 + role.index, Eyes::half);
      const int heads[8] = {4, 6, 0, 1, 3, 4, 6, 1};
      const Eyes eyes[8] = {Eyes::closed, Eyes::closed, Eyes::wide,   Eyes::half,
                            Eyes::half,   Eyes::closed, Eyes::closed, Eyes::open};
      return sleepyStand(heads[role.index % 8], eyes[role.index % 8]);
    }
  }
  return standing();
}

}  // namespace

Pose standing() {
  // Every field takes its default member value.
  return Pose{};
}

Pose walkCycle(double phase, bool running) {
  // A phase of 1 is one full stride cycle. The two feet mirror each other in x, and only one foot
  // is lifted at a time: the right while the sine is negative, the left while it is positive. At
  // phase 0.25 walking, the cosine is 0 and the sine is 1, so footR is {0, 0} and footL is {0, 3}.
  const double angle = 2 * std::numbers::pi * phase;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double stride = running ? 6 : 4;
  const double lift = running ? 4 : 2.5;
  Pose pose = standing();
  pose.facing = 1;
  pose.lookDx = 1;
  pose.footR = Foot{roundi(stride * c), roundi(std::max(0.0, -lift * s))};
  pose.footL = Foot{roundi(-stride * c), roundi(std::max(0.0, lift * s))};
  const double swing = running ? 45 : 25;
  // Both arms share one angle, which swings between 8-swing and 8+swing; at phase 0 of a walk it
  // is -17.
  pose.armL = 8 - swing * c;
  pose.armR = 8 - swing * c;
  if (running) {
    // The bob follows the absolute sine, so the body peaks twice per cycle, at phases 0.25 and
    // 0.75.
    pose.jump = roundi(2 * std::abs(s));
    pose.crouch = 1;
    pose.headDx = 2;
    pose.mouth = Mouth::grin;
  } else {
    pose.jump = roundi(std::abs(s));
  }
  return pose;
}

Pose choreograph(Character character, const FrameRole& role) {
  const std::string& clip = role.clip;
  // Comparisons run top to bottom and the first match returns, so a name must not appear in two
  // tests.
  if (clip == "default") return breathing(role.index);
  if (clip == "default_blink") return blink(role.index);
  if (clip == "happy") return happy(character, role);
  if (clip == "walking" || clip == "walk") return walkCycle(role.time, false);
  // 4 is the hold of the steady walk frames; frames held for any other length become blinks.
  if (clip == "walking_blinking" || clip == "walk_withblink") return walkWithBlink(role, 4);
  if (clip == "running" || clip == "run") return walkCycle(role.time, true);
  if (clip == "walking_left" || clip == "walk_left") {
    Pose pose = walkCycle(role.time, false);
    // Only the flag is set; the pose itself still faces right.
    pose.mirrored = true;
    return pose;
  }
  if (clip == "asleep") return asleep(role);
  // A Character outside the switch's cases drops out of the switch and continues to the later
  // tests.
  if (clip == "waking_up" || clip == "wakeup" || clip == "drowsing") {
    switch (character) {
      case Character::dravit:
        return dravitWakingUp(role.index);
      case Character::mirul:
        return mirulWakingUp(role.index);
      case Character::fennu:
        return fennuWakingUp(role.index);
    }
  }
  if (clip == "yawn_daytime" || clip == "yawn_sleepy") {
    // Mirul gets Dravit's yawn for these two names; its own yawn is the clip named "yawn".
    return character == Character::fennu ? fennuYawn(role.index) : dravitYawn(role.index);
  }
  if (clip == "yawn") return mirulYawn(role);
  // Alternates a head drop of 1 and 2 with a body drop of 0 and 1, two frames to a cycle.
  if (clip == "default_sleepy") return sleepyStand(1 + role.index % 2, Eyes::half, role.index % 2);
  if (clip == "sleepy" || clip == "sleepy_loop") return sleepy(character, role);
  if (character == Character::dravit && clip == "idle_1") return dravitReading(role);
  if (character == Character::dravit && clip == "idle_2") return dravitCheer(role);
  if (character == Character::fennu && clip == "idle_1") return fennuSnack(role);
  if (character == Character::fennu && clip == "idle_2") return fennuLasso(role);
  // These two names are not checked against the character, so any character showing them gets
  // Mirul's scene.
  if (clip == "ocarina") return mirulOcarina(role);
  if (clip == "hackysack") return mirulHackySack(role);
  return standing();
}

}  // namespace tuvo::spritegen

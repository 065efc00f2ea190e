#pragma once

namespace tuvo::spritegen {

enum class Eyes { open, half, closed, happy, wide, lookUp, squeeze };
enum class Mouth { smile, grin, flat, smallO, open, yawn, chew, smug, cheer };

// Things a character can hold or show beside itself.
enum class Prop {
  none,
  book,     // Dravit's book of sea creatures
  snack,    // Fennu's cookie
  ocarina,  // Mirul's ocarina
  sack,     // Mirul's hacky-sack
  lasso,    // Fennu's rope
};

struct Foot {
  int dx = 0;    // forward (toward the facing side) offset from the rest place
  int lift = 0;  // height above the ground
};

// Everything the painter needs to draw one frame of any character. Offsets are in sheet
// pixels; y grows downwards, so a positive headDy lowers the head.
struct Pose {
  int facing = 0;         // 0 to the viewer, 1 turned right; left is drawn mirrored
  bool mirrored = false;  // facing left
  int jump = 0;           // whole figure above the ground
  int crouch = 0;         // hips sink by this much, knees bend
  bool sitting = false;   // slumped on the ground, feet forward
  int bodyDy = 0;         // breathing: chest and head sink by this much
  int headDx = 0;
  int headDy = 0;         // nodding lowers the head
  double headTilt = 0.0;  // degrees, clockwise, around the neck
  int lookDx = 0;         // pupils
  int lookDy = 0;
  Eyes eyes = Eyes::open;
  Mouth mouth = Mouth::smile;
  double mouthOpen = 0.0;  // 0..1 for yawns and chewing
  // Arms: degrees away from hanging straight down, positive outwards (toward the cell's
  // edge), 180 straight up; beyond 180 the hand comes back over the head toward the face.
  double armL = 12.0;
  double armR = 12.0;
  double reachL = 0.0;  // extra arm length
  double reachR = 0.0;
  bool fistsAtEyes = false;
  Foot footL;
  Foot footR;
  Prop prop = Prop::none;
  double propPhase = 0.0;  // 0..1, meaning depends on the prop
  int propStage = 0;       // discrete stage, meaning depends on the prop
  bool propFree = false;   // the prop flies on its own at (propX, propY) instead of in a hand
  int propX = 0;
  int propY = 0;
  double zPhase = -1.0;     // >= 0: sleeping z's rising, at this phase
  double notePhase = -1.0;  // >= 0: music notes rising
  int notes = 3;            // how many notes are in the air
  double sparkle = -1.0;    // >= 0: sparkles around, at this phase
  bool exclaim = false;     // a "!" over the head
  bool hatTipped = false;   // Fennu: hat pulled down over the eyes
};

}  // namespace tuvo::spritegen

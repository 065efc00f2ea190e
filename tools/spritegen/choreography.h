#pragma once

#include "tools/spritegen/frame_roles.h"
#include "tools/spritegen/looks.h"
#include "tools/spritegen/pose.h"

namespace tuvo::spritegen {

// The pose a sheet frame shows, read from the clip that uses it and the frame's place in
// that clip, so that playing a clip looks like what its name says. Frames that no clip
// names get the neutral standing pose.
Pose choreograph(Character character, const FrameRole& role);

// Building blocks, shared with the characters' idle scenes.
Pose standing();
Pose walkCycle(double phase, bool running);

// The idle scenes: Dravit reads and cheers, Mirul plays the ocarina and a hacky-sack,
// Fennu munches a snack and twirls a lasso.
Pose dravitReading(const FrameRole& role);
Pose dravitCheer(const FrameRole& role);
Pose mirulOcarina(const FrameRole& role);
Pose mirulHackySack(const FrameRole& role);
Pose fennuSnack(const FrameRole& role);
Pose fennuLasso(const FrameRole& role);

}  // namespace tuvo::spritegen

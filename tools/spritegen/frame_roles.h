#pragma once

#include <string>
#include <vector>

#include "app/core/animations/sprite_clip.h"

namespace tuvo::spritegen {

enum class Segment { intro, loop, outro };

// What one sheet frame has to show, read off the clip table: the first clip (in table
// order) that names the frame, the segment it appears in first, and where in that segment.
struct FrameRole {
  std::string clip;  // empty when no clip names the frame
  Segment segment = Segment::loop;
  int index = 0;      // position of the frame's first appearance in the segment's frame list
  int count = 0;      // length of the segment's frame list
  double time = 0.0;  // steps before that appearance, as a fraction of the segment's steps
  int hold = 0;       // hold of that appearance

  bool named() const { return !clip.empty(); }
};

// One past the highest frame index the table names.
int frameCount(const ClipTable& table);

// A role for each frame 0 .. frameCount(table) - 1.
std::vector<FrameRole> assignRoles(const ClipTable& table);

// The frames of a clip in play order (intro, loop, outro), each once per appearance.
std::vector<int> playOrder(const SpriteClip& clip);

}  // namespace tuvo::spritegen

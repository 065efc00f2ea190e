/*
 * Maps each sheet frame index to the first clip segment that shows it, and lists a clip's frames
 * in play order. assignRoles sizes one role per frame with frameCount, then walks the clips in
 * table order and each clip's intro, loop and outro in turn. claim only fills roles that are still
 * unnamed, so earlier clips and segments keep a frame that is shared.
 */
#include "tools/spritegen/frame_roles.h"

#include <algorithm>
#include <numeric>

namespace tuvo::spritegen {

namespace {

void claim(std::vector<FrameRole>& roles, const std::string& clipName, Segment segment,
           const FrameSpan& span) {
  const int total = std::accumulate(span.holds.begin(), span.holds.end(), 0,
                                    [](int sum, int hold) { return sum + std::max(hold, 1); });
  int elapsed = 0;
  for (std::size_t i = 0; i < span.frames.size(); ++i) {
    const int hold = std::max(span.holds[i], 1);
    FrameRole& role = roles[static_cast<std::size_t>(span.frames[i])];
    if (!role.named()) {
      role.clip = clipName;
      role.segment = segment;
      role.index = static_cast<int>(i);
      role.count = static_cast<int>(span.frames.size());
      role.time = total > 0 ? static_cast<double>(elapsed) / total : 0.0;
      role.hold = hold;
    }
    elapsed += hold;
  }
}

// Returning -1 for an empty span lets a table with no frames give a frame count of 0.
int maxFrame(const FrameSpan& span) {
  return span.frames.empty() ? -1 : *std::max_element(span.frames.begin(), span.frames.end());
}

}  // namespace

int frameCount(const ClipTable& table) {
  int highest = -1;
  for (const auto& [clipName, clip] : table.entries()) {
    if (clip.intro) highest = std::max(highest, maxFrame(*clip.intro));
    highest = std::max(highest, maxFrame(clip.loop));
    if (clip.outro) highest = std::max(highest, maxFrame(*clip.outro));
  }
  return highest + 1;
}

std::vector<FrameRole> assignRoles(const ClipTable& table) {
  std::vector<FrameRole> roles(static_cast<std::size_t>(frameCount(table)));
  for (const auto& [clipName, clip] : table.entries()) {
    if (clip.intro) claim(roles, clipName, Segment::intro, *clip.intro);
    claim(roles, clipName, Segment::loop, clip.loop);
    if (clip.outro) claim(roles, clipName, Segment::outro, *clip.outro);
  }
  return roles;
}

// Frames are appended segment by segment, and repeats are kept.
std::vector<int> playOrder(const SpriteClip& clip) {
  std::vector<int> frames;
  if (clip.intro) frames.insert(frames.end(), clip.intro->frames.begin(), clip.intro->frames.end());
  frames.insert(frames.end(), clip.loop.frames.begin(), clip.loop.frames.end());
  if (clip.outro) frames.insert(frames.end(), clip.outro->frames.begin(), clip.outro->frames.end());
  return frames;
}

}  // namespace tuvo::spritegen

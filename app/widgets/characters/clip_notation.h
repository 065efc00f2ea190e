#pragma once

#include <initializer_list>
#include <utility>

#include "app/core/animations/sprite_clip.h"

namespace tuvo::clip_notation {

// A span written the way the choreography is written down: frame:hold pairs in play
// order, so {{9, 3}, {10, 4}} shows frame 9 for 3 steps and then frame 10 for 4.
inline FrameSpan span(std::initializer_list<std::pair<int, int>> frameHolds) {
  FrameSpan result;
  result.frames.reserve(frameHolds.size());
  result.holds.reserve(frameHolds.size());
  for (const auto& [frame, hold] : frameHolds) {
    result.frames.push_back(frame);
    result.holds.push_back(hold);
  }
  return result;
}

inline SpriteClip loopOnly(FrameSpan loop) {
  return SpriteClip{std::nullopt, std::move(loop), std::nullopt};
}

}  // namespace tuvo::clip_notation

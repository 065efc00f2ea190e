#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "app/core/animations/sprite_clip.h"

namespace tuvo {

// One costume's sprite sheet (image and frame list) and the character's clip table.
// The image path doubles as the key under which loaded sheets are shared.
//
// Equality and hash treat `clips` by identity: every costume of a character carries the
// very same table object, and two specs with equal paths but different table objects
// (even with equal content) are different specs.
struct TuvoSpec final {
  std::string imagePath;
  std::string jsonPath;
  ClipTableRef clips;

  friend bool operator==(const TuvoSpec& a, const TuvoSpec& b) {
    if (&a == &b) return true;
    return a.imagePath == b.imagePath && a.jsonPath == b.jsonPath && a.clips == b.clips;
  }
};

// The text form of a clip table, in table order:
//   {default: SpriteClip(intro: none, loop: FrameSpan(frames: [0, 1], holds: [9, 9]),
//   outro: none), happy: ...}
// A missing table reads "null", an empty one "{}".
std::string toString(const ClipTableRef& table);

// "TuvoSpec(imagePath: <path>, jsonPath: <path>, clips: <table text form>)".
std::string toString(const TuvoSpec& spec);

// The record of one costume's sheet: "assets/sprites/tuvos/<character>/<costume>/" holds
// "sprite_sheet.png" and "sprite_sheet.json".
TuvoSpec costumeSheet(const std::string& character, const std::string& costume, ClipTableRef clips);

}  // namespace tuvo

template <>
struct std::hash<tuvo::TuvoSpec> {
  std::size_t operator()(const tuvo::TuvoSpec& spec) const noexcept {
    std::size_t seed = std::hash<std::string>{}(spec.imagePath);
    const auto mix = [&seed](std::size_t value) {
      seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(std::hash<std::string>{}(spec.jsonPath));
    mix(std::hash<const tuvo::ClipTable*>{}(spec.clips.get()));
    return seed;
  }
};

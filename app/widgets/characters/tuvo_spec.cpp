/*
 * Writes clip tables and specs as text, with small appenders that each add one piece to a shared
 * string. It also makes the spec for a costume's sheet from a fixed asset folder layout.
 */
#include "app/widgets/characters/tuvo_spec.h"

namespace tuvo {

namespace {

// Comma-separated between brackets: {0, 1} gives "[0, 1]", and an empty list gives "[]".
void appendInts(std::string& out, const std::vector<int>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(values[i]);
  }
  out += ']';
}

void appendSpan(std::string& out, const FrameSpan& span) {
  out += "FrameSpan(frames: ";
  appendInts(out, span.frames);
  out += ", holds: ";
  appendInts(out, span.holds);
  out += ')';
}

// An absent intro or outro reads "none".
void appendOptionalSpan(std::string& out, const std::optional<FrameSpan>& span) {
  if (span) {
    appendSpan(out, *span);
  } else {
    out += "none";
  }
}

void appendClip(std::string& out, const SpriteClip& clip) {
  out += "SpriteClip(intro: ";
  appendOptionalSpan(out, clip.intro);
  out += ", loop: ";
  appendSpan(out, clip.loop);
  out += ", outro: ";
  appendOptionalSpan(out, clip.outro);
  out += ')';
}

}  // namespace

std::string toString(const ClipTableRef& table) {
  if (table == nullptr) return "null";
  std::string out = "{";
  bool first = true;
  // Entries come out in the table's own order; `first` keeps the comma off the first one.
  for (const auto& [clipName, clip] : table->entries()) {
    if (!first) out += ", ";
    first = false;
    out += clipName;
    out += ": ";
    appendClip(out, clip);
  }
  out += '}';
  return out;
}

std::string toString(const TuvoSpec& spec) {
  // The clips part uses the table form, so a spec with no table ends in "clips: null)".
  return "TuvoSpec(imagePath: " + spec.imagePath + ", jsonPath: " + spec.jsonPath +
         ", clips: " + toString(spec.clips) + ")";
}

TuvoSpec costumeSheet(const std::string& character, const std::string& costume,
                      ClipTableRef clips) {
  const std::string folder = "assets/sprites/tuvos/" + character + "/" + costume;
  return TuvoSpec{folder + "/sprite_sheet.png", folder + "/sprite_sheet.json", std::move(clips)};
}

}  // namespace tuvo

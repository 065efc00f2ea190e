#pragma once

#include "app/core/animations/sprite_clip.h"
#include "app/models/tuvo_character.h"
#include "app/widgets/characters/tuvo_spec.h"

namespace tuvo {

// Fennu, the cheerful fox-like adventurer: the clip table and the four costume sheets.
// The clip names are Dravit's plus "sleepy_loop"; the frames are Fennu's own. All of it is
// created at first use and shared; the four sheets share one frame layout.
class FennuWidget {
 public:
  static const ClipTableRef& clips();

  static const TuvoSpec& spec();  // Default costume, and any costume not Fennu's
  static const TuvoSpec& specVerdon();
  static const TuvoSpec& specGlissa();
  static const TuvoSpec& specPellum();

  // The sheet for a costume; a costume of another character selects the default sheet.
  static const TuvoSpec& specForVariant(CharacterVariant variant);
};

}  // namespace tuvo

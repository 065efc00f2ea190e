#pragma once

#include "app/core/animations/sprite_clip.h"
#include "app/models/tuvo_character.h"
#include "app/widgets/characters/tuvo_spec.h"

namespace tuvo {

// Dravit, the eager bookish sea-dragon: the clip table and the four costume sheets.
// All of it is created at first use and shared for the life of the process; the four
// sheet records carry the one clip table, so the sheets share one frame layout.
class DravitWidget {
 public:
  static const ClipTableRef& clips();

  static const TuvoSpec& spec();  // Default costume, and any costume not Dravit's
  static const TuvoSpec& specQuillet();
  static const TuvoSpec& specRovan();
  static const TuvoSpec& specAmbrel();

  // The sheet for a costume; a costume of another character selects the default sheet.
  static const TuvoSpec& specForVariant(CharacterVariant variant);
};

}  // namespace tuvo

#pragma once

#include "app/core/animations/sprite_clip.h"
#include "app/models/tuvo_character.h"
#include "app/widgets/characters/tuvo_spec.h"

namespace tuvo {

// Mirul, the pompous caped rival: the clip table and the one sheet (no costumes).
// Some clip names differ from the other two characters' ("walk", "run", "wakeup").
class MirulWidget {
 public:
  static const ClipTableRef& clips();
  static const TuvoSpec& spec();

  // Always the one sheet, whatever the costume.
  static const TuvoSpec& specForVariant(CharacterVariant variant);
};

}  // namespace tuvo

#pragma once

#include "app/core/animations/sprite_clip.h"
#include "app/models/tuvo_character.h"
#include "app/widgets/characters/tuvo_character_component.h"
#include "app/widgets/characters/tuvo_spec.h"

namespace tuvo {

// Mirul, the pompous caped rival, as a view component: always its one sheet (no costumes),
// running its own machine for the requested flow type.
//
// The static data (the clip table and the sheet) is plain data, also used by the sprite
// generator. Some clip names differ from the other two characters' ("walk", "run",
// "wakeup").
class MirulWidget : public TuvoCharacterComponent {
 public:
  // Mirul takes no costume: its sheet is the same whatever the variant.
  struct Props : TuvoCharacterProps {};
  using QWidget::update;

  MirulWidget(const Props& props, QWidget* parent);
  ~MirulWidget() override;
  // A new machine only for a new flow type or revision.
  void update(const Props& props);

  static const ClipTableRef& clips();
  static const TuvoSpec& spec();

  // Always the one sheet, whatever the costume.
  static const TuvoSpec& specForVariant(CharacterVariant variant);

 private:
  static FlowMachine _makeFlowFor(TuvoFlowType flowType,
                                  const std::function<void()>& onWalkRequested);
};

}  // namespace tuvo

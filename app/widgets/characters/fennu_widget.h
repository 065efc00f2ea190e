#pragma once

#include "app/core/animations/sprite_clip.h"
#include "app/models/tuvo_character.h"
#include "app/widgets/characters/tuvo_character_component.h"
#include "app/widgets/characters/tuvo_spec.h"

namespace tuvo {

// Fennu, the cheerful fox-like adventurer, as a view component: wears the costume's sheet
// and runs its own machine for the requested flow type (walking left and running are
// Dravit's machines: the two characters move alike).
//
// The static data (the clip table and the four costume sheets) is created at first use and
// shared; the clip names are Dravit's plus "sleepy_loop", the frames are Fennu's own, and
// the four sheets share one frame layout. It is plain data, also used by the sprite
// generator.
class FennuWidget : public TuvoCharacterComponent {
 public:
  struct Props : TuvoCharacterProps {
    CharacterVariant variant = CharacterVariant::defaultt;  // the costume
  };
  using QWidget::update;

  FennuWidget(const Props& props, QWidget* parent);
  ~FennuWidget() override;
  // A new machine only for a new flow type or revision; the costume is fixed per component.
  void update(const Props& props);

  static const ClipTableRef& clips();

  static const TuvoSpec& spec();  // Default costume, and any costume not Fennu's
  static const TuvoSpec& specVerdon();
  static const TuvoSpec& specGlissa();
  static const TuvoSpec& specPellum();

  // The sheet for a costume; a costume of another character selects the default sheet.
  static const TuvoSpec& specForVariant(CharacterVariant variant);

 private:
  static FlowMachine _makeFlowFor(TuvoFlowType flowType,
                                  const std::function<void()>& onWalkRequested);
};

}  // namespace tuvo

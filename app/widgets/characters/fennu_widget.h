#pragma once

#include <functional>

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
  // The costume picks the sheet when the component is made; `setProps` takes the rest.
  struct Props : TuvoCharacterProps {
    CharacterVariant variant = CharacterVariant::defaultt;  // the costume
  };

  FennuWidget(const Props& props, QWidget* parent);
  ~FennuWidget() override;

  static const ClipTableRef& clips();

  static const TuvoSpec& spec();  // Default costume, and any costume not Fennu's
  static const TuvoSpec& specVerdon();
  static const TuvoSpec& specGlissa();
  static const TuvoSpec& specPellum();

  // The sheet for a costume; a costume of another character selects the default sheet.
  static const TuvoSpec& specForVariant(CharacterVariant variant);

  // ---- Behaviours (fennu_flows.cpp, built into App only) ----
  // Each call builds a new machine. The callback is required (engine::ArgumentError when
  // empty); an idle state's picker calls it when it draws a walk. Walking left and running
  // are DravitWidget's machines.
  static FlowMachine createDefaultIdleZizozFlow(std::function<void()> onWalkRequested);
  static FlowMachine createDefaultIdleFlow(std::function<void()> onWalkRequested);
  static FlowMachine createSleepyYawnFlow();
  // A happy animation, then a hand-over to the zizoz idle machine.
  static FlowMachine createHappyThenDefaultIdleZizozFlow(std::function<void()> onWalkRequested);
  static FlowMachine createAsleepFlow();
  // Waking up once, then a hand-over to the default idle machine.
  static FlowMachine createWakingUpThenDefaultIdleFlow(std::function<void()> onWalkRequested);
  static FlowMachine createWalkingFlow();

 private:
  static FlowMachine _makeFlowFor(TuvoFlowType flowType,
                                  const std::function<void()>& onWalkRequested);
};

}  // namespace tuvo

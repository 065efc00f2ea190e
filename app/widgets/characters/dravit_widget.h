#pragma once

#include <functional>

#include "app/core/animations/sprite_clip.h"
#include "app/models/tuvo_character.h"
#include "app/widgets/characters/tuvo_character_component.h"
#include "app/widgets/characters/tuvo_spec.h"

namespace tuvo {

// Dravit, the eager bookish sea-dragon, as a view component: wears the costume's sheet and
// runs its own machine for the requested flow type.
//
// The static data (the clip table and the four costume sheets) is created at first use and
// shared for the life of the process; the four sheet records carry the one clip table, so
// the sheets share one frame layout. It is plain data, also used by the sprite generator.
class DravitWidget : public TuvoCharacterComponent {
 public:
  // The costume picks the sheet when the component is made; `setProps` takes the rest.
  struct Props : TuvoCharacterProps {
    CharacterVariant variant = CharacterVariant::defaultt;  // the costume
  };

  DravitWidget(const Props& props, QWidget* parent);
  ~DravitWidget() override;

  static const ClipTableRef& clips();

  static const TuvoSpec& spec();  // Default costume, and any costume not Dravit's
  static const TuvoSpec& specQuillet();
  static const TuvoSpec& specRovan();
  static const TuvoSpec& specAmbrel();

  // The sheet for a costume; a costume of another character selects the default sheet.
  static const TuvoSpec& specForVariant(CharacterVariant variant);

  // ---- Behaviours (dravit_flows.cpp, built into App only) ----
  // Each call builds a new machine. The callback is required (engine::ArgumentError when
  // empty); an idle state's picker calls it when it draws a walk.
  static FlowMachine createDefaultIdleZizozFlow(std::function<void()> onWalkRequested);
  static FlowMachine createDefaultIdleFlow(std::function<void()> onWalkRequested);
  static FlowMachine createSleepyYawnFlow();
  // A happy animation, then a hand-over to the zizoz idle machine.
  static FlowMachine createHappyThenDefaultIdleZizozFlow(std::function<void()> onWalkRequested);
  static FlowMachine createAsleepFlow();
  // Waking up once, then a hand-over to the default idle machine.
  static FlowMachine createWakingUpThenDefaultIdleFlow(std::function<void()> onWalkRequested);
  static FlowMachine createWalkingFlow();
  // Also Fennu's walking-left and running machines.
  static FlowMachine createWalkingLeftFlow();
  static FlowMachine createRunningFlow();

 private:
  static FlowMachine _makeFlowFor(TuvoFlowType flowType,
                                  const std::function<void()>& onWalkRequested);
};

}  // namespace tuvo

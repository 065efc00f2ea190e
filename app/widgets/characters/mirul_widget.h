#pragma once

#include <functional>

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

  MirulWidget(const Props& props, QWidget* parent);
  ~MirulWidget() override;

  static const ClipTableRef& clips();
  static const TuvoSpec& spec();

  // Always the one sheet, whatever the costume.
  static const TuvoSpec& specForVariant(CharacterVariant variant);

  // ---- Behaviours (mirul_flows.cpp, built into App only) ----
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
  static FlowMachine createWalkingLeftFlow();
  static FlowMachine createRunningFlow();

 private:
  static FlowMachine _makeFlowFor(TuvoFlowType flowType,
                                  const std::function<void()>& onWalkRequested);
};

}  // namespace tuvo

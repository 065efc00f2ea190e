#pragma once

#include <functional>

#include "app/core/animations/sprite_clip.h"
#include "app/models/tuvo_character.h"
#include "app/widgets/characters/tuvo_spec.h"

namespace tuvo {

class FlowMachine;  // app/core/animations/flow_machine.h, part of App

// Mirul, the pompous caped rival: the clip table and the one sheet (no costumes).
// Some clip names differ from the other two characters' ("walk", "run", "wakeup").
class MirulWidget {
 public:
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
};

}  // namespace tuvo

#pragma once

#include <functional>

#include "app/core/animations/flow_machine.h"
#include "app/widgets/characters/tuvo_flows.h"
#include "engine/core/errors.h"

namespace tuvo {

// The flow type → machine table every character shares. `Character` supplies its factories;
// `Locomotion` the walking-left and running machines (Fennu borrows Dravit's). Every call
// builds a new machine, so the view restarts whenever it gets another one.
template <typename Character, typename Locomotion = Character>
FlowMachine makeCharacterFlow(TuvoFlowType flowType, const std::function<void()>& onWalkRequested) {
  switch (flowType) {
    case TuvoFlowType::defaultIdleZizoz:
      return Character::createDefaultIdleZizozFlow(onWalkRequested);
    case TuvoFlowType::sleepyYawn:
      return Character::createSleepyYawnFlow();
    case TuvoFlowType::happyIdleZizoz:
      return Character::createHappyThenDefaultIdleZizozFlow(onWalkRequested);
    case TuvoFlowType::asleep:
      return Character::createAsleepFlow();
    case TuvoFlowType::wakingUp:
      return Character::createWakingUpThenDefaultIdleFlow(onWalkRequested);
    case TuvoFlowType::walking:
      return Character::createWalkingFlow();
    case TuvoFlowType::walkingLeft:
      return Locomotion::createWalkingLeftFlow();
    case TuvoFlowType::running:
      return Locomotion::createRunningFlow();
  }
  throw engine::ArgumentError("No flow for " + toString(flowType));
}

}  // namespace tuvo

/*
 * Free functions for the companion's rest: which state names count as rest, which rest class a
 * flow belongs to, and which pose to show at night after a wake-up or a tap. tuvoZizozInitialFlow
 * applies the pose rule to the rest class by the hour at the engine's time, with no wake or tap.
 */
#include "app/tuvo_zizoz/tuvo_zizoz_rest_rules.h"

namespace tuvo {

bool isTuvoZizozRestState(std::string_view name) {
  if (name.starts_with("default")) return true;
  if (name.starts_with("sleepy")) return true;
  return name == "asleep";
}

CompanionRest restClassOf(TuvoFlowType flow) {
  switch (flow) {
    case TuvoFlowType::asleep:
      return CompanionRest::asleep;
    case TuvoFlowType::sleepyYawn:
      return CompanionRest::sleepy;
    case TuvoFlowType::defaultIdleZizoz:
    case TuvoFlowType::happyIdleZizoz:
    case TuvoFlowType::wakingUp:
    case TuvoFlowType::walking:
    case TuvoFlowType::walkingLeft:
    case TuvoFlowType::running:
      break;
  }
  return CompanionRest::awake;
}

TuvoFlowType tuvoZizozRestPose(CompanionRest rest, engine::LocalDateTime now,
                               std::optional<engine::LocalDateTime> wokeAt,
                               std::optional<engine::LocalDateTime> sleepyClickAt) {
  switch (rest) {
    case CompanionRest::awake:
      return TuvoFlowType::defaultIdleZizoz;
    case CompanionRest::sleepy:
      return TuvoFlowType::sleepyYawn;
    case CompanionRest::asleep:
      break;
  }
  if (!wokeAt) return TuvoFlowType::asleep;
  const engine::LocalDateTime awakeUntil = *wokeAt + kNightWakeStep;
  if (now < awakeUntil) return TuvoFlowType::defaultIdleZizoz;
  // A tap on the yawning character starts its five sleepy minutes again.
  const engine::LocalDateTime sleepySince =
      sleepyClickAt && *sleepyClickAt > awakeUntil ? *sleepyClickAt : awakeUntil;
  return now < sleepySince + kNightWakeStep ? TuvoFlowType::sleepyYawn : TuvoFlowType::asleep;
}

TuvoFlowType tuvoZizozInitialFlow() {
  // With no wake time, this gives asleep at night, the yawn in the evening and the default idle by
  // day.
  return tuvoZizozRestPose(TimeOfDayRules::companionRest().value(), getTuvoTime(), std::nullopt,
                           std::nullopt);
}

}  // namespace tuvo

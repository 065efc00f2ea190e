/*
 * Gives each TuvoFlowType its value name and text form; toString asks name first and falls back to
 * the numeric position.
 */
#include "app/widgets/characters/tuvo_flows.h"

namespace tuvo {

std::string_view name(TuvoFlowType type) {
  switch (type) {
    case TuvoFlowType::defaultIdleZizoz:
      return "defaultIdleZizoz";
    case TuvoFlowType::sleepyYawn:
      return "sleepyYawn";
    case TuvoFlowType::happyIdleZizoz:
      return "happyIdleZizoz";
    case TuvoFlowType::asleep:
      return "asleep";
    case TuvoFlowType::wakingUp:
      return "wakingUp";
    case TuvoFlowType::walking:
      return "walking";
    case TuvoFlowType::walkingLeft:
      return "walkingLeft";
    case TuvoFlowType::running:
      return "running";
  }
  // A position with no declared value lands here, and the empty view tells toString to use the
  // numbered form.
  return {};
}

std::string toString(TuvoFlowType type) {
  const std::string_view valueName = name(type);
  // Position 5, say, reads "TuvoFlowType(5)".
  if (valueName.empty()) return "TuvoFlowType(" + std::to_string(position(type)) + ")";
  return "TuvoFlowType." + std::string(valueName);
}

}  // namespace tuvo

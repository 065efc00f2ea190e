#include "app/widgets/characters/tuvo_flows.h"

#include <array>

namespace tuvo {

namespace {

constexpr std::array<TuvoFlowType, 8> kUsedFlowTypes = {
    TuvoFlowType::defaultIdleZizoz, TuvoFlowType::sleepyYawn, TuvoFlowType::happyIdleZizoz,
    TuvoFlowType::asleep,           TuvoFlowType::wakingUp,   TuvoFlowType::walking,
    TuvoFlowType::walkingLeft,      TuvoFlowType::running};

}  // namespace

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
  return {};
}

std::string toString(TuvoFlowType type) {
  const std::string_view valueName = name(type);
  if (valueName.empty()) return "TuvoFlowType(" + std::to_string(position(type)) + ")";
  return "TuvoFlowType." + std::string(valueName);
}

std::optional<TuvoFlowType> tuvoFlowTypeFromName(std::string_view valueName) {
  for (TuvoFlowType type : kUsedFlowTypes) {
    if (name(type) == valueName) return type;
  }
  return std::nullopt;
}

}  // namespace tuvo

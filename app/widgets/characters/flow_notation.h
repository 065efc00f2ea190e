#pragma once

#include <functional>
#include <string>
#include <utility>

#include "app/core/animations/flow_machine.h"

// The building blocks the characters' behaviour tables are written in. Every chance draw goes
// through the run's own generator (the state's context), so each run varies on its own.
namespace tuvo::flow_notation {

// A state with a fixed successor.
inline StateDef then(FlowActionRef action, std::string next) {
  return StateDef{std::move(action), std::move(next), {}};
}

// A state whose successor is drawn from `weights`, in their order.
StateDef thenWeighted(FlowActionRef action, Weights weights);

// A state without successor: it lasts until the run is stopped or hands over.
inline StateDef last(FlowActionRef action) {
  return StateDef{std::move(action), std::nullopt, {}};
}

// `clip` looped a normally drawn number of times (at least 1), drawn anew at every entry.
FlowActionRef loopsNormal(std::string clip, double mean, double stdDev);

// `clip` for a normally drawn number of whole seconds (at least 1), then to the end of the
// shown frame.
FlowActionRef timedNormal(std::string clip, double mean, double stdDev);

// `clip` for 5 to 11 whole seconds (uniform), then to the end of the shown frame.
FlowActionRef timedFiveToEleven(std::string clip);

// Hands the character over to the machine `factory` builds when the state is entered.
inline FlowActionRef handOver(std::function<FlowMachine()> factory) {
  return std::make_shared<RequestFlow>(std::move(factory));
}

// A reaction that plays once and then hands over: `first` → "switch" → `after()`.
FlowMachine thenHandOver(const std::string& first, FlowActionRef action,
                         std::function<FlowMachine()> after);

// The walk-request callback a factory was given, or an engine::ArgumentError naming it when it
// is empty: the callback is required, and a missing one would otherwise only surface deep in a
// run.
std::function<void()> requireWalkCallback(std::function<void()> onWalkRequested);

}  // namespace tuvo::flow_notation

/*
 * Implements the behaviour notation's out-of-line building blocks: states whose successor is drawn
 * by weight, clips whose loop count or play time is drawn when the state is entered, a one-state
 * machine that then hands over, and the walk-callback check. Every draw reads `context.random` of
 * the run entering the state, so nothing is drawn while a machine is being built.
 */
#include "app/widgets/characters/flow_notation.h"

#include <chrono>

#include "app/core/utility/tuvo_math.h"
#include "engine/core/errors.h"

namespace tuvo::flow_notation {

StateDef thenWeighted(FlowActionRef action, Weights weights) {
  return StateDef{
      std::move(action), std::nullopt,
      [weights = std::move(weights)](FlowContext& context) -> std::optional<std::string> {
        return pickWeighted(*context.random, weights);
      }};
}

// The LazyAction makes a fresh PlayUntilLoops on each entry, so every visit gets its own count;
// with mean 5 and stdDev 1, one visit might loop 4 times and the next 6.
FlowActionRef loopsNormal(std::string clip, double mean, double stdDev) {
  return std::make_shared<LazyAction>(
      [clip = std::move(clip), mean, stdDev](FlowContext& context) -> FlowActionRef {
        return std::make_shared<PlayUntilLoops>(
            clip, TuvoMath::normalIntAtLeast1(*context.random, mean, stdDev));
      });
}

FlowActionRef timedNormal(std::string clip, double mean, double stdDev) {
  return std::make_shared<PlayForDurationFinishFrame>(
      std::move(clip), [mean, stdDev](FlowContext& context) -> engine::Duration {
        return std::chrono::seconds(TuvoMath::normalIntAtLeast1(*context.random, mean, stdDev));
      });
}

FlowActionRef timedFiveToEleven(std::string clip) {
  return std::make_shared<PlayForDurationFinishFrame>(
      std::move(clip), [](FlowContext& context) -> engine::Duration {
        return std::chrono::seconds(TuvoMath::getRandomInt(*context.random));
      });
}

// `after` is called only when the "switch" state is entered, so the next machine is built at the
// hand-over and not here.
FlowMachine thenHandOver(const std::string& first, FlowActionRef action,
                         std::function<FlowMachine()> after) {
  return FlowMachine(first, {
                                {first, then(std::move(action), "switch")},
                                {"switch", last(handOver(std::move(after)))},
                            });
}

std::function<void()> requireWalkCallback(std::function<void()> onWalkRequested) {
  if (!onWalkRequested) throw engine::ArgumentError("onWalkRequested is required");
  return onWalkRequested;
}

}  // namespace tuvo::flow_notation

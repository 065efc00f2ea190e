/*
 * Builds the two idle flow machines and the pickers they use. Each machine cycles runs of the
 * default loop and blinks into an "idle" state whose LazyAction calls a picker factory. The
 * factory draws a roll between 0 and 1 from the context's random source, maps it through a
 * threshold set to a branch, calls the walk callback on the walk branch, and returns that branch's
 * action. After idle, both machines start over at default_1, and formatRoll serves only the
 * default picker's log line.
 */
#include "app/widgets/characters/tuvo_idle_flows.h"

#include <cstdio>
#include <string_view>

#include "app/core/utility/tuvo_math.h"
#include "app/widgets/characters/flow_notation.h"
#include "engine/core/debug_log.h"

namespace tuvo {
namespace {

using flow_notation::loopsNormal;
using flow_notation::requireWalkCallback;
using flow_notation::then;
using flow_notation::thenWeighted;

// The walk branch's action: it holds no per-call data, so one object serves every picker.
const FlowActionRef& oneDefaultLoop() {
  static const FlowActionRef action = std::make_shared<PlayUntilLoops>("default", 1);
  return action;
}

// One object serves every blink state in both machines, like the walk action.
const FlowActionRef& blink() {
  static const FlowActionRef action = std::make_shared<PlayOneLoop>("default_blink");
  return action;
}

// A run of the default loop, 5 ± 1 times, drawn anew at every entry.
FlowActionRef defaultRun() {
  return loopsNormal("default", 5.0, 1.0);
}

// What the picker returns: the character's own outcome, or the shared walk loop for the walk
// branch.
FlowActionRef actionFor(TuvoIdleBranch branch, const IdleOutcomes& outcomes) {
  switch (branch) {
    case TuvoIdleBranch::yawn:
      return outcomes.yawn;
    case TuvoIdleBranch::walk:
      return oneDefaultLoop();
    case TuvoIdleBranch::idle1:
      return outcomes.idle1;
    case TuvoIdleBranch::idle2:
      return outcomes.idle2;
  }
  // Only a value outside the four declared branches reaches here; it plays the second idle action,
  // as chooseIdleBranch's last case does.
  return outcomes.idle2;
}

}  // namespace

TuvoIdleBranch chooseIdleBranch(double roll, const IdleThresholds& thresholds) {
  if (roll < thresholds.yawn) return TuvoIdleBranch::yawn;
  if (roll < thresholds.walk) return TuvoIdleBranch::walk;
  if (roll < thresholds.idle1) return TuvoIdleBranch::idle1;
  return TuvoIdleBranch::idle2;
}

std::string formatRoll(double roll) {
  // printf rounds an exact tie (0.0625 is one) to even; the log rounds halves up. Thirty
  // decimals decide it: a double near a tie is either exactly on it or some 1e-21 away.
  char digits[64];
  // Prints 30 decimals, takes the whole part and the first three decimals as thousandths, and adds
  // one when the fourth decimal is 5 or more: 0.0625 gives 62, then 63, printed "0.063".
  std::snprintf(digits, sizeof digits, "%.30f", roll);
  const std::string_view text(digits);
  const auto point = text.find('.');
  // Negative rolls, and text without a point or four decimals after it, take printf's own
  // three-decimal rounding instead.
  if (point == std::string_view::npos || text.front() == '-' || text.size() < point + 5) {
    char plain[64];
    std::snprintf(plain, sizeof plain, "%.3f", roll);
    return plain;
  }
  long long thousandths = std::stoll(std::string(text.substr(0, point))) * 1000 +
                          std::stoll(std::string(text.substr(point + 1, 3)));
  // A carry can lift the whole part: 0.9996 gives 999 + 1 = 1000, printed "1.000".
  if (text[point + 4] >= '5') ++thousandths;
  char result[64];
  std::snprintf(result, sizeof result, "%lld.%03lld", thousandths / 1000, thousandths % 1000);
  return result;
}

LazyAction::Factory zizozIdlePicker(IdleOutcomes outcomes, std::function<void()> onWalkRequested) {
  return [outcomes = std::move(outcomes),
          onWalkRequested = std::move(onWalkRequested)](FlowContext& context) -> FlowActionRef {
    const double roll = TuvoMath::getRandomDouble(*context.random, 0, 1);
    const TuvoIdleBranch branch = chooseIdleBranch(roll, kZizozIdleThresholds);
    // The shell hears the walk request before the walk action is returned.
    if (branch == TuvoIdleBranch::walk) onWalkRequested();
    return actionFor(branch, outcomes);
  };
}

LazyAction::Factory defaultIdlePicker(std::string characterName, IdleOutcomes outcomes,
                                      std::function<void()> onWalkRequested) {
  return [characterName = std::move(characterName), outcomes = std::move(outcomes),
          onWalkRequested = std::move(onWalkRequested)](FlowContext& context) -> FlowActionRef {
    const double roll = TuvoMath::getRandomDouble(*context.random, 0, 1);
    const TuvoIdleBranch branch = chooseIdleBranch(roll, kDefaultIdleThresholds);
    engine::debugLog("🎲 " + characterName + " idle: " + toString(branch) +
                     " (roll=" + formatRoll(roll) + ", canWalk=true)");
    if (branch == TuvoIdleBranch::walk) {
      engine::debugLog("🚶 " + characterName + " requesting walk from idle state");
      onWalkRequested();
    }
    return actionFor(branch, outcomes);
  };
}

// default_3 and default_4 may cut to idle early (weights 0.3 and 0.5), so idle follows three, four
// or five default runs.
FlowMachine buildZizozIdleFlow(IdleOutcomes outcomes, std::function<void()> onWalkRequested) {
  auto picker = std::make_shared<LazyAction>(
      zizozIdlePicker(std::move(outcomes), requireWalkCallback(std::move(onWalkRequested))));
  return FlowMachine(
      "default_1", {
                       {"default_1", then(defaultRun(), "blink_1")},
                       {"blink_1", then(blink(), "default_2")},
                       {"default_2", then(defaultRun(), "blink_2")},
                       {"blink_2", then(blink(), "default_3")},
                       {"default_3", thenWeighted(defaultRun(), {{"idle", 0.3}, {"blink_3", 0.7}})},
                       {"blink_3", then(blink(), "default_4")},
                       {"default_4", thenWeighted(defaultRun(), {{"idle", 0.5}, {"blink_4", 0.5}})},
                       {"blink_4", then(blink(), "default_5")},
                       {"default_5", then(defaultRun(), "idle")},
                       {"idle", then(std::move(picker), "default_1")},
                   });
}

// The shorter cycle: two default runs around one blink, then idle, then back to default_1.
FlowMachine buildDefaultIdleFlow(std::string characterName, IdleOutcomes outcomes,
                                 std::function<void()> onWalkRequested) {
  auto picker = std::make_shared<LazyAction>(
      defaultIdlePicker(std::move(characterName), std::move(outcomes),
                        requireWalkCallback(std::move(onWalkRequested))));
  return FlowMachine("default_1", {
                                      {"default_1", then(defaultRun(), "blink")},
                                      {"blink", then(blink(), "default_2")},
                                      {"default_2", then(defaultRun(), "idle")},
                                      {"idle", then(std::move(picker), "default_1")},
                                  });
}

}  // namespace tuvo

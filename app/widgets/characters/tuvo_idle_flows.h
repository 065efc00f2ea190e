#pragma once

#include <functional>
#include <string>

#include "app/core/animations/flow_machine.h"
#include "app/widgets/characters/tuvo_idle_branch.h"

// The two idle behaviours every character shares: the default loop with blinks in between and,
// now and then, an "idle" state whose action an idle picker rolls for on entry (a yawn, a walk
// request to the shell, or one of two longer idle animations). The characters differ only in
// what the picker's branches play.
namespace tuvo {

// Where a roll falls: below `yawn` yawns, else below `walk` asks for a walk, else below `idle1`
// plays the first idle animation, else the second. A roll equal to a bound falls into the next
// branch.
struct IdleThresholds {
  double yawn;
  double walk;
  double idle1;
};

// Running sums of the branch shares 0.1 / 0.32 / 0.29 / 0.29, kept at the values the rolls have
// always been compared with: a hair above 0.42 and 0.71, so a roll of exactly 0.42 still walks
// and one of exactly 0.71 still plays the first idle animation.
inline constexpr IdleThresholds kZizozIdleThresholds{0.1, 0.42000000000000004, 0.7100000000000001};
// Running sums of the branch shares 0.1 / 0.15 / 0.375 / 0.375.
inline constexpr IdleThresholds kDefaultIdleThresholds{0.1, 0.25, 0.625};

TuvoIdleBranch chooseIdleBranch(double roll, const IdleThresholds& thresholds);

// What a character's picker plays for the yawn and the two idle branches. The walk branch is
// the same for everyone: one loop of "default" while the shell decides.
struct IdleOutcomes {
  FlowActionRef yawn;
  FlowActionRef idle1;
  FlowActionRef idle2;
};

// `roll` with exactly three decimals, halves rounded up ("0.187", 0.0004 → "0.000").
std::string formatRoll(double roll);

// The zizoz idle picker: rolls, calls `onWalkRequested` on the walk branch, and returns the
// branch's action. It writes no log line.
LazyAction::Factory zizozIdlePicker(IdleOutcomes outcomes, std::function<void()> onWalkRequested);

// The default idle picker: as the zizoz one with its own thresholds, and it logs every roll
// ("🎲 <name> idle: TuvoIdleBranch.walk (roll=0.187, canWalk=true)") and every walk request
// ("🚶 <name> requesting walk from idle state").
LazyAction::Factory defaultIdlePicker(std::string characterName, IdleOutcomes outcomes,
                                      std::function<void()> onWalkRequested);

// The awake rest pose: three to five runs of the default loop, blinks in between, then "idle".
FlowMachine buildZizozIdleFlow(IdleOutcomes outcomes, std::function<void()> onWalkRequested);

// The pose after waking up: two runs of the default loop with a blink, then "idle".
FlowMachine buildDefaultIdleFlow(std::string characterName, IdleOutcomes outcomes,
                                 std::function<void()> onWalkRequested);

}  // namespace tuvo

#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "app/utils/time_of_day_rules.h"
#include "app/widgets/characters/tuvo_flows.h"
#include "engine/core/clock.h"

namespace tuvo {

// The state names of the characters' flow machines are a contract with the shell: a machine
// that steps out of a rest state ("default…", "sleepy…" or "asleep") gives the shell a moment at
// which the rest pose can change without a visible cut.
bool isTuvoZizozRestState(std::string_view name);

// The rest class a flow belongs to: asleep, sleepy, or awake for every flow in which the
// character moves about (idling, happy, waking up, walking, running).
CompanionRest restClassOf(TuvoFlowType flow);

// After a tap wakes the sleeping character at night it stays awake this long, then yawns this
// long before it falls asleep again.
inline constexpr std::chrono::minutes kNightWakeStep{5};

// The rest pose wanted now: the default idle by day, the yawn in the evening, and at night sleep,
// unless the character was woken (`wokeAt`) or its yawn was tapped (`sleepyClickAt`) in the
// last five minutes.
TuvoFlowType tuvoZizozRestPose(CompanionRest rest, engine::LocalDateTime now,
                               std::optional<engine::LocalDateTime> wokeAt,
                               std::optional<engine::LocalDateTime> sleepyClickAt);

// The flow for the present time of day.
TuvoFlowType tuvoZizozInitialFlow();

}  // namespace tuvo

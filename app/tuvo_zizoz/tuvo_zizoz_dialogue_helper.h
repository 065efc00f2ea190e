#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/core/utility/random_source.h"
#include "app/utils/time_of_day_rules.h"
#include "app/widgets/characters/tuvo_flows.h"
#include "app/widgets/dialogue/dialogue_line.h"
#include "app/widgets/dialogue/dialogue_pools.h"
#include "engine/core/clock.h"

namespace tuvo {

// Chooses what the companion says: the intro after start-up or a character switch, a greeting,
// a tired line after a tap, and the flow that fits the time of day; and the rest pose the
// character should show. Each owner makes its own helper with its own generator, and hands it
// the companion's rest: by default the rest by the hour of the engine's clock.
class TuvoZizozDialogueHelper {
 public:
  // The companion's rest now.
  using RestNow = std::function<CompanionRest()>;

  // With a fresh, unseeded generator.
  explicit TuvoZizozDialogueHelper(RestNow rest = nullptr);
  // With the given generator (tests).
  explicit TuvoZizozDialogueHelper(std::shared_ptr<RandomSource> random, RestNow rest = nullptr);

  // The flow for the present time of day: asleep at night, yawning in the evening, the default
  // idle by day.
  TuvoFlowType initialFlow() const;

  // A greeting for the idle flows, a tired line for the yawn, nothing for any other flow.
  std::optional<DialogueSequence> introSequenceForFlow(TuvoFlowType flowType,
                                                       const DialoguePools& pools);
  // A random tired line.
  std::optional<DialogueSequence> sequenceForTap(const DialoguePools& pools);

  // A greeting from three candidates that stay the same for one five-minute period of the local
  // clock; the choice among them is the helper's own draw. None for an empty pool.
  std::optional<DialogueSequence> pickGreeting(const DialoguePool& pool);
  // Any sequence of the pool, uniformly by the helper's own draw; none for an empty pool.
  std::optional<DialogueSequence> pickRandom(const DialoguePool& pool);

  // The state names of the characters' flow machines are a contract with the shell: a machine
  // that steps out of a rest state ("default…", "sleepy…" or "asleep") gives the shell a moment
  // at which the rest pose can change without a visible cut. Case-sensitive.
  static bool isRestState(std::string_view name);

  // The rest class of a flow: asleep, sleepy, or awake for every flow in which the character
  // moves about (idling, happy, waking up, walking, running).
  static CompanionRest restClassOf(TuvoFlowType flow);

  // After a tap wakes the sleeping character at night it stays awake this long, then yawns this
  // long before it falls asleep again.
  static constexpr std::chrono::minutes kNightWakeStep{5};

  // The rest pose wanted now: the default idle by day, the yawn in the evening, and at night
  // sleep, unless the character was woken (`wokeAt`) or its yawn was tapped (`sleepyClickAt`)
  // in the last five minutes.
  static TuvoFlowType restPose(CompanionRest rest, engine::LocalDateTime now,
                               std::optional<engine::LocalDateTime> wokeAt,
                               std::optional<engine::LocalDateTime> sleepyClickAt);

 private:
  std::shared_ptr<RandomSource> _random;
  RestNow _rest;
};

}  // namespace tuvo

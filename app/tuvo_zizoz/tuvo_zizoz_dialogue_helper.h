#pragma once

#include <memory>
#include <optional>

#include "app/core/utility/random_source.h"
#include "app/widgets/characters/tuvo_flows.h"
#include "app/widgets/dialogue/dialogue_line.h"
#include "app/widgets/dialogue/dialogue_pools.h"

namespace tuvo {

// Chooses what the companion says: the intro after start-up or a character switch, a greeting,
// a tired line after a tap, and the flow that fits the time of day. Each owner makes its own
// helper with its own generator.
class TuvoZizozDialogueHelper {
 public:
  // With a fresh, unseeded generator.
  TuvoZizozDialogueHelper();
  // With the given generator (tests).
  explicit TuvoZizozDialogueHelper(std::shared_ptr<RandomSource> random);

  // The flow for the present time of day: asleep at night, yawning in the evening, the default
  // idle by day.
  TuvoFlowType initialFlow() const;

  // A greeting for the idle flows, a tired line for the yawn, nothing for any other flow.
  std::optional<DialogueSequence> introSequenceForFlow(TuvoFlowType flowType,
                                                       const DialoguePools& pools);
  // A random tired line.
  std::optional<DialogueSequence> sequenceForTap(const DialoguePools& pools);

  // A greeting from three candidates that stay the same for one five-minute period of the local
  // clock; the choice among them is the helper's own. None for an empty pool.
  std::optional<DialogueSequence> _pickGreetingSequence(const DialoguePool& pool);
  // Any sequence of the pool, uniformly; none for an empty pool.
  std::optional<DialogueSequence> _pickRandomSequence(const DialoguePool& pool);

 private:
  std::shared_ptr<RandomSource> _random;
};

}  // namespace tuvo

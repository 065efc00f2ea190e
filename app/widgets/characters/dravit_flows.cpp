// Dravit's behaviours. Fennu borrows the walking-left and running machines, and its asleep and
// walking machines are these too: the clips are looked up in the running character's own table,
// so they show Fennu's frames.
#include "app/core/animations/flow_machine.h"
#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/flow_notation.h"
#include "app/widgets/characters/tuvo_idle_flows.h"

namespace tuvo {
namespace {

using namespace flow_notation;

// The picker's outcomes hold no per-call data; one set serves every machine.
const IdleOutcomes& idleOutcomes() {
  // Built once at first use and shared by every idle machine made here: a daytime yawn, idle_1
  // with count 5, or idle_2 with count 3.
  static const IdleOutcomes outcomes{
      std::make_shared<PlayOneLoop>("yawn_daytime"),
      std::make_shared<PlayLoopsThenOutro>("idle_1", 5),
      std::make_shared<PlayLoopsThenOutro>("idle_2", 3),
  };
  return outcomes;
}

}  // namespace

FlowMachine DravitWidget::createDefaultIdleZizozFlow(std::function<void()> onWalkRequested) {
  return buildZizozIdleFlow(idleOutcomes(), std::move(onWalkRequested));
}

FlowMachine DravitWidget::createDefaultIdleFlow(std::function<void()> onWalkRequested) {
  return buildDefaultIdleFlow("Dravit", idleOutcomes(), std::move(onWalkRequested));
}

FlowMachine DravitWidget::createSleepyYawnFlow() {
  // Starts in default_sleepy for a timed stretch, then picks sleepy or yawn_sleepy at even odds
  // (0.5 each); both go back to default_sleepy, so the machine cycles and has no end state.
  return FlowMachine(
      "default_sleepy",
      {
          {"default_sleepy", thenWeighted(timedFiveToEleven("default_sleepy"),
                                          {{"sleepy", 0.5}, {"yawn_sleepy", 0.5}})},
          {"sleepy", then(std::make_shared<PlayUntilLoops>("sleepy", 1), "default_sleepy")},
          {"yawn_sleepy", then(std::make_shared<PlayOneLoop>("yawn_sleepy"), "default_sleepy")},
      });
}

FlowMachine DravitWidget::createHappyThenDefaultIdleZizozFlow(
    std::function<void()> onWalkRequested) {
  // Checked before the machine is built, so an empty callback throws here rather than later, when
  // the hand-over builds the idle machine.
  onWalkRequested = requireWalkCallback(std::move(onWalkRequested));
  // The lambda captures the checked callback by value, so the zizoz idle machine built at
  // hand-over still has it after this call returns.
  return thenHandOver("happy", std::make_shared<PlayLoopsThenOutro>("happy", 3),
                      [onWalkRequested] { return createDefaultIdleZizozFlow(onWalkRequested); });
}

FlowMachine DravitWidget::createAsleepFlow() {
  // Alternates for as long as it runs: asleep for a time drawn by timedNormal with 12.0 and 2.0,
  // then one drowsing loop, then asleep again.
  return FlowMachine("asleep",
                     {
                         {"asleep", then(timedNormal("asleep", 12.0, 2.0), "drowsing")},
                         {"drowsing", then(std::make_shared<PlayOneLoop>("drowsing"), "asleep")},
                     });
}

FlowMachine DravitWidget::createWakingUpThenDefaultIdleFlow(std::function<void()> onWalkRequested) {
  onWalkRequested = requireWalkCallback(std::move(onWalkRequested));
  // Hands over to the default idle machine, not the zizoz one that the happy flow goes to.
  return thenHandOver("waking_up", std::make_shared<PlayOneLoop>("waking_up"),
                      [onWalkRequested] { return createDefaultIdleFlow(onWalkRequested); });
}

FlowMachine DravitWidget::createWalkingFlow() {
  // Walks for a count of loops drawn by loopsNormal with 4.0 and 1.0, blinks once while walking,
  // then walks again.
  return FlowMachine(
      "walking", {
                     {"walking", then(loopsNormal("walking", 4.0, 1.0), "blink")},
                     {"blink", then(std::make_shared<PlayOneLoop>("walking_blinking"), "walking")},
                 });
}

FlowMachine DravitWidget::createWalkingLeftFlow() {
  // A single state marked last, so nothing follows the looping clip.
  return FlowMachine("walking_left",
                     {{"walking_left", last(std::make_shared<PlayLoop>("walking_left"))}});
}

FlowMachine DravitWidget::createRunningFlow() {
  // Same shape as the walking-left machine, with the running clip.
  return FlowMachine("running", {{"running", last(std::make_shared<PlayLoop>("running"))}});
}

}  // namespace tuvo

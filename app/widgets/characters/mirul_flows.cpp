// Mirul's behaviours, with Mirul's own clip names ("walk", "run", "wakeup", "yawn").
#include "app/core/animations/flow_machine.h"
#include "app/widgets/characters/flow_notation.h"
#include "app/widgets/characters/mirul_widget.h"
#include "app/widgets/characters/tuvo_idle_flows.h"

namespace tuvo {
namespace {

using namespace flow_notation;

// The two idle machines differ in how long the longer idle animations last.
const IdleOutcomes& zizozIdleOutcomes() {
  // Built once, on first use, and shared by every machine this factory makes. Here the hackysack's
  // count is 10, against 6 in the default table, and the ocarina's is 6, against 4.
  static const IdleOutcomes outcomes{
      std::make_shared<PlayOneLoop>("yawn"),
      std::make_shared<PlayLoopsThenOutro>("ocarina", 6),
      std::make_shared<PlayLoopsThenOutro>("hackysack", 10),
  };
  return outcomes;
}

const IdleOutcomes& defaultIdleOutcomes() {
  static const IdleOutcomes outcomes{
      std::make_shared<PlayOneLoop>("yawn"),
      std::make_shared<PlayLoopsThenOutro>("ocarina", 4),
      std::make_shared<PlayLoopsThenOutro>("hackysack", 6),
  };
  return outcomes;
}

}  // namespace

FlowMachine MirulWidget::createDefaultIdleZizozFlow(std::function<void()> onWalkRequested) {
  return buildZizozIdleFlow(zizozIdleOutcomes(), std::move(onWalkRequested));
}

FlowMachine MirulWidget::createDefaultIdleFlow(std::function<void()> onWalkRequested) {
  return buildDefaultIdleFlow("Mirul", defaultIdleOutcomes(), std::move(onWalkRequested));
}

// After a number of default_sleepy loops drawn around 5, a fair draw picks one loop of sleepy or
// of yawn. Both lead back to default_sleepy, so the machine cycles until the run is stopped.
FlowMachine MirulWidget::createSleepyYawnFlow() {
  return FlowMachine(
      "default_sleepy",
      {
          {"default_sleepy", thenWeighted(loopsNormal("default_sleepy", 5.0, 1.0),
                                          {{"sleepy", 0.5}, {"yawn_sleepy", 0.5}})},
          {"sleepy", then(std::make_shared<PlayOneLoop>("sleepy"), "default_sleepy")},
          {"yawn_sleepy", then(std::make_shared<PlayOneLoop>("yawn"), "default_sleepy")},
      });
}

FlowMachine MirulWidget::createHappyThenDefaultIdleZizozFlow(
    std::function<void()> onWalkRequested) {
  // The callback is checked here, when the machine is built, and not only when the hand-over later
  // calls createDefaultIdleZizozFlow. The lambda keeps its own copy of the callback for that later
  // call.
  onWalkRequested = requireWalkCallback(std::move(onWalkRequested));
  return thenHandOver("happy", std::make_shared<PlayLoopsThenOutro>("happy", 1),
                      [onWalkRequested] { return createDefaultIdleZizozFlow(onWalkRequested); });
}

// Alternates without end: asleep for a drawn number of seconds around 16 (at least 1), finished to
// its frame, then drowsing until 3 loops, then asleep again.
FlowMachine MirulWidget::createAsleepFlow() {
  return FlowMachine(
      "asleep", {
                    {"asleep", then(timedNormal("asleep", 16.0, 2.0), "drowsing")},
                    {"drowsing", then(std::make_shared<PlayUntilLoops>("drowsing", 3), "asleep")},
                });
}

FlowMachine MirulWidget::createWakingUpThenDefaultIdleFlow(std::function<void()> onWalkRequested) {
  onWalkRequested = requireWalkCallback(std::move(onWalkRequested));
  return thenHandOver("wakeup", std::make_shared<PlayOneLoop>("wakeup"),
                      [onWalkRequested] { return createDefaultIdleFlow(onWalkRequested); });
}

// Each walking stretch lasts a drawn number of loops around 4, then one loop of walk_withblink.
// That clip keeps walk's frames except 57, so the blink falls inside the stride.
FlowMachine MirulWidget::createWalkingFlow() {
  return FlowMachine("walk",
                     {
                         {"walk", then(loopsNormal("walk", 4.0, 1.0), "blink")},
                         {"blink", then(std::make_shared<PlayOneLoop>("walk_withblink"), "walk")},
                     });
}

// These single-state machines keep looping until the run is stopped or replaced.
FlowMachine MirulWidget::createWalkingLeftFlow() {
  return FlowMachine("walk_left", {{"walk_left", last(std::make_shared<PlayLoop>("walk_left"))}});
}

FlowMachine MirulWidget::createRunningFlow() {
  return FlowMachine("run", {{"run", last(std::make_shared<PlayLoop>("run"))}});
}

}  // namespace tuvo

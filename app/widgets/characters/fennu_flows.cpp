// Fennu's behaviours. Walking left and running are Dravit's machines (the character asks
// DravitWidget for them); asleep and walking are the same as Dravit's too. Every clip is looked
// up in the running character's own table, so Dravit's machines show Fennu's frames.
#include "app/core/animations/flow_machine.h"
#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/fennu_widget.h"
#include "app/widgets/characters/flow_notation.h"
#include "app/widgets/characters/tuvo_idle_flows.h"

namespace tuvo {
namespace {

using namespace flow_notation;

const IdleOutcomes& idleOutcomes() {
  static const IdleOutcomes outcomes{
      std::make_shared<PlayOneLoop>("yawn_daytime"),
      std::make_shared<PlayLoopsThenOutro>("idle_1", 5),
      std::make_shared<PlayLoopsThenOutro>("idle_2", 10),
  };
  return outcomes;
}

}  // namespace

FlowMachine FennuWidget::createDefaultIdleZizozFlow(std::function<void()> onWalkRequested) {
  return buildZizozIdleFlow(idleOutcomes(), std::move(onWalkRequested));
}

FlowMachine FennuWidget::createDefaultIdleFlow(std::function<void()> onWalkRequested) {
  return buildDefaultIdleFlow("Fennu", idleOutcomes(), std::move(onWalkRequested));
}

// Fennu yawns after every sleepy stretch; the stretches are of three kinds.
FlowMachine FennuWidget::createSleepyYawnFlow() {
  return FlowMachine(
      "default_sleepy",
      {
          {"default_sleepy", then(timedNormal("default_sleepy", 5.0, 1.0), "yawn_sleepy")},
          {"sleepy_loop", then(timedNormal("sleepy_loop", 5.0, 1.0), "yawn_sleepy")},
          {"sleepy_loop_long", then(timedNormal("sleepy_loop", 10.0, 2.0), "yawn_sleepy")},
          {"yawn_sleepy",
           thenWeighted(
               std::make_shared<PlayOneLoop>("yawn_sleepy"),
               {{"sleepy_loop_long", 0.3}, {"sleepy_loop", 0.3}, {"default_sleepy", 0.4}})},
      });
}

FlowMachine FennuWidget::createHappyThenDefaultIdleZizozFlow(
    std::function<void()> onWalkRequested) {
  onWalkRequested = requireWalkCallback(std::move(onWalkRequested));
  return thenHandOver("happy", std::make_shared<PlayLoopsThenOutro>("happy", 4),
                      [onWalkRequested] { return createDefaultIdleZizozFlow(onWalkRequested); });
}

FlowMachine FennuWidget::createAsleepFlow() {
  return DravitWidget::createAsleepFlow();
}

FlowMachine FennuWidget::createWakingUpThenDefaultIdleFlow(std::function<void()> onWalkRequested) {
  onWalkRequested = requireWalkCallback(std::move(onWalkRequested));
  return thenHandOver("waking_up", std::make_shared<PlayOneLoop>("waking_up"),
                      [onWalkRequested] { return createDefaultIdleFlow(onWalkRequested); });
}

FlowMachine FennuWidget::createWalkingFlow() {
  return DravitWidget::createWalkingFlow();
}

}  // namespace tuvo

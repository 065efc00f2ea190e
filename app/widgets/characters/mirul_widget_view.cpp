// MirulWidget as a view component. Its static data lives with the character data library
// (mirul_widget.cpp); this file is the component's widget code and is part of App only.
#include "app/core/animations/flow_machine.h"
#include "app/widgets/characters/mirul_widget.h"
#include "engine/core/errors.h"

namespace tuvo {

MirulWidget::MirulWidget(const Props& props, QWidget* parent)
    : TuvoCharacterComponent(props, spec(), "Mirul", &MirulWidget::_makeFlowFor, parent) {}

MirulWidget::~MirulWidget() = default;

void MirulWidget::update(const Props& props) {
  updateCharacter(props, spec());
}

// A newly built machine for every call: the view restarts whenever it gets another one.
FlowMachine MirulWidget::_makeFlowFor(TuvoFlowType flowType,
                                      const std::function<void()>& onWalkRequested) {
  switch (flowType) {
    case TuvoFlowType::defaultIdleZizoz:
      return createDefaultIdleZizozFlow(onWalkRequested);
    case TuvoFlowType::sleepyYawn:
      return createSleepyYawnFlow();
    case TuvoFlowType::happyIdleZizoz:
      return createHappyThenDefaultIdleZizozFlow(onWalkRequested);
    case TuvoFlowType::asleep:
      return createAsleepFlow();
    case TuvoFlowType::wakingUp:
      return createWakingUpThenDefaultIdleFlow(onWalkRequested);
    case TuvoFlowType::walking:
      return createWalkingFlow();
    case TuvoFlowType::walkingLeft:
      return MirulWidget::createWalkingLeftFlow();
    case TuvoFlowType::running:
      return MirulWidget::createRunningFlow();
  }
  throw engine::ArgumentError("No flow for " + toString(flowType));
}

}  // namespace tuvo

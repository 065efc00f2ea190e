// FennuWidget as a view component. Its static data lives with the character data library
// (fennu_widget.cpp); this file is the component's widget code and is part of App only.
#include "app/core/animations/flow_machine.h"
#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/fennu_widget.h"
#include "engine/core/errors.h"

namespace tuvo {

FennuWidget::FennuWidget(const Props& props, QWidget* parent)
    : TuvoCharacterComponent(props, specForVariant(props.variant), "Fennu",
                             &FennuWidget::_makeFlowFor, parent) {}

FennuWidget::~FennuWidget() = default;

void FennuWidget::update(const Props& props) {
  updateCharacter(props, specForVariant(props.variant));
}

// A newly built machine for every call: the view restarts whenever it gets another one.
FlowMachine FennuWidget::_makeFlowFor(TuvoFlowType flowType,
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
      // Fennu walks left and runs as Dravit does: the same machines.
    case TuvoFlowType::walkingLeft:
      return DravitWidget::createWalkingLeftFlow();
    case TuvoFlowType::running:
      return DravitWidget::createRunningFlow();
  }
  throw engine::ArgumentError("No flow for " + toString(flowType));
}

}  // namespace tuvo

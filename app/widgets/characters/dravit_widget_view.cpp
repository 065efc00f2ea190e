// DravitWidget as a view component. Its static data lives with the character data library
// (dravit_widget.cpp); this file is the component's widget code and is part of App only.
#include "app/widgets/characters/character_flow_table.h"
#include "app/widgets/characters/dravit_widget.h"

namespace tuvo {

DravitWidget::DravitWidget(const Props& props, QWidget* parent)
    : TuvoCharacterComponent(props, specForVariant(props.variant), "Dravit",
                             &DravitWidget::_makeFlowFor, parent) {}

DravitWidget::~DravitWidget() = default;

FlowMachine DravitWidget::_makeFlowFor(TuvoFlowType flowType,
                                       const std::function<void()>& onWalkRequested) {
  return makeCharacterFlow<DravitWidget>(flowType, onWalkRequested);
}

}  // namespace tuvo

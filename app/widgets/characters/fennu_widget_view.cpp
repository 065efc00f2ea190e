// FennuWidget as a view component. Its static data lives with the character data library
// (fennu_widget.cpp); this file is the component's widget code and is part of App only.
#include "app/widgets/characters/character_flow_table.h"
#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/fennu_widget.h"

namespace tuvo {

FennuWidget::FennuWidget(const Props& props, QWidget* parent)
    : TuvoCharacterComponent(props, specForVariant(props.variant), "Fennu",
                             &FennuWidget::_makeFlowFor, parent) {}

FennuWidget::~FennuWidget() = default;

// Fennu walks left and runs as Dravit does.
FlowMachine FennuWidget::_makeFlowFor(TuvoFlowType flowType,
                                      const std::function<void()>& onWalkRequested) {
  return makeCharacterFlow<FennuWidget, DravitWidget>(flowType, onWalkRequested);
}

}  // namespace tuvo

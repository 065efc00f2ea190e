// MirulWidget as a view component. Its static data lives with the character data library
// (mirul_widget.cpp); this file is the component's widget code and is part of App only.
#include "app/widgets/characters/character_flow_table.h"
#include "app/widgets/characters/mirul_widget.h"

namespace tuvo {

MirulWidget::MirulWidget(const Props& props, QWidget* parent)
    : TuvoCharacterComponent(props, spec(), "Mirul", &MirulWidget::_makeFlowFor, parent) {}

MirulWidget::~MirulWidget() = default;

FlowMachine MirulWidget::_makeFlowFor(TuvoFlowType flowType,
                                      const std::function<void()>& onWalkRequested) {
  return makeCharacterFlow<MirulWidget>(flowType, onWalkRequested);
}

}  // namespace tuvo

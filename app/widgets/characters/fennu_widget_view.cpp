// FennuWidget as a view component. Its static data lives with the character data library
// (fennu_widget.cpp); this file is the component's widget code and is part of App only.
#include "app/core/animations/flow_machine.h"
#include "app/widgets/characters/fennu_widget.h"

namespace tuvo {

FennuWidget::FennuWidget(const Props& props, QWidget* parent)
    : TuvoCharacterComponent(props, specForVariant(props.variant), "Fennu", &FennuWidget::_makeFlowFor, parent) {}

FennuWidget::~FennuWidget() = default;

void FennuWidget::update(const Props& props) {
  updateCharacter(props, specForVariant(props.variant));
}

FlowMachine FennuWidget::_makeFlowFor(TuvoFlowType /*flowType*/,
                                const std::function<void()>& /*onWalkRequested*/) {
  // Placeholder until the flow factories land.
  return FlowMachine("default", {{"default", StateDef{std::make_shared<PlayLoop>("default"), {}, {}}}});
}

}  // namespace tuvo

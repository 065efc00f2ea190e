#include "app/widgets/characters/tuvo_character_component.h"

#include <cmath>

#include "app/core/animations/flow_machine.h"
#include "app/widgets/characters/tuvo_widget.h"
#include "engine/widgets/gestures.h"

namespace tuvo {

TuvoCharacterComponent::TuvoCharacterComponent(const TuvoCharacterProps& props, TuvoSpec spec,
                                               std::string displayName, FlowFactory makeFlowFor,
                                               QWidget* parent)
    : PropsComponent(props, parent),
      _spec(std::move(spec)),
      _displayName(std::move(displayName)),
      _makeFlowFor(makeFlowFor) {
  resize(tuvoBoxSize(props.height));
  _rebuildMachine();
  // The view comes with the component, not with its first build: a view of a sheet that is
  // already held takes it at once, so a new costume on the sheet of the character it replaces
  // starts before that one gives the sheet back.
  _buildView();
  markNeedsBuild();
}

TuvoCharacterComponent::~TuvoCharacterComponent() {
  // The view goes first, while the callbacks it reaches through this component still exist.
  delete _view;
  _view = nullptr;
}

// Compared against what the machine was built for, not against the previous description.
void TuvoCharacterComponent::didUpdateProps(const TuvoCharacterProps&) {
  if (_cachedType != props().flowType || _cachedRevision != props().flowRevision) {
    _rebuildMachine();
  }
  markNeedsBuild();
}

void TuvoCharacterComponent::_rebuildMachine() {
  _cachedType = props().flowType;
  _cachedRevision = props().flowRevision;
  _machine =
      std::make_shared<const FlowMachine>(_makeFlowFor(props().flowType, props().onWalkRequested));
}

QRectF TuvoCharacterComponent::tapAreaRect(double height) {
  const engine::Rect area = tapArea(height);
  return QRectF(area.left, area.top, area.width(), area.height());
}

void TuvoCharacterComponent::_buildView() {
  TuvoWidget::Props view;
  view.spec = _spec;
  view.displayName = _displayName;
  view.height = props().height;
  view.speed = props().speed;
  view.flowMachine = _machine;
  // The newest callback is the one called.
  view.onFlowState = [this](const std::string& name) {
    if (props().onFlowState) props().onFlowState(name);
  };
  if (!_view) {
    _view = new TuvoWidget(view, this);
    _view->show();
  } else {
    _view->setProps(view);
  }
}

void TuvoCharacterComponent::build() {
  resize(tuvoBoxSize(props().height));

  _buildView();

  if (!_tapArea) {
    _tapArea = new QWidget(this);
    _tapGesture = new engine::TapGesture(_tapArea, [this] {  // owned by the tap area
      if (props().onTap) props().onTap();
    });
    _tapArea->show();
  }
  // Above the view: it takes the taps over its whole area, though it paints nothing. The area
  // does not start on a whole pixel, so the hit is decided against its exact rectangle: the
  // widget covers every pixel a point of it lands on (the pointer goes to the pixel nearest
  // to it), and the gesture takes only the points of the rectangle itself.
  _tapArea->raise();
}

void TuvoCharacterComponent::layoutChildren() {
  engine::Component::layoutChildren();
  if (_view) _view->move(0, 0);
  if (!_tapArea) return;
  const QRectF area = tapAreaRect(props().height).intersected(QRectF(QPointF(0, 0), size()));
  const QPoint first(tuvoPixels(area.left()), tuvoPixels(area.top()));
  const QPoint last(static_cast<int>(std::ceil(area.right() - 0.5)),
                    static_cast<int>(std::ceil(area.bottom() - 0.5)));
  _tapArea->setGeometry(QRect(first, last).intersected(rect()));
  _tapGesture->setHitArea(area.translated(-_tapArea->pos()));
}

}  // namespace tuvo

/*
 * Keeps the flow type and revision that the hosted character widget is built from, and passes the
 * character's state entries on to the screen. Every operation goes through _setFlow, which stores
 * the pair and asks for one rebuild. build then hands both, with the props, to
 * buildTuvoCharacterWidget, and layoutChildren places the result. A raised revision with an
 * unchanged flow still gets a fresh machine. onFlowState remembers the last state name, so a step
 * out of a rest state is reported once, a microtask later.
 */
#include "app/tuvo_zizoz/tuvo_zizoz_character_layer.h"

#include "app/widgets/characters/tuvo_widget.h"
#include "engine/core/event_loop.h"

namespace tuvo {

TuvoZizozCharacterLayer::TuvoZizozCharacterLayer(const Props& props, QWidget* parent)
    : PropsComponent(props, parent), _flowType(_dialogueHelper.initialFlow()) {
  markNeedsBuild();
}

TuvoZizozCharacterLayer::~TuvoZizozCharacterLayer() = default;

void TuvoZizozCharacterLayer::didUpdateProps(const Props& old) {
  if (props().characterType != old.characterType) {
    // The build that follows this update shows the new character; no request of its own.
    _flowType = _dialogueHelper.initialFlow();
    _flowRevision = 0;
  }
  markNeedsBuild();
}

// Clearing the last state name leaves the first state of the new flow with no previous one, so
// onFlowState reports no step out of a rest state for it.
void TuvoZizozCharacterLayer::_setFlow(TuvoFlowType flow, int revision, bool clearLastState) {
  _flowType = flow;
  _flowRevision = revision;
  if (clearLastState) _lastStateName.reset();
  markNeedsBuild();
}

void TuvoZizozCharacterLayer::restInto(TuvoFlowType flow) {
  // For example, asleep asked for defaultIdleZizoz gives wakingUp; asleep asked for asleep stays
  // asleep with a new revision.
  const bool wakesUp = _flowType == TuvoFlowType::asleep && flow != TuvoFlowType::asleep;
  _setFlow(wakesUp ? TuvoFlowType::wakingUp : flow, _flowRevision + 1, true);
}

void TuvoZizozCharacterLayer::returnTo() {
  _setFlow(TuvoFlowType::defaultIdleZizoz, _flowRevision + 1, true);
}

void TuvoZizozCharacterLayer::startWalking(bool facingLeft, bool running) {
  const TuvoFlowType flow = running      ? TuvoFlowType::running
                            : facingLeft ? TuvoFlowType::walkingLeft
                                         : TuvoFlowType::walking;
  _setFlow(flow, _flowRevision + 1, false);
}

void TuvoZizozCharacterLayer::playHappyReaction() {
  _setFlow(TuvoFlowType::happyIdleZizoz, _flowRevision + 1, false);
}

void TuvoZizozCharacterLayer::resetFlow(TuvoFlowType flow) {
  _setFlow(flow, 0, true);
}

void TuvoZizozCharacterLayer::wakeFromSleep() {
  if (_flowType != TuvoFlowType::asleep) return;
  // A new flow type is enough for the character to build a new machine.
  _setFlow(TuvoFlowType::wakingUp, _flowRevision, false);
}

void TuvoZizozCharacterLayer::onFlowState(const std::string& name) {
  const std::optional<std::string> previous = std::move(_lastStateName);
  _lastStateName = name;
  if (!previous || !TuvoZizozDialogueHelper::isRestState(*previous)) return;
  // Not from inside the machine's state entry: the screen may change the flow in answer.
  engine::scheduleMicrotask([this, alive = _lifetime.token()] {
    // The token is taken when the task is queued, so a layer destroyed before the microtask runs
    // drops the call without touching its props.
    if (!alive.alive()) return;
    if (props().onPlainPoseEnded) props().onPlainPoseEnded();
  });
}

void TuvoZizozCharacterLayer::build() {
  TuvoCharacterArgs args;
  args.characterType = props().characterType;
  args.flowRevision = _flowRevision;
  args.flowType = _flowType;
  args.onFlowState = [this](const std::string& name) { onFlowState(name); };
  args.onTap = props().onTap;
  args.onWalkRequested = props().onWalkRequested;
  args.height = props().height;
  args.speed = props().speed;
  args.variant = props().variant;
  // The character is a widget of its own, so its frame changes repaint only its box.
  buildTuvoCharacterWidget(_character, this, args);
}

void TuvoZizozCharacterLayer::layoutChildren() {
  engine::Component::layoutChildren();
  if (QWidget* c = character()) c->setGeometry(_characterGeometry());
}

QRect TuvoZizozCharacterLayer::_characterGeometry() const {
  const bool empty = props().characterType == TuvoCharacterType::empty;
  const int w = empty ? 0 : static_cast<int>(kTuvoWidgetWidth);
  const int h = empty ? 0 : static_cast<int>(props().height);
  // For example, a 300 by 400 layer with height 210 gives a 140 by 210 box at (80, 190); the empty
  // character gets a 0 by 0 box at the bottom centre.
  return QRect((width() - w) / 2, height() - h, w, h);
}

}  // namespace tuvo

#include "app/core/animations/flow_machine.h"

#include "engine/core/debug_log.h"
#include "engine/core/errors.h"

namespace tuvo {

const StateDef* FlowMachine::find(const std::string& name) const {
  for (const auto& [key, def] : _states) {
    if (key == name) return &def;
  }
  return nullptr;
}

std::shared_ptr<FlowController> FlowMachine::run(std::shared_ptr<SpriteController> controller,
                                                 OnState onState, OnSwitch onSwitch, double speed,
                                                 std::shared_ptr<RandomSource> random) const {
  auto flow = std::make_shared<FlowController>(
      FlowController::Key{}, *this, std::move(controller), speed,
      random ? std::move(random) : makeRandomSource(), std::move(onState), std::move(onSwitch));
  flow->_start();
  return flow;
}

FlowController::FlowController(Key, FlowMachine machine,
                               std::shared_ptr<SpriteController> controller, double speed,
                               std::shared_ptr<RandomSource> random, FlowMachine::OnState onState,
                               FlowMachine::OnSwitch onSwitch)
    : _machine(std::move(machine)),
      _controller(std::move(controller)),
      _speed(speed),
      _random(std::move(random)),
      _onSwitch(std::move(onSwitch)),
      _onState(std::move(onState)) {}

void FlowController::stop() {
  _cleanup();
}

void FlowController::_cleanup() {
  _epoch += 1;
  if (_current) {
    const auto cancel = _current->cancel;
    if (cancel) cancel();
  }
  _current.reset();
  _controller->stop();
}

void FlowController::_enterState(const std::string& name) {
  // A hand-over may drop the owner's last reference to this controller midway.
  const auto self = shared_from_this();
  _cleanup();
  // A disposed controller never plays, wraps or stops again: every state would end at once
  // (or never), so the run ends here.
  if (_controller->disposed()) return;
  _epoch += 1;
  const int epoch = _epoch;

  const StateDef* found = _machine.find(name);
  if (!found) {
    engine::debugLog("FlowMachine: ERROR - State " + name + " not found!");
    stop();
    return;
  }
  const StateDef def = *found;

  const std::weak_ptr<FlowController> weak = self;
  FlowRouter router{[weak](const FlowMachine& machine) {
    const auto flow = weak.lock();
    if (!flow) return;
    flow->stop();
    if (flow->_onSwitch) flow->_onSwitch(machine);
  }};
  auto context =
      std::make_shared<FlowContext>(FlowContext{_controller, _speed, _random, std::move(router)});

  FlowHandle handle = def.action->start(context);
  _current = handle;

  handle.done.then(
      [weak, epoch, def, context] {
        const auto flow = weak.lock();
        if (!flow || flow->_epoch != epoch) return;
        try {
          const std::optional<std::string> successor = def.decide ? def.decide(*context) : def.next;
          if (!successor) {
            flow->stop();
          } else {
            flow->_enterState(*successor);
          }
        } catch (...) {
          // A failing decide function or successor leaves the machine where it is.
        }
      },
      [](std::exception_ptr) {});

  if (_onState) _onState(name);
}

std::string pickWeighted(RandomSource& random, const Weights& weights) {
  double total = 0.0;
  for (const auto& [key, weight] : weights) total += weight;
  const double target = random.nextDouble() * total;
  double running = 0.0;
  for (const auto& [key, weight] : weights) {
    running = running + weight;
    if (target <= running) return key;
  }
  if (weights.empty()) throw engine::StateError("No element");
  return weights.front().first;
}

}  // namespace tuvo

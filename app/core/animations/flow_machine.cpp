#include "app/core/animations/flow_machine.h"

#include "engine/core/debug_log.h"
#include "engine/core/errors.h"
#include "engine/core/stack_trace.h"

namespace tuvo {
namespace {

// A failure inside a run: one log line with the error and the stack where it was caught.
void logFailure(const std::string& what, const std::exception_ptr& error) {
  engine::debugLog(engine::caughtErrorLine("FlowMachine: ERROR - " + what + ": ", error));
}

}  // namespace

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
      [weak, epoch, def, context, name] {
        const auto flow = weak.lock();
        if (flow && flow->_epoch == epoch) flow->_advance(name, def, *context);
      },
      [weak, epoch, name](std::exception_ptr error) {
        // The machine stays in the state, the clip goes on as the action left it.
        const auto flow = weak.lock();
        if (flow && flow->_epoch == epoch) logFailure("State " + name + " failed", error);
      });

  if (_onState) _onState(name);
}

void FlowController::_advance(const std::string& name, const StateDef& def, FlowContext& context) {
  // A failing decide function or successor leaves the machine where it is.
  std::optional<std::string> successor;
  try {
    successor = def.decide ? def.decide(context) : def.next;
  } catch (...) {
    logFailure("State " + name + " could not choose the next state", std::current_exception());
    return;
  }
  if (!successor) {
    stop();
    return;
  }
  try {
    _enterState(*successor);
  } catch (...) {
    logFailure("State " + *successor + " could not be entered", std::current_exception());
  }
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

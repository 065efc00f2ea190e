#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/animations/sprite_controller.h"
#include "app/core/utility/random_source.h"
#include "engine/core/future.h"
#include "engine/core/timer.h"

namespace tuvo {

class FlowAction;
class FlowController;
class FlowMachine;
struct FlowContext;

using FlowActionRef = std::shared_ptr<const FlowAction>;
using FlowContextRef = std::shared_ptr<FlowContext>;

// Lets a state hand the character over to another machine.
struct FlowRouter {
  std::function<void(const FlowMachine&)> request;
};

// Made anew for every state entered; shared by the state's action and its decide function.
struct FlowContext {
  std::shared_ptr<SpriteController> controller;
  double speed = 1.0;
  std::shared_ptr<RandomSource> random;  // one per run, shared by all its states
  FlowRouter router;
};

// What a started action gives back: `done` completes when the action is finished (or fails);
// `cancel` ends it.
struct FlowHandle {
  engine::Future<void> done;
  std::function<void()> cancel;
};

class FlowAction {
 public:
  virtual ~FlowAction() = default;
  virtual FlowHandle start(const FlowContextRef& context) const = 0;
};

struct StateDef {
  FlowActionRef action;
  std::optional<std::string> next;
  // When set, it alone picks the successor, even when it returns none and `next` is set.
  std::function<std::optional<std::string>(FlowContext&)> decide;
};

// A behaviour as data: named states, each with an action and a rule for the next state.
// Built anew by every flow factory call and never changed afterwards.
class FlowMachine {
 public:
  using OnState = std::function<void(const std::string&)>;
  using OnSwitch = std::function<void(const FlowMachine&)>;

  FlowMachine(std::string initial, std::vector<std::pair<std::string, StateDef>> states)
      : _initial(std::move(initial)), _states(std::move(states)) {}

  const std::string& initial() const { return _initial; }
  const std::vector<std::pair<std::string, StateDef>>& states() const { return _states; }
  const StateDef* find(const std::string& name) const;

  // Runs a copy of this machine on `controller`: by the time it returns the initial state's
  // action has started and `onState` has heard its name. `random` is for tests; without it
  // the run makes a fresh, differently seeded generator.
  std::shared_ptr<FlowController> run(std::shared_ptr<SpriteController> controller, OnState onState,
                                      OnSwitch onSwitch, double speed = 1.0,
                                      std::shared_ptr<RandomSource> random = nullptr) const;

 private:
  std::string _initial;
  std::vector<std::pair<std::string, StateDef>> _states;
};

// Runs one machine on one sprite controller: enters a state, starts its action, and when the
// action is done picks and enters the successor. Stopped for good by the first `stop()`; a
// continuation of a state that was left does nothing (the epoch check). An action that fails, a
// decide function or a successor's start that throws leaves the machine where it is, with one
// log line "FlowMachine: ERROR - <what>: <error>\n<stack>".
// A run on a disposed sprite controller enters no state: it stops where it would have
// entered one (at `run`, or at the next successor after the controller was disposed).
class FlowController : public std::enable_shared_from_this<FlowController> {
  struct Key {};

 public:
  FlowController(Key, FlowMachine machine, std::shared_ptr<SpriteController> controller,
                 double speed, std::shared_ptr<RandomSource> random, FlowMachine::OnState onState,
                 FlowMachine::OnSwitch onSwitch);

  // Ends the running state and the whole run; stops the sprite controller. Repeatable.
  void stop();

  const FlowMachine& machine() const { return _machine; }
  const std::shared_ptr<SpriteController>& controller() const { return _controller; }
  double speed() const { return _speed; }
  RandomSource& random() const { return *_random; }
  int epoch() const { return _epoch; }

 private:
  friend class FlowMachine;

  void _start() { _enterState(_machine.initial()); }
  void _enterState(const std::string& name);
  // The successor step of state `name`, whose action is done: decide, then stop or enter the
  // successor. A failure is logged and leaves the machine where it is.
  void _advance(const std::string& name, const StateDef& def, FlowContext& context);
  void _cleanup();

  FlowMachine _machine;
  std::shared_ptr<SpriteController> _controller;
  double _speed;
  std::shared_ptr<RandomSource> _random;
  FlowMachine::OnSwitch _onSwitch;
  FlowMachine::OnState _onState;
  int _epoch = 0;
  std::optional<FlowHandle> _current;
};

// The concrete actions. Their fields are readable, so that a behaviour can be inspected as the
// data it is.

// Plays `clip` (with its outro on exit) until the controller stops or hands over.
class PlayLoop : public FlowAction {
 public:
  explicit PlayLoop(std::string clip) : _clip(std::move(clip)) {}
  FlowHandle start(const FlowContextRef& context) const override;
  const std::string& clip() const { return _clip; }

 private:
  std::string _clip;
};

// Plays `clip` and is done at its `loops`-th loop wrap; the clip keeps looping.
class PlayUntilLoops : public FlowAction {
 public:
  PlayUntilLoops(std::string clip, int loops) : _clip(std::move(clip)), _loops(loops) {}
  FlowHandle start(const FlowContextRef& context) const override;
  const std::string& clip() const { return _clip; }
  int loops() const { return _loops; }

 private:
  std::string _clip;
  int _loops;
};

class PlayOneLoop : public PlayUntilLoops {
 public:
  explicit PlayOneLoop(std::string clip) : PlayUntilLoops(std::move(clip), 1) {}
};

// Plays `clip` for `loops` wraps, then asks it to end (its outro, or the end of the shown
// frame) and is done when it stopped.
class PlayLoopsThenOutro : public FlowAction {
 public:
  PlayLoopsThenOutro(std::string clip, int loops) : _clip(std::move(clip)), _loops(loops) {}
  FlowHandle start(const FlowContextRef& context) const override;
  const std::string& clip() const { return _clip; }
  int loops() const { return _loops; }

 private:
  std::string _clip;
  int _loops;
};

// Plays `clip` for a drawn duration of wall-clock time, then until the shown frame's hold
// ends.
class PlayForDurationFinishFrame : public FlowAction {
 public:
  using DurationFn = std::function<engine::Duration(FlowContext&)>;
  PlayForDurationFinishFrame(std::string clip, DurationFn duration)
      : _clip(std::move(clip)), _duration(std::move(duration)) {}
  FlowHandle start(const FlowContextRef& context) const override;
  const std::string& clip() const { return _clip; }
  const DurationFn& duration() const { return _duration; }

 private:
  std::string _clip;
  DurationFn _duration;
};

// Builds its action anew at every entry of the state (so a random choice is made each time).
class LazyAction : public FlowAction {
 public:
  using Factory = std::function<FlowActionRef(FlowContext&)>;
  explicit LazyAction(Factory factory) : _factory(std::move(factory)) {}
  FlowHandle start(const FlowContextRef& context) const override;
  const Factory& factory() const { return _factory; }

 private:
  Factory _factory;
};

// Hands the character over to a freshly built machine.
class RequestFlow : public FlowAction {
 public:
  using Factory = std::function<FlowMachine()>;
  explicit RequestFlow(Factory factory) : _factory(std::move(factory)) {}
  FlowHandle start(const FlowContextRef& context) const override;
  const Factory& factory() const { return _factory; }

 private:
  Factory _factory;
};

// Weights by name, in insertion order.
using Weights = std::vector<std::pair<std::string, double>>;

// One key of `weights`, chosen with probability proportional to its weight (one uniform
// draw). On a boundary the earlier entry wins. engine::StateError "No element" when empty.
std::string pickWeighted(RandomSource& random, const Weights& weights);

}  // namespace tuvo

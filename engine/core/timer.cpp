#include "engine/core/timer.h"

#include <algorithm>

namespace engine {

struct Timer::State {
  EventLoop* loop = nullptr;
  Lifetime::Token loopLifetime;
  EventLoop::TimerId id = 0;
  std::int64_t interval = 0;  // 0 for one-shot
  Task callback;
  bool active = true;
  int tick = 0;
};

Timer& Timer::operator=(Timer&& other) noexcept {
  if (this != &other) {
    cancel();
    _state = std::move(other._state);
  }
  return *this;
}

Timer::~Timer() {
  cancel();
}

Timer Timer::oneShot(Duration delay, Task callback) {
  auto state = std::make_shared<State>();
  state->loop = &EventLoop::current();
  state->loopLifetime = state->loop->lifetime();
  state->callback = std::move(callback);
  arm(state, state->loop->nowMicros() + std::max<std::int64_t>(0, delay.count()));
  return Timer(state);
}

Timer Timer::periodic(Duration interval, Task callback) {
  auto state = std::make_shared<State>();
  state->loop = &EventLoop::current();
  state->loopLifetime = state->loop->lifetime();
  state->interval = std::max<std::int64_t>(1, interval.count());
  state->callback = std::move(callback);
  arm(state, state->loop->nowMicros() + state->interval);
  return Timer(state);
}

void Timer::arm(const std::shared_ptr<State>& state, std::int64_t due) {
  std::weak_ptr<State> weak = state;
  state->id = state->loop->addTimer(due, [weak, due] {
    auto s = weak.lock();
    if (!s || !s->active) return;
    s->id = 0;
    ++s->tick;
    if (s->interval == 0) {
      s->active = false;
    } else {
      // Next instant on the original cadence, unless we are late by a whole interval or
      // more: then restart from now instead of firing the missed ticks in a burst.
      const std::int64_t now = s->loop->nowMicros();
      std::int64_t next = due + s->interval;
      if (next <= now) next = now + s->interval;
      arm(s, next);
    }
    // Copy: the callback may cancel or replace this timer.
    Task callback = s->callback;
    callback();
  });
}

void Timer::cancel() {
  if (!_state || !_state->active) return;
  _state->active = false;
  // A timer of a loop that is gone (a test swapped loops, or the process is exiting) has
  // nothing left to cancel; its id may belong to another timer of a later loop.
  if (_state->id != 0 && !_state->loopLifetime.expired()) _state->loop->cancelTimer(_state->id);
  _state->id = 0;
}

bool Timer::isActive() const {
  return _state && _state->active && !_state->loopLifetime.expired();
}

int Timer::tick() const {
  return _state ? _state->tick : 0;
}

}  // namespace engine

#include "app/tuvo_zizoz/tuvo_zizoz_walk_controller.h"

#include <algorithm>
#include <exception>

#include "app/core/utility/tuvo_math.h"
#include "engine/core/debug_log.h"
#include "engine/core/scope_exit.h"
#include "engine/core/stack_trace.h"

namespace tuvo {

TuvoZizozWalkWindow TuvoZizozWalkWindow::of(const AppServices& services) {
  TuvoZizozWalkWindow window;
  window.getWindowPosition = [services] { return tuvoZizozWindowPosition(services); };
  window.getVisibleFrame = [services] { return tuvoZizozVisibleScreenFrame(services); };
  window.moveWindowBy = [services](engine::Point delta) {
    return stepTuvoZizozWindowBy(services, delta);
  };
  window.endSteps = [services] { return endTuvoZizozWindowSteps(services); };
  return window;
}

TuvoZizozWalkController::TuvoZizozWalkController(WalkStart onWalkStart, WalkEnd onWalkEnd,
                                                 CanWalk canWalk, TuvoZizozWalkWindow window,
                                                 std::shared_ptr<RandomSource> random)
    : _window(std::move(window)),
      _onWalkStart(std::move(onWalkStart)),
      _onWalkEnd(std::move(onWalkEnd)),
      _canWalk(std::move(canWalk)),
      _random(random ? std::move(random) : makeRandomSource()) {}

TuvoZizozWalkController::~TuvoZizozWalkController() {
  dispose();
}

engine::Future<void> TuvoZizozWalkController::maybeStartWalk() {
  if (!_lifetime.alive() || _walking || _suspended || !_canWalk()) co_return;
  const engine::Point p = co_await _lifetime.guard(_window.getWindowPosition());
  const engine::Rect frame = co_await _lifetime.guard(_window.getVisibleFrame());
  // A press or another start may have come while the reads were pending.
  if (_walking || _suspended) co_return;

  const double spaceLeft = std::max(0.0, p.x - frame.left);
  const double spaceRight = std::max(0.0, frame.right - (p.x + _window.windowWidth));
  const double width = frame.right - frame.left;
  // Equal rooms go right.
  const bool left = spaceLeft > spaceRight;
  const double room = left ? spaceLeft : spaceRight;
  if (room < width / 4) co_return;

  bool running = false;
  if (!left && spaceRight >= width / 2) running = _random->nextDouble() < kRunChance;
  const double distance = running ? _sampleDistance(width / 2, width, room)
                                  : _sampleDistance(width / 4, width / 2, room);
  _beginWalk(left, running, distance, p.x);
}

void TuvoZizozWalkController::suspend() {
  _suspended = true;
  _timer.cancel();
  // A press may start a drag, which moves the window from where it stands now.
  if (_walking) _endSteps();
}

engine::Future<void> TuvoZizozWalkController::resume() {
  _suspended = false;
  if (!_lifetime.alive() || !_walking) co_return;
  const engine::Point p = co_await _lifetime.guard(_window.getWindowPosition());
  const engine::Rect frame = co_await _lifetime.guard(_window.getVisibleFrame());
  if (!_walking || _suspended) co_return;

  // A frame narrower than the window leaves no range to keep the target in: its left edge wins,
  // as it does wherever the companion is kept on a screen.
  _targetX = std::max(frame.left, std::min(_targetX, frame.right - _window.windowWidth));
  const double rest = (_targetX - p.x) * _direction;
  if (rest > kArrivalSlack) {
    _remaining = rest;
    _startStepTimer();
  } else {
    stop();
  }
}

void TuvoZizozWalkController::stop() {
  if (!_walking) return;
  _walking = false;
  _running = false;
  _suspended = false;
  _timer.cancel();
  _endSteps();
  _onWalkEnd();
}

void TuvoZizozWalkController::dispose() {
  _lifetime.end();
  _timer.cancel();
  if (_walking) _endSteps();
  _walking = false;
  _running = false;
  _suspended = false;
}

void TuvoZizozWalkController::_beginWalk(bool facingLeft, bool running, double distance,
                                         double startX) {
  _walking = true;
  _running = running;
  _remaining = distance;
  _direction = facingLeft ? -1.0 : 1.0;
  _targetX = startX + _direction * distance;
  _onWalkStart(facingLeft, running);
  // The screen may already have ended or held the walk from inside the callback; a step timer
  // started then would tick for nothing until the next walk.
  if (!_walking || _suspended) return;
  _startStepTimer();
}

engine::Future<void> TuvoZizozWalkController::_step() {
  // A tick that comes while the previous step still waits for its move is dropped, not queued.
  if (!_walking || _stepping || _suspended) co_return;
  if (!_canWalk()) {
    stop();
    co_return;
  }
  _stepping = true;
  // Cleared however the step ends, also when the end callback throws; a step that ends where
  // it waits because the controller has gone leaves the controller alone.
  const engine::ScopeExit clearStepping([this, alive = _lifetime.token()] {
    if (alive.alive()) _stepping = false;
  });
  std::exception_ptr failure;
  try {
    const double length =
        std::min(kPixelsPerSecond * (_running ? kRunFactor : 1.0) * kStepSeconds, _remaining);
    co_await _lifetime.guard(_window.moveWindowBy({_direction * length, 0}));
    // The controller counts the distance itself; it never compares the position with the
    // target while stepping.
    _remaining -= length;
    if (_remaining <= kArrivalSlack) stop();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    engine::debugLog(engine::caughtErrorLine("TuvoZizozWalkController step failed: ", failure));
    stop();
  }
}

double TuvoZizozWalkController::_sampleDistance(double min, double max, double room) {
  // An empty range (room exactly `min`) is rejected here, and no walk starts.
  return TuvoMath::getRandomDouble(*_random, min, std::min(max, room));
}

void TuvoZizozWalkController::_endSteps() {
  // Not awaited: it fails only when the window has gone, and then the failure is reported.
  if (_window.endSteps) static_cast<void>(_window.endSteps());
}

void TuvoZizozWalkController::_startStepTimer() {
  // Replacing the timer cancels the one before: at most one step timer runs.
  _timer = engine::Timer::periodic(kStepInterval, [this] {
    // A failing step is reported as unhandled; the step itself catches a failing move.
    static_cast<void>(_step());
  });
}

}  // namespace tuvo

#include "engine/core/ticker.h"

#include "engine/core/errors.h"
#include "engine/core/frame_scheduler.h"

namespace engine {

TickerMode::TickerMode(TickerMode* parent) : _parent(parent) {
  if (_parent) {
    _parentAlive = _parent->aliveToken();
    _parentEnabled = _parent->enabled();
    // Runs only while the parent notifies, so the parent is there.
    _parentListener = _parent->addListener([this] {
      _parentEnabled = _parent->enabled();
      notifyIfChanged();
    });
  }
  _lastEffective = enabled();
}

TickerMode::~TickerMode() {
  if (_parent && !_parentAlive.expired()) _parent->removeListener(_parentListener);
}

void TickerMode::setEnabled(bool enabled) {
  _enabled = enabled;
  notifyIfChanged();
}

void TickerMode::notifyIfChanged() {
  if (enabled() == _lastEffective) return;
  _lastEffective = enabled();
  notifyListeners();
}

Ticker::Ticker(Callback onTick, TickerMode* mode) : _onTick(std::move(onTick)), _mode(mode) {
  if (_mode) {
    _modeAlive = _mode->aliveToken();
    _muted = !_mode->enabled();
    // Runs only while the switch notifies, so the switch is there.
    _modeListener = _mode->addListener([this] { setMuted(!_mode->enabled()); });
  }
}

Ticker::~Ticker() {
  unscheduleTick();
  // A switch that is gone took its listeners with it; the ticker keeps its last state.
  if (_mode && !_modeAlive.expired()) _mode->removeListener(_modeListener);
}

void Ticker::start() {
  if (_active) throw StateError("A ticker was started twice");
  _active = true;
  _startTime.reset();
  auto& scheduler = FrameScheduler::current();
  // Started inside a frame's ticker phase: this frame is the origin.
  if (scheduler.phase() == SchedulerPhase::transientCallbacks ||
      scheduler.phase() == SchedulerPhase::midFrameMicrotasks) {
    _startTime = scheduler.frameTimeStamp();
  }
  if (!_muted) scheduleTick();
}

void Ticker::stop() {
  if (!_active) return;
  _active = false;
  _startTime.reset();
  unscheduleTick();
}

void Ticker::setMuted(bool muted) {
  if (muted == _muted) return;
  _muted = muted;
  if (_muted) {
    unscheduleTick();
  } else if (_active) {
    scheduleTick();
  }
  if (_mutedListener) _mutedListener();
}

void Ticker::scheduleTick() {
  if (_callbackId != 0) return;
  _callbackId =
      FrameScheduler::current().scheduleFrameCallback([this](Duration stamp) { tick(stamp); });
}

void Ticker::unscheduleTick() {
  if (_callbackId == 0) return;
  if (FrameScheduler::hasCurrent()) FrameScheduler::current().cancelFrameCallback(_callbackId);
  _callbackId = 0;
}

void Ticker::tick(Duration timeStamp) {
  _callbackId = 0;
  if (!_startTime) _startTime = timeStamp;
  const Lifetime::Token alive = _lifetime.token();
  _onTick(timeStamp - *_startTime);
  // The callback may have stopped, muted, restarted or even destroyed us.
  if (alive.expired()) return;
  if (_active && !_muted) scheduleTick();
}

}  // namespace engine

#include "app/core/animations/paced_ticker.h"

#include <algorithm>

namespace tuvo {

PacedTicker::PacedTicker(engine::TickerProvider& vsync, Callback callback)
    : _callback(std::move(callback)),
      _ticker(vsync.createTicker([this](engine::Duration) { _tick(); })) {}

void PacedTicker::setMutedListener(std::function<void()> listener) {
  if (_ticker) _ticker->setMutedListener(std::move(listener));
}

PacedTicker::~PacedTicker() {
  dispose();
}

void PacedTicker::_tick() {
  // The frame time stamp is the one clock of this ticker; the per-frame ticker's own elapsed
  // value is not used.
  const engine::Duration now = engine::FrameScheduler::current().frameTimeStamp();
  _lastTick = now;
  _plannedFrom.reset();
  if (!_origin) _origin = now;
  _callback(now - *_origin);
}

void PacedTicker::start() {
  _cancelWake();
  _origin.reset();
  _plannedFrom.reset();
  if (_ticker && !_ticker->isActive()) _ticker->start();
}

void PacedTicker::stop() {
  _cancelWake();
  _plannedFrom.reset();
  if (_ticker && _ticker->isActive()) _ticker->stop();
}

std::optional<engine::Duration> PacedTicker::startPlanned() {
  // A muted ticker would nap (and wake the loop) for nothing: it plans in its first tick.
  if (_ticker && _ticker->muted()) {
    start();
    return std::nullopt;
  }
  const engine::Duration origin = engine::FrameScheduler::current().nextFrameStamp();
  _cancelWake();
  _origin = origin;
  _plannedFrom = origin;
  if (_ticker && !_ticker->isActive()) _ticker->start();
  return origin;
}

bool PacedTicker::isActive() const {
  return (_ticker && _ticker->isActive()) || _wake.has_value();
}

bool PacedTicker::tickedThisFrame() const {
  const auto& scheduler = engine::FrameScheduler::current();
  return scheduler.phase() != engine::SchedulerPhase::idle && _lastTick &&
         scheduler.frameTimeStamp() == *_lastTick;
}

bool PacedTicker::napUntil(engine::Duration target) {
  if (!isActive()) return false;
  auto& scheduler = engine::FrameScheduler::current();
  // Counted from the frame being produced, or from the frame a planned start stands for.
  const engine::Duration from = _plannedFrom.value_or(scheduler.frameTimeStamp());
  const engine::Duration diff = target - from;
  if (diff.count() <= kWakeAheadMicros) {
    wake();
    return false;
  }
  _cancelWake();
  if (_ticker->isActive()) _ticker->stop();
  // The wake comes at the vsync instant of the frame a wake `kWakeAheadMicros` before the
  // target would get, so the frame at the target is not missed, and the loop wakes once for
  // that frame.
  // The timer runs on the loop's clock, which is ahead of the frame time stamp when this
  // frame (or the caller, between frames) runs late: the delay counts from the later of the two.
  const engine::Duration wakeAt =
      scheduler.vsyncStampAtOrAfter(target - engine::Duration(kWakeAheadMicros));
  const engine::Duration now = std::max(scheduler.currentTime(), scheduler.frameTimeStamp());
  _wake = scheduler.joinWake(target, wakeAt, std::max(engine::Duration(0), wakeAt - now), [this] {
    _wake.reset();
    if (_ticker && !_ticker->isActive()) _ticker->start();
  });
  _wakeScheduler = &scheduler;
  _wakeSchedulerAlive = scheduler.lifetime();
  return true;
}

void PacedTicker::wake() {
  if (!_wake) return;
  _cancelWake();
  // `_origin` stays: elapsed time runs on across the nap.
  if (_ticker && !_ticker->isActive()) _ticker->start();
}

void PacedTicker::_cancelWake() {
  if (!_wake) return;
  const engine::FrameScheduler::WakeTicket ticket = *_wake;
  _wake.reset();
  // A scheduler that is gone took its wakes with it.
  if (!_wakeSchedulerAlive.expired()) _wakeScheduler->leaveWake(ticket);
}

void PacedTicker::dispose() {
  _cancelWake();
  _ticker.reset();
}

std::size_t PacedTicker::pendingWakeCount() {
  return engine::FrameScheduler::current().pendingWakeCount();
}

}  // namespace tuvo

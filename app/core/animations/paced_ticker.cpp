#include "app/core/animations/paced_ticker.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/core/frame_scheduler.h"

namespace tuvo {

// One timer for every paced ticker that naps until the same instant of frame time.
class PacedTicker::SharedWake : public std::enable_shared_from_this<SharedWake> {
 public:
  SharedWake(engine::Duration target, engine::Duration vsync, engine::Duration delay)
      : _target(target), _vsync(vsync) {
    // The wake is owned by its tickers and the registry; the timer dies with it.
    _timer = engine::Timer::oneShot(delay, [this] { _fire(); });
  }

  // The wake for `target`, made and armed with `delay` for the vsync instant `vsync` when
  // there is none yet, with `ticker` added. A later joiner keeps the first joiner's timer: it
  // ends just as far ahead of the same instant.
  static std::shared_ptr<SharedWake> join(PacedTicker* ticker, engine::Duration target,
                                          engine::Duration vsync, engine::Duration delay) {
    auto& wakes = byTime();
    auto it = wakes.find(target.count());
    std::shared_ptr<SharedWake> wake;
    if (it == wakes.end() || !it->second->_timer.isActive()) {
      wake = std::make_shared<SharedWake>(target, vsync, delay);
      wakes[target.count()] = wake;
    } else {
      wake = it->second;
    }
    if (std::find(wake->_tickers.begin(), wake->_tickers.end(), ticker) == wake->_tickers.end()) {
      wake->_tickers.push_back(ticker);
    }
    return wake;
  }

  void leave(PacedTicker* ticker) {
    std::erase(_tickers, ticker);
    if (!_tickers.empty()) return;
    _timer.cancel();
    unregister();
  }

  static std::map<std::int64_t, std::shared_ptr<SharedWake>>& byTime() {
    static std::map<std::int64_t, std::shared_ptr<SharedWake>> wakes;
    return wakes;
  }

 private:
  void unregister() {
    auto& wakes = byTime();
    auto it = wakes.find(_target.count());
    if (it != wakes.end() && it->second.get() == this) wakes.erase(it);
  }

  void _fire() {
    // The registry or the tickers may hold the last references; keep this wake alive.
    const auto self = shared_from_this();
    unregister();
    const std::vector<PacedTicker*> sleepers = std::move(_tickers);
    _tickers.clear();
    for (PacedTicker* ticker : sleepers) ticker->_wake.reset();
    // The frame the tickers ask for is the one of the vsync instant this wake was aimed at.
    struct WakeVsyncScope {
      explicit WakeVsyncScope(engine::Duration vsync) {
        if (engine::FrameScheduler::hasCurrent()) {
          engine::FrameScheduler::current().setWakeVsync(vsync);
        }
      }
      ~WakeVsyncScope() {
        if (engine::FrameScheduler::hasCurrent()) {
          engine::FrameScheduler::current().setWakeVsync(std::nullopt);
        }
      }
    } scope(_vsync);
    for (PacedTicker* ticker : sleepers) {
      if (ticker->_ticker && !ticker->_ticker->isActive()) ticker->_ticker->start();
    }
  }

  engine::Duration _target;
  engine::Duration _vsync;
  engine::Timer _timer;
  std::vector<PacedTicker*> _tickers;  // in joining order
};

PacedTicker::PacedTicker(engine::TickerProvider& vsync, Callback callback)
    : _callback(std::move(callback)),
      _ticker(vsync.createTicker([this](engine::Duration) { _tick(); })) {}

PacedTicker::~PacedTicker() {
  dispose();
}

void PacedTicker::_tick() {
  // The frame time stamp is the one clock of this ticker; the per-frame ticker's own elapsed
  // value is not used.
  const engine::Duration now = engine::FrameScheduler::current().frameTimeStamp();
  _lastTick = now;
  if (!_origin) _origin = now;
  _callback(now - *_origin);
}

void PacedTicker::start() {
  _cancelWake();
  _origin.reset();
  if (_ticker && !_ticker->isActive()) _ticker->start();
}

void PacedTicker::stop() {
  _cancelWake();
  if (_ticker && _ticker->isActive()) _ticker->stop();
}

bool PacedTicker::isActive() const {
  return (_ticker && _ticker->isActive()) || _wake != nullptr;
}

bool PacedTicker::tickedThisFrame() const {
  const auto& scheduler = engine::FrameScheduler::current();
  return scheduler.phase() != engine::SchedulerPhase::idle && _lastTick &&
         scheduler.frameTimeStamp() == *_lastTick;
}

bool PacedTicker::napUntil(engine::Duration target) {
  if (!isActive()) return false;
  const engine::Duration diff = target - engine::FrameScheduler::current().frameTimeStamp();
  if (diff.count() <= kWakeAheadMicros) {
    wake();
    return false;
  }
  _cancelWake();
  if (_ticker->isActive()) _ticker->stop();
  // The wake comes at the vsync instant of the frame a wake 6 ms before the target would get,
  // so the frame at the target is not missed, and the loop wakes once for that frame.
  // The timer runs on the loop's clock, which is ahead of the frame time stamp when this
  // frame (or the caller, between frames) runs late: the delay counts from the later of the two.
  const auto& scheduler = engine::FrameScheduler::current();
  const engine::Duration wakeAt =
      scheduler.vsyncStampAtOrAfter(target - engine::Duration(kWakeAheadMicros));
  const engine::Duration now = std::max(scheduler.currentTime(), scheduler.frameTimeStamp());
  _wake = SharedWake::join(this, target, wakeAt, std::max(engine::Duration(0), wakeAt - now));
  return true;
}

void PacedTicker::wake() {
  if (!_wake) return;
  _cancelWake();
  // `_origin` stays: elapsed time runs on across the nap.
  if (_ticker && !_ticker->isActive()) _ticker->start();
}

void PacedTicker::_cancelWake() {
  if (_wake) {
    // Clear first: leaving may drop the wake's last reference.
    const auto wake = std::move(_wake);
    _wake.reset();
    wake->leave(this);
  }
}

void PacedTicker::dispose() {
  _cancelWake();
  _ticker.reset();
}

std::size_t PacedTicker::pendingWakeCount() {
  return SharedWake::byTime().size();
}

}  // namespace tuvo

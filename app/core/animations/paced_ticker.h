#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/animations/beat.h"
#include "engine/core/frame_scheduler.h"
#include "engine/core/ticker.h"
#include "engine/core/timer.h"

namespace tuvo {

// A per-frame ticker that its owner can put to sleep until an instant of frame time.
//
// While napping it costs no per-frame callback. Every paced ticker that naps until the same
// instant shares one one-shot timer, a wake of the frame scheduler; when that timer fires (at
// the first vsync instant from `kWakeAheadMicros` before the instant on) all of them tick in
// the frame of that vsync instant, produced in the same wake-up. Times are frame time stamps;
// the elapsed time passed to the callback counts from the first tick after `start()` and runs
// on across naps.
class PacedTicker {
 public:
  using Callback = std::function<void(engine::Duration elapsed)>;

  // A nap ends this long before its target: its timer fires at the first vsync instant from
  // then on, and the frame of that instant follows in the same wake-up. The grid counts a step
  // as reached by then.
  static constexpr std::int64_t kWakeAheadMicros = Beat::kEarlySlackMicros;

  PacedTicker(engine::TickerProvider& vsync, Callback callback);
  ~PacedTicker();
  PacedTicker(const PacedTicker&) = delete;
  PacedTicker& operator=(const PacedTicker&) = delete;

  // Ticks on every display frame from the next one, elapsed time counted afresh.
  // Callers start an idle ticker only.
  void start();
  // Starts as if the ticker had just ticked, with elapsed time 0, in the frame a request made
  // now gets (FrameScheduler::nextFrameStamp(), returned): the owner plans its first nap at
  // once (`napUntil`, counted from that frame) instead of in a tick one frame later. A muted
  // ticker starts as `start` does and none is returned. Callers start an idle ticker only.
  std::optional<engine::Duration> startPlanned();
  // Ends ticking and any nap.
  void stop();
  // Stops ticking until `target`. True when a nap was arranged; false when the ticker keeps
  // (or resumes) ticking because the target is at most `kWakeAheadMicros` away, or when it is
  // idle.
  bool napUntil(engine::Duration target);
  // Ends a nap now; ticking resumes from the next frame. Does nothing unless napping.
  void wake();
  // Ends everything and releases the per-frame ticker. Nothing may be called afterwards.
  void dispose();

  // Ticking or napping.
  bool isActive() const;
  bool isNapping() const { return _wake.has_value(); }
  // The view's ticker switch is off: a ticking ticker is not called back until it is on again.
  bool muted() const { return _ticker && _ticker->muted(); }
  // Called whenever the ticker is muted or unmuted.
  void setMutedListener(std::function<void()> listener);
  // This ticker has already ticked in the frame now being produced (never between frames).
  bool tickedThisFrame() const;

  // Number of distinct nap instants that hold a pending wake timer, on the current frame
  // scheduler.
  static std::size_t pendingWakeCount();

 private:
  void _tick();
  void _cancelWake();

  Callback _callback;
  std::unique_ptr<engine::Ticker> _ticker;
  // The wake this ticker naps on, and the scheduler that holds it.
  std::optional<engine::FrameScheduler::WakeTicket> _wake;
  engine::FrameScheduler* _wakeScheduler = nullptr;
  engine::Lifetime::Token _wakeSchedulerAlive;
  std::optional<engine::Duration> _origin;
  // Frame time of the most recent tick; none before the first.
  std::optional<engine::Duration> _lastTick;
  // The frame a planned start stands for, until the first real tick.
  std::optional<engine::Duration> _plannedFrom;
};

}  // namespace tuvo

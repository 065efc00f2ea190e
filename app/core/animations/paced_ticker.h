#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/ticker.h"
#include "engine/core/timer.h"

namespace tuvo {

// A per-frame ticker that its owner can put to sleep until an instant of frame time.
//
// While napping it costs no per-frame callback. Every paced ticker of the process that naps
// until the same instant shares one one-shot timer; when that timer fires (6 ms before the
// instant) all of them tick again from the next display frame. Times are frame time stamps;
// the elapsed time passed to the callback counts from the first tick after `start()` and runs
// on across naps.
class PacedTicker {
 public:
  using Callback = std::function<void(engine::Duration elapsed)>;

  // A nap ends this long before its target: its timer fires at the first vsync instant from
  // then on, and the frame of that instant follows in the same wake-up.
  static constexpr std::int64_t kWakeAheadMicros = 6000;

  PacedTicker(engine::TickerProvider& vsync, Callback callback);
  ~PacedTicker();
  PacedTicker(const PacedTicker&) = delete;
  PacedTicker& operator=(const PacedTicker&) = delete;

  // Ticks on every display frame from the next one, elapsed time counted afresh.
  // Callers start an idle ticker only.
  void start();
  // Ends ticking and any nap.
  void stop();
  // Stops ticking until `target`. True when a nap was arranged; false when the ticker keeps
  // (or resumes) ticking because the target is at most 6 ms away, or when it is idle.
  bool napUntil(engine::Duration target);
  // Ends a nap now; ticking resumes from the next frame. Does nothing unless napping.
  void wake();
  // Ends everything and releases the per-frame ticker. Nothing may be called afterwards.
  void dispose();

  // Ticking or napping.
  bool isActive() const;
  bool isNapping() const { return _wake != nullptr; }
  // This ticker has already ticked in the frame now being produced (never between frames).
  bool tickedThisFrame() const;

  // Number of distinct nap instants that hold a pending wake timer, across the process.
  static std::size_t pendingWakeCount();

 private:
  class SharedWake;

  void _tick();
  void _cancelWake();

  Callback _callback;
  std::unique_ptr<engine::Ticker> _ticker;
  std::shared_ptr<SharedWake> _wake;
  std::optional<engine::Duration> _origin;
  // Frame time of the most recent tick; none before the first.
  std::optional<engine::Duration> _lastTick;
};

}  // namespace tuvo

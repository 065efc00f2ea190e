#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/animations/beat.h"
#include "app/core/animations/paced_ticker.h"
#include "app/core/animations/sprite_clip.h"
#include "engine/core/future.h"
#include "engine/core/ticker.h"

namespace tuvo {

// Which span of the clip is playing. `none` only while no clip is set.
enum class Segment { intro, loop, outro, none };

// How `requestExit` ends a clip.
enum class ExitPolicy {
  finishFrame,  // stop when the hold of the frame shown at the request ends
  playOutro,    // jump to the outro at once and stop at its end; without an outro, stop at once
};

struct PlayOptions {
  double speed = 1.0;  // multiplier of the step rate; 0 or less means 1.0
  ExitPolicy exitPolicy = ExitPolicy::playOutro;

  PlayOptions copyWith(double newSpeed) const { return PlayOptions{newSpeed, exitPolicy}; }
};

// Plays one clip at a time out of a character's clip table on the global step grid
// (Beat::kStepsPerSecond steps per second, times the speed). Between frame changes it naps on
// its paced ticker, so a shown frame costs about one tick however long it holds: also across
// the end of a hold that shows the same frame again (a one-frame loop wrapping, say), unless a
// loop wrap someone waits for or an exit comes there. Such a hold's end is passed later, when
// the animator next wakes or is asked something, as it would have been passed then: what is
// shown, when loops wrap and when the clip ends are those of a wake at every hold's end, also
// when the view was hidden meanwhile or a request comes mid-nap.
//
// `onFrame` runs synchronously whenever the shown frame changes (inside `play`, a tick or
// `requestExit`); a stop does not call it. The futures of `nextLoop` and `onStopped` settle
// asynchronously; when one operation settles both, `nextLoop` goes first.
class SpriteAnimator {
 public:
  // A step counts as due this close to a full step: 1 ns more than the paced ticker's
  // wake-ahead, so the first frame after a wake takes the step although the phase, a sum of
  // frame intervals, carries rounding. The double must stay exactly 0.0060000010000000005:
  // whether a step is due in a frame that lands right at the slack's edge depends on its last
  // bit, and what every clip shows, and when, is recorded against it.
  static constexpr double kEarly =
      static_cast<double>(Beat::kEarlySlackMicros) / 1'000'000.0 + 0.000000001;
  static_assert(kEarly == 0.0060000010000000005);

  SpriteAnimator(ClipTableRef clips, std::function<void()> onFrame, engine::TickerProvider& vsync);
  ~SpriteAnimator();
  SpriteAnimator(const SpriteAnimator&) = delete;
  SpriteAnimator& operator=(const SpriteAnimator&) = delete;

  // Starts clip `name` from its beginning (also when it is the one playing). A name that is
  // not in the clip table is ignored: nothing changes.
  void play(const std::string& name, PlayOptions options = {});
  // Ends the playing clip according to its exit policy.
  void requestExit();
  // Ends the playing clip when the hold of the frame shown at frame-scheduler time `at`
  // (FrameScheduler::currentTime) ends, whatever the exit policy: as `requestExit` under
  // finishFrame called at `at` would, without a wake-up at `at`. A later `play` or `stop`
  // drops it.
  void finishFrameAt(engine::Duration at);
  void stop();
  // Suspends and continues the playing clip; the paused time is not made up.
  void pause();
  void resume();
  void setSpeed(double speed);

  // Completes at the `loops`-th loop wrap from now (at least the next); fails with a
  // StateError ("Clip changed", "Animator cancelled", "Animator disposed") when the clip is
  // replaced, the animator stops or it is disposed first, or at once when asked for after
  // dispose. Unawaited failures are not reported. Waiting for the last of several wraps at once,
  // rather than for each in turn, lets the wraps between that show no new frame pass without a
  // wake-up.
  engine::Future<void> nextLoop(int loops = 1);
  // Completes when the animator stops, when any clip is played, or on dispose. Never fails.
  engine::Future<void> onStopped();

  // Position of the shown frame across intro, loop and outro; -1 when idle.
  int currentSequenceIndex() const;
  int currentFrame() const { return _currentFrame; }
  const std::optional<std::string>& currentClip() const { return _currentClip; }
  Segment segment() const { return _segment; }
  const PlayOptions& options() const { return _options; }

  // For tests: wake at the end of every hold, also where the same frame is shown again (the
  // timeline naps must keep to).
  void setWakeAtEveryHoldEnd(bool enabled) { _wakeAtEveryHoldEnd = enabled; }

  // Final: a pending `nextLoop` fails, a pending `onStopped` completes, the ticker and the
  // frame callback are released, and every later call does nothing (see `nextLoop` and
  // `onStopped` for the futures). Repeatable.
  void dispose();
  bool disposed() const { return _disposed; }

 private:
  // The nap that ends the shown hold, as planned after a tick at `from`.
  struct HoldPlan {
    double seconds = 0;  // from the tick to the hold's end
    engine::Duration target{0};
    engine::Duration wake{0};  // the frame the nap's wake comes in
    bool naps = false;         // false: the target is too close, the ticker ticks on
  };

  double _step() const;
  const FrameSpan& _currentSpan() const;
  const SpriteClip* _clip() const;
  // Seconds since the latest step of the global grid at frame time `t` (seconds), or at the
  // frame being produced.
  double _sinceStepGrid() const;
  double _sinceStepGridAt(double t) const;
  void _enterSegment(Segment segment);
  void _onTick();
  // Takes the steps due in `dt` more seconds, in a tick stamped `stamp`.
  void _advance(double dt, engine::Duration stamp);
  void _stepOneTick();
  HoldPlan _planHold(engine::Duration from, double phase, int steps) const;
  // Plans the nap to the shown hold's end, counted from the frame being produced or from
  // `now`, the frame a planned start stands for, and naps.
  void _planNap();
  void _planNapFrom(engine::Duration now);
  // Naps to the planned hold's end, or on through the hold ends after it that show the same
  // frame again, up to a frame change, an awaited wrap, a stop or an exit.
  void _napThroughSameFrame();
  // Passes the hold ends the running nap sleeps through whose wake's tick would have come in a
  // frame before `beforeStamp`, or, without it, by now; each as that tick would have.
  void _passSleptHoldEnds(std::optional<engine::Duration> beforeStamp);
  // Mid-nap, before a request: passes the slept hold ends whose wake would have come by now.
  void _passSleptHoldEnds();
  void _onMutedChanged();
  bool _tickedThisFrame() const;
  void _replan();
  // The exit of the finishFrame policy, asked for now.
  void _finishShownFrame();
  void _failLoopWaiters(const char* message);

  ClipTableRef _clipTable;
  std::function<void()> _onFrame;
  // Waiters by the wrap (counted since the clip started) they complete at, earliest first.
  struct LoopWaiter {
    int wrap;
    engine::Completer<void> completer;
  };
  std::vector<LoopWaiter> _loopWaiters;
  int _wraps = 0;
  std::optional<engine::Duration> _exitAt;
  std::optional<engine::Completer<void>> _stopCompleter;
  std::unique_ptr<PacedTicker> _ticker;
  double _phase = 0;
  // Frame time of the latest tick, taken or passed in a nap.
  engine::Duration _lastStamp{0};
  // The same, for ticks only (not a planned start): whether the frame being produced had one.
  std::optional<engine::Duration> _lastTickStamp;
  // The plan for the shown hold made after the latest tick; its seconds and steps bound the
  // catch-up of the next tick (both 0 while ticking on every frame).
  double _napSeconds = 0;
  int _napSteps = 0;
  engine::Duration _holdTarget{0};
  engine::Duration _holdWake{0};
  // The frame the running nap's wake comes in, while it sleeps through hold ends before its own.
  std::optional<engine::Duration> _napWake;
  // A slept hold end is being passed: the shown frame stays, nobody is told.
  bool _passing = false;
  bool _wakeAtEveryHoldEnd = false;
  PlayOptions _options;
  std::optional<std::string> _currentClip;
  Segment _segment = Segment::none;
  int _index = 0;
  int _holdLeft = 0;
  int _currentFrame = 0;
  bool _exitRequested = false;
  bool _resync = false;
  bool _speedChanged = false;
  bool _disposed = false;
};

}  // namespace tuvo

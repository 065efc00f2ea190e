#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Plays one clip at a time out of a character's clip table on the global step grid of
// 24 steps per second (times the speed). Between frame changes it naps on its paced ticker,
// so a shown frame costs about one tick however long it holds: also across the end of a hold
// that shows the same frame again (a one-frame loop wrapping, say), unless a loop wrap someone
// waits for or an exit comes there.
//
// `onFrame` runs synchronously whenever the shown frame changes (inside `play`, a tick or
// `requestExit`); a stop does not call it. The futures of `nextLoop` and `onStopped` settle
// asynchronously; when one operation settles both, `nextLoop` goes first.
class SpriteAnimator {
 public:
  // A step counts as due this close to a full step: 1 ns more than the paced ticker's
  // wake-ahead, so the first frame after a wake takes the step.
  static constexpr double kEarly = 0.006 + 0.000000001;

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

  // Final: a pending `nextLoop` fails, a pending `onStopped` completes, the ticker and the
  // frame callback are released, and every later call does nothing (see `nextLoop` and
  // `onStopped` for the futures). Repeatable.
  void dispose();
  bool disposed() const { return _disposed; }

 private:
  double _step() const;
  const FrameSpan& _currentSpan() const;
  const SpriteClip* _clip() const;
  // Seconds since the latest step of the global grid at frame time `t` (seconds), or at the
  // frame being produced.
  double _sinceStepGrid() const;
  double _sinceStepGridAt(double t) const;
  void _enterSegment(Segment segment);
  void _onTick(engine::Duration elapsed);
  void _advance(double dt);
  void _stepOneTick();
  // Naps until the shown frame's hold ends, counted from the frame being produced or from
  // `now`, the frame a planned start stands for.
  void _planNap();
  void _planNapFrom(engine::Duration now);
  // Steps the nap plans for from the shown frame: its hold, and the holds after it that show
  // the same frame again, up to a frame change, an awaited wrap, a stop or an exit.
  int _napLength() const;
  // Mid-nap, brings the position up to the hold that is showing now (whole holds only, as a
  // wake at each hold's end would have), so that a request made now sees it.
  void _catchUp();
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
  // The frame time the running nap counts from.
  engine::Duration _napFrom{0};
  std::optional<engine::Completer<void>> _stopCompleter;
  std::unique_ptr<PacedTicker> _ticker;
  double _phase = 0;
  engine::Duration _lastElapsed{0};
  double _napSeconds = 0;
  int _napSteps = 0;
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

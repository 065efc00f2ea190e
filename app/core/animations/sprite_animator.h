#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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
// so a shown frame costs about one tick however long it holds.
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
  void stop();
  // Suspends and continues the playing clip; the paused time is not made up.
  void pause();
  void resume();
  void setSpeed(double speed);

  // Completes at the next loop wrap; fails with a StateError ("Clip changed",
  // "Animator cancelled", "Animator disposed") when the clip is replaced, the animator stops
  // or it is disposed first, or at once when asked for after dispose. Unawaited failures are
  // not reported.
  engine::Future<void> nextLoop();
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
  void _replan();

  ClipTableRef _clipTable;
  std::function<void()> _onFrame;
  std::optional<engine::Completer<void>> _loopCompleter;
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

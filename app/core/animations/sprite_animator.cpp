#include "app/core/animations/sprite_animator.h"

#include <algorithm>
#include <cmath>

#include "app/core/animations/beat.h"
#include "engine/core/errors.h"
#include "engine/core/event_loop.h"
#include "engine/core/frame_scheduler.h"

namespace tuvo {
namespace {

// A clip's spans: intro, loop and outro.
const FrameSpan* spanOf(const SpriteClip& clip, Segment segment) {
  switch (segment) {
    case Segment::intro:
      return clip.intro ? &*clip.intro : nullptr;
    case Segment::loop:
      return &clip.loop;
    case Segment::outro:
      return clip.outro ? &*clip.outro : nullptr;
    case Segment::none:
      break;
  }
  return nullptr;
}

// The hold of frame `i`: at least one step. A missing hold counts as one step too.
int holdAt(const FrameSpan& span, int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= span.holds.size()) return 1;
  return span.holds[i] > 0 ? span.holds[i] : 1;
}

// How many holds past the shown one a nap looks ahead for the same frame: a one-frame loop that
// nobody waits on still wakes now and then, and planning stays cheap.
constexpr int kMaxHoldsAhead = 64;

// After a stall a tick makes up at most this much more than the last plan.
constexpr double kCatchUpSeconds = 0.25;
constexpr int kCatchUpSteps = 6;

double secondsOf(engine::Duration d) {
  return static_cast<double>(d.count()) / 1'000'000.0;
}

double frameSeconds() {
  return static_cast<double>(engine::FrameScheduler::current().frameTimeStamp().count()) /
         1'000'000.0;
}

}  // namespace

SpriteAnimator::SpriteAnimator(ClipTableRef clips, std::function<void()> onFrame,
                               engine::TickerProvider& vsync)
    : _clipTable(std::move(clips)),
      _onFrame(std::move(onFrame)),
      _ticker(std::make_unique<PacedTicker>(vsync, [this](engine::Duration) { _onTick(); })) {
  _ticker->setMutedListener([this] { _onMutedChanged(); });
}

SpriteAnimator::~SpriteAnimator() {
  dispose();
}

double SpriteAnimator::_step() const {
  const double s = _options.speed > 0 ? _options.speed : 1.0;
  return 1.0 / (s * static_cast<double>(Beat::kStepsPerSecond));
}

const SpriteClip* SpriteAnimator::_clip() const {
  if (!_currentClip || !_clipTable) return nullptr;
  return _clipTable->find(*_currentClip);
}

const FrameSpan& SpriteAnimator::_currentSpan() const {
  static const FrameSpan kEmpty;
  const SpriteClip* clip = _clip();
  const FrameSpan* span = clip ? spanOf(*clip, _segment) : nullptr;
  return span ? *span : kEmpty;
}

double SpriteAnimator::_sinceStepGrid() const {
  return _sinceStepGridAt(frameSeconds());
}

double SpriteAnimator::_sinceStepGridAt(double t) const {
  const double step = _step();
  return t - std::floor((t + kEarly) / step) * step;
}

void SpriteAnimator::play(const std::string& name, PlayOptions options) {
  if (_disposed || !_clipTable || !_clipTable->contains(name)) return;
  if (_ticker->isActive()) _ticker->stop();
  _failLoopWaiters("Clip changed");
  if (_stopCompleter) {
    auto completer = std::move(*_stopCompleter);
    _stopCompleter.reset();
    completer.complete();
  }
  _options = options;
  _currentClip = name;
  _phase = 0;
  _lastStamp = engine::Duration(0);
  _lastTickStamp.reset();
  _napSeconds = 0;
  _napSteps = 0;
  _napWake.reset();
  _wraps = 0;
  _exitAt.reset();
  _exitRequested = false;
  _resync = true;
  const SpriteClip* clip = _clip();
  _enterSegment(clip->intro && !clip->intro->frames.empty() ? Segment::intro : Segment::loop);
  // The frame callback may have stopped or replaced the clip.
  if (_currentClip && !_ticker->isActive()) {
    // Planned now, from the frame the first tick would come in: a clip's start costs no tick
    // (and no wake-up) of its own one frame later.
    if (const std::optional<engine::Duration> from = _ticker->startPlanned()) {
      _resync = false;
      _lastStamp = *from;
      _phase = _sinceStepGridAt(secondsOf(*from));
      _planNapFrom(*from);
    }
  }
}

void SpriteAnimator::_enterSegment(Segment segment) {
  _segment = segment;
  _index = 0;
  const FrameSpan& span = _currentSpan();
  if (span.frames.empty()) {
    // A table that breaks the non-empty-span rule: an empty intro is skipped, an empty loop
    // or outro has nothing to show and ends the clip.
    if (segment == Segment::intro) {
      _enterSegment(Segment::loop);
    } else {
      stop();
    }
    return;
  }
  _holdLeft = holdAt(span, 0);
  _currentFrame = span.frames[0];
  if (_onFrame && !_passing) _onFrame();
}

void SpriteAnimator::_onTick() {
  if (!_currentClip) return;
  const engine::Duration stamp = engine::FrameScheduler::current().frameTimeStamp();
  // The hold ends slept through come first, each as its own wake would have passed it.
  const bool napEnded = _napWake.has_value();
  _passSleptHoldEnds(stamp);
  _napWake.reset();
  if (!_currentClip) return;
  if (napEnded && !_resync && _napSteps > 0 && _holdWake > stamp) {
    // The loop was held up in the middle of the nap: the hold end that came late made up only
    // so much, and the shown hold now ends later than this wake.
    _napThroughSameFrame();
    return;
  }
  _lastTickStamp = stamp;
  // An exit asked for at a time that has come: as if it had been asked for then, for the hold
  // of the frame shown then has not ended before this tick.
  if (_exitAt && *_exitAt <= engine::FrameScheduler::current().currentTime()) {
    _exitAt.reset();
    _exitRequested = true;
  }
  if (_resync) {
    _resync = false;
    _lastStamp = stamp;
    _phase = _sinceStepGrid();
  } else {
    const double dt = secondsOf(stamp - _lastStamp);
    _lastStamp = stamp;
    _advance(dt, stamp);
  }
  _planNap();
}

void SpriteAnimator::_advance(double dt, engine::Duration stamp) {
  // After a stall (a blocked process, a muted view, a late wake) make up at most a little
  // more than what the last nap planned, then return to the grid: no backlog remains.
  const double limit = _napSeconds + kCatchUpSeconds;
  const int maxSteps = _napSteps + kCatchUpSteps;
  _napSeconds = 0;
  _napSteps = 0;
  _phase += dt < 0 ? 0 : (dt > limit ? limit : dt);
  int steps = 0;
  while (_currentClip && _phase + kEarly >= _step() && steps < maxSteps) {
    _phase -= _step();
    ++steps;
    _stepOneTick();
  }
  if (dt > limit && _currentClip) _phase = _sinceStepGridAt(secondsOf(stamp));
}

void SpriteAnimator::_stepOneTick() {
  _holdLeft -= 1;
  if (_holdLeft > 0) return;
  if (_exitRequested) {
    _exitRequested = false;
    stop();
    return;
  }
  _index += 1;
  const FrameSpan& span = _currentSpan();
  if (static_cast<std::size_t>(_index) < span.frames.size()) {
    _currentFrame = span.frames[_index];
    _holdLeft = holdAt(span, _index);
    if (_onFrame && !_passing) _onFrame();
    return;
  }
  switch (_segment) {
    case Segment::intro:
      _enterSegment(Segment::loop);
      break;
    case Segment::loop:
      _wraps += 1;
      while (!_loopWaiters.empty() && _loopWaiters.front().wrap <= _wraps) {
        engine::Completer<void> completer = std::move(_loopWaiters.front().completer);
        _loopWaiters.erase(_loopWaiters.begin());
        completer.complete();
      }
      _enterSegment(Segment::loop);
      break;
    case Segment::outro:
    case Segment::none:
      stop();
      break;
  }
}

SpriteAnimator::HoldPlan SpriteAnimator::_planHold(engine::Duration from, double phase,
                                                   int steps) const {
  HoldPlan plan;
  plan.seconds = steps * _step() - phase;
  // std::llround rounds halves away from zero.
  plan.target = Beat::snap(from + engine::Duration(std::llround(plan.seconds * 1'000'000.0)));
  plan.naps = (plan.target - from).count() > PacedTicker::kWakeAheadMicros;
  plan.wake = engine::FrameScheduler::current().vsyncInstantAtOrAfter(
      plan.target - engine::Duration(PacedTicker::kWakeAheadMicros));
  return plan;
}

void SpriteAnimator::_planNap() {
  _planNapFrom(engine::FrameScheduler::current().frameTimeStamp());
}

void SpriteAnimator::_planNapFrom(engine::Duration now) {
  _napSeconds = 0;
  _napSteps = 0;
  _napWake.reset();
  if (!_currentClip || _resync || !_ticker || !_ticker->isActive()) return;
  if (_speedChanged) {
    _speedChanged = false;
    _phase = _sinceStepGridAt(secondsOf(now));
  }
  const HoldPlan plan = _planHold(now, _phase, _holdLeft);
  _holdTarget = plan.target;
  _holdWake = plan.wake;
  if (!plan.naps) {
    _ticker->napUntil(plan.target);  // too close: ticks on (and ends a nap)
    return;
  }
  _napSeconds = plan.seconds;
  _napSteps = _holdLeft;
  _napThroughSameFrame();
}

void SpriteAnimator::_napThroughSameFrame() {
  _napWake.reset();
  engine::Duration target = _holdTarget;
  engine::Duration wake = _holdWake;
  int slept = 0;
  const SpriteClip* clip = _clip();
  // An exit ends the clip at the end of the shown hold, or (not yet asked for) of some hold to
  // come; a muted ticker passes nothing until it is heard again: wake at every hold's end. So
  // does a hold whose wake is already due (this task ran long): that wake comes late, and the
  // tick after it makes up only so much.
  const auto& scheduler = engine::FrameScheduler::current();
  const engine::Duration loopNow = std::max(scheduler.currentTime(), scheduler.frameTimeStamp());
  if (clip && _napSteps > 0 && !_wakeAtEveryHoldEnd && !_exitRequested && !_exitAt &&
      !_ticker->muted() && _holdWake > loopNow) {
    // Run the ticks of the wakes at the hold ends ahead, as they would come, and sleep through
    // each one that would only end a hold and show the same frame again.
    Segment segment = _segment;
    std::size_t index = static_cast<std::size_t>(_index);
    int wraps = _wraps;
    engine::Duration stamp = _lastStamp;
    double phase = _phase;
    double napSeconds = _napSeconds;
    int napSteps = _napSteps;
    for (int ahead = 0; ahead < kMaxHoldsAhead; ++ahead) {
      // The hold after the one that ends at `target`.
      const FrameSpan* span = spanOf(*clip, segment);
      if (!span) break;
      index += 1;
      if (index >= span->frames.size()) {
        if (segment == Segment::intro) {
          segment = Segment::loop;
        } else if (segment == Segment::loop) {
          wraps += 1;
          if (!_loopWaiters.empty() && _loopWaiters.front().wrap <= wraps) break;
        } else {
          break;  // the outro's end stops the clip
        }
        index = 0;
        span = spanOf(*clip, segment);
        if (!span || span->frames.empty()) break;
      }
      if (span->frames[index] != _currentFrame) break;
      const int nextHold = holdAt(*span, static_cast<int>(index));
      // The tick at that wake, as `_advance` would take it: it must end the hold and no more.
      const double dt = secondsOf(wake - stamp);
      const double limit = napSeconds + kCatchUpSeconds;
      const int maxSteps = napSteps + kCatchUpSteps;
      double next = phase + (dt < 0 ? 0 : (dt > limit ? limit : dt));
      int steps = 0;
      while (next + kEarly >= _step() && steps < maxSteps) {
        next -= _step();
        ++steps;
      }
      if (dt > limit || steps != napSteps) break;
      const HoldPlan plan = _planHold(wake, next, nextHold);
      if (!plan.naps) break;
      stamp = wake;
      phase = next;
      napSeconds = plan.seconds;
      napSteps = nextHold;
      wake = plan.wake;
      target = plan.target;
      slept += 1;
    }
  }
  if (_ticker->napUntil(target) && slept > 0) _napWake = wake;
}

void SpriteAnimator::_passSleptHoldEnds(std::optional<engine::Duration> beforeStamp) {
  const auto& scheduler = engine::FrameScheduler::current();
  const engine::Duration loopNow = std::max(scheduler.currentTime(), scheduler.frameTimeStamp());
  const auto& loop = engine::EventLoop::current();
  const std::int64_t origin = loop.nowMicros() - scheduler.currentTime().count();
  while (_napWake && _currentClip && _napSteps > 0 && _holdWake < *_napWake) {
    // A wake that fell due while the loop was held up ran when it was free again, and its tick
    // came in the latest frame by then.
    engine::Duration runsAt = _holdWake;
    for (const engine::EventLoop::BlockedStretch& blocked : loop.blockedStretches()) {
      const engine::Duration from(blocked.from - origin);
      const engine::Duration until(blocked.until - origin);
      if (from < _holdWake && _holdWake < until) runsAt = std::max(runsAt, until);
    }
    const engine::Duration stamp = scheduler.wakeFrameStamp(_holdWake, runsAt);
    // That tick is the one being taken, or it comes later.
    if (beforeStamp ? stamp >= *beforeStamp : runsAt > loopNow) break;
    const double dt = secondsOf(stamp - _lastStamp);
    _lastStamp = stamp;
    _lastTickStamp = stamp;
    const int shown = _currentFrame;
    _passing = true;
    _advance(dt, stamp);
    _passing = false;
    if (!_currentClip) return;
    // Only a tick that came late makes up into another frame: shown now, as late as it is.
    if (_currentFrame != shown && _onFrame) _onFrame();
    if (!_currentClip) return;
    const HoldPlan plan = _planHold(stamp, _phase, _holdLeft);
    _napSeconds = plan.naps ? plan.seconds : 0;
    _napSteps = plan.naps ? _holdLeft : 0;
    _holdTarget = plan.target;
    _holdWake = plan.wake;
  }
}

void SpriteAnimator::_passSleptHoldEnds() {
  // A wake due now has come: the loop runs what is due before anything asks.
  if (_napWake) _passSleptHoldEnds(std::nullopt);
}

void SpriteAnimator::_onMutedChanged() {
  // Hidden mid-nap: what the wakes so far passed stays passed, and from here on the nap ends at
  // the shown hold's end, where a muted wake waits to be heard again.
  if (!_ticker->muted() || !_napWake) return;
  _passSleptHoldEnds();
  if (_currentClip && _ticker->isActive()) _napThroughSameFrame();
}

bool SpriteAnimator::_tickedThisFrame() const {
  const auto& scheduler = engine::FrameScheduler::current();
  return scheduler.phase() != engine::SchedulerPhase::idle && _lastTickStamp &&
         scheduler.frameTimeStamp() == *_lastTickStamp;
}

void SpriteAnimator::setSpeed(double speed) {
  if (_disposed) return;
  _passSleptHoldEnds();
  const double s = speed > 0 ? speed : 1.0;
  _options = _options.copyWith(s);
  _speedChanged = true;
  _replan();
}

void SpriteAnimator::_replan() {
  if (!_ticker || !_ticker->isNapping()) return;
  if (_tickedThisFrame()) {
    _planNap();
  } else {
    _resync = true;
    _napWake.reset();
    _ticker->wake();
  }
}

void SpriteAnimator::requestExit() {
  if (_disposed || !_currentClip) return;
  _passSleptHoldEnds();
  if (_options.exitPolicy == ExitPolicy::playOutro) {
    const SpriteClip* clip = _clip();
    if (!clip || !clip->outro) {
      stop();
      return;
    }
    _enterSegment(Segment::outro);
    if (_currentClip) _replan();
  } else {
    _finishShownFrame();
  }
}

void SpriteAnimator::_finishShownFrame() {
  _passSleptHoldEnds();
  _exitRequested = true;
  // A nap past the shown hold would now sleep through the stop.
  if (_napWake) _napThroughSameFrame();
}

void SpriteAnimator::finishFrameAt(engine::Duration at) {
  if (_disposed || !_currentClip) return;
  if (at <= engine::FrameScheduler::current().currentTime()) {
    _finishShownFrame();
    return;
  }
  _passSleptHoldEnds();
  _exitAt = at;
  // From here every hold's end may be the one: wake at each.
  if (_napWake) _napThroughSameFrame();
}

void SpriteAnimator::stop() {
  if (_ticker) _ticker->stop();
  _napWake.reset();
  _currentClip.reset();
  _segment = Segment::none;
  _phase = 0;
  _lastStamp = engine::Duration(0);
  _wraps = 0;
  _exitAt.reset();
  _exitRequested = false;
  _resync = false;
  _failLoopWaiters("Animator cancelled");
  if (_stopCompleter) {
    auto completer = std::move(*_stopCompleter);
    _stopCompleter.reset();
    completer.complete();
  }
}

void SpriteAnimator::pause() {
  _passSleptHoldEnds();
  _napWake.reset();
  if (_ticker && _ticker->isActive()) {
    _resync = false;
    _ticker->stop();
  }
}

void SpriteAnimator::resume() {
  if (!_disposed && _currentClip && _ticker && !_ticker->isActive()) {
    _resync = true;
    _ticker->start();
  }
}

engine::Future<void> SpriteAnimator::nextLoop(int loops) {
  // Nothing would ever settle it: a waiter would wait (and keep what it holds) for ever.
  if (_disposed) {
    return engine::Future<void>::error(engine::StateError("Animator disposed")).ignore();
  }
  // Counted from the wrap that is showing now, not from where a long nap began.
  _passSleptHoldEnds();
  const int wrap = _wraps + std::max(loops, 1);
  auto at = _loopWaiters.begin();
  while (at != _loopWaiters.end() && at->wrap < wrap) ++at;
  if (at != _loopWaiters.end() && at->wrap == wrap) return at->completer.future().ignore();
  at = _loopWaiters.insert(at, LoopWaiter{wrap, engine::Completer<void>()});
  engine::Future<void> future = at->completer.future().ignore();
  // A nap past the awaited wrap would sleep through it.
  if (_napWake) _napThroughSameFrame();
  return future;
}

void SpriteAnimator::_failLoopWaiters(const char* message) {
  std::vector<LoopWaiter> waiters = std::move(_loopWaiters);
  _loopWaiters.clear();
  for (LoopWaiter& waiter : waiters) waiter.completer.completeError(engine::StateError(message));
}

engine::Future<void> SpriteAnimator::onStopped() {
  // A disposed animator has stopped for good: nothing would ever settle a new completer.
  if (_disposed) return engine::Future<void>::completed();
  if (!_stopCompleter) _stopCompleter.emplace();
  return _stopCompleter->future().ignore();
}

int SpriteAnimator::currentSequenceIndex() const {
  const SpriteClip* clip = _clip();
  if (!clip) return -1;
  const int introLength = clip->intro ? static_cast<int>(clip->intro->frames.size()) : 0;
  switch (_segment) {
    case Segment::intro:
      return _index;
    case Segment::loop:
      return introLength + _index;
    case Segment::outro:
      return introLength + static_cast<int>(clip->loop.frames.size()) + _index;
    case Segment::none:
      break;
  }
  return -1;
}

void SpriteAnimator::dispose() {
  if (_disposed) return;
  _disposed = true;
  _exitAt.reset();
  _failLoopWaiters("Animator disposed");
  if (_stopCompleter) {
    auto completer = std::move(*_stopCompleter);
    _stopCompleter.reset();
    completer.complete();
  }
  _ticker->dispose();
  _napWake.reset();
  // Final: no clip is left to exit, resume or step, and the owner is never called again.
  _currentClip.reset();
  _segment = Segment::none;
  _exitRequested = false;
  _resync = false;
  _onFrame = nullptr;
}

}  // namespace tuvo

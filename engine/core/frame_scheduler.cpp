#include "engine/core/frame_scheduler.h"

#include <algorithm>

#include "engine/core/errors.h"
#include "engine/core/future.h"

namespace engine {

template class CurrentSlot<FrameScheduler>;

namespace {

// A callback that throws is reported; the rest of the frame still runs, so one failure does
// not strand the callbacks after it or leave the scheduler outside the idle phase.
void invokeReporting(const FrameScheduler::FrameCallback& callback, Duration timeStamp) {
  try {
    callback(timeStamp);
  } catch (...) {
    reportUnhandledError(std::current_exception());
  }
}

}  // namespace

FrameScheduler::FrameScheduler(EventLoop& loop, int framesPerSecond)
    : _loop(loop), _fps(framesPerSecond > 0 ? framesPerSecond : 60), _origin(loop.nowMicros()) {}

FrameScheduler::~FrameScheduler() {
  // Before the callbacks go: what their destruction runs must not reach a half-destroyed
  // scheduler through current().
  leaveCurrent();
  _lifetime.end();
  // One at a time, each out of the list before it is destroyed: the list stays whole for an
  // attachment that looks up another as it goes.
  while (!_attachments.empty()) {
    const Attachment last = std::move(_attachments.back());
    _attachments.pop_back();
  }
}

std::int64_t FrameScheduler::vsyncAt(std::int64_t index) const {
  return _origin + (index * 1'000'000 + _fps / 2) / _fps;
}

std::int64_t FrameScheduler::firstVsyncIndexAtOrAfter(std::int64_t instant) const {
  std::int64_t index = std::max<std::int64_t>(0, (instant - _origin) * _fps / 1'000'000);
  while (vsyncAt(index) < instant) ++index;
  return index;
}

std::int64_t FrameScheduler::firstVsyncAtOrAfter(std::int64_t instant) const {
  return std::max(firstVsyncIndexAtOrAfter(instant), _lastVsyncIndex + 1);
}

Duration FrameScheduler::vsyncStampAtOrAfter(Duration stamp) const {
  return Duration(vsyncAt(firstVsyncAtOrAfter(_origin + stamp.count())) - _origin);
}

Duration FrameScheduler::vsyncInstantAtOrAfter(Duration stamp) const {
  return Duration(vsyncAt(firstVsyncIndexAtOrAfter(_origin + stamp.count())) - _origin);
}

Duration FrameScheduler::wakeFrameStamp(Duration wakeVsync, Duration at) const {
  // As fireWake stamps the frame its joiners asked for.
  const std::int64_t wakeIndex = firstVsyncIndexAtOrAfter(_origin + wakeVsync.count());
  const std::int64_t passed = at.count() * _fps / 1'000'000;
  return Duration(vsyncAt(std::max(wakeIndex, passed)) - _origin);
}

void FrameScheduler::setWakeVsync(std::optional<Duration> stamp) {
  _wakeVsyncIndex.reset();
  if (stamp) _wakeVsyncIndex = firstVsyncAtOrAfter(_origin + stamp->count());
}

void FrameScheduler::scheduleFrame() {
  _explicitRequest = true;
  armFrame();
}

std::int64_t FrameScheduler::nextFrameIndex() const {
  if (_frameTimer.isActive()) return _armedIndex;
  const std::int64_t now = _loop.nowMicros();
  // The first vsync instant at or after now that no earlier frame used, or, for a wake that
  // runs now, the one it was aimed at: the frame comes at once. A wake that fired late (a busy
  // machine delays timers by milliseconds) takes the latest vsync instant that has passed, as
  // a frame timer that fired late does, instead of waking the loop once more for the next one.
  std::int64_t index = firstVsyncAtOrAfter(now);
  if (_wakeVsyncIndex && *_wakeVsyncIndex > _lastVsyncIndex && *_wakeVsyncIndex < index) {
    const std::int64_t passed = (now - _origin) * _fps / 1'000'000;
    index = std::clamp(passed, *_wakeVsyncIndex, index - 1);
  }
  return index;
}

Duration FrameScheduler::nextFrameStamp() const {
  return Duration(vsyncAt(nextFrameIndex()) - _origin);
}

void FrameScheduler::armFrame() {
  if (_frameTimer.isActive()) return;
  const std::int64_t now = _loop.nowMicros();
  const std::int64_t index = nextFrameIndex();
  const std::int64_t due = std::max(vsyncAt(index), now);
  _armedIndex = index;
  _frameTimer = Timer::oneShot(Duration(due - now), [this, index] {
    // A timer that fired late (the loop was blocked) stamps the frame with the latest vsync
    // instant that has passed, not the one it was armed for.
    const std::int64_t passed = (_loop.nowMicros() - _origin) * _fps / 1'000'000;
    produceFrame(std::max(index, passed));
    _loop.drainMicrotasks();
  });
}

FrameScheduler::WakeTicket FrameScheduler::joinWake(Duration target, Duration vsync, Duration delay,
                                                    Task onWake) {
  const std::int64_t key = target.count();
  auto it = _wakes.find(key);
  if (it == _wakes.end() || !it->second.timer.isActive()) {
    SharedWake wake;
    wake.vsync = vsync;
    wake.timer = Timer::oneShot(delay, [this, key] { fireWake(key); });
    it = _wakes.insert_or_assign(key, std::move(wake)).first;
  }
  const std::uint64_t id = _nextWakeId++;
  it->second.joiners.emplace_back(id, std::move(onWake));
  return WakeTicket{key, id};
}

void FrameScheduler::leaveWake(const WakeTicket& ticket) {
  auto it = _wakes.find(ticket.target);
  if (it == _wakes.end()) return;
  std::erase_if(it->second.joiners, [&](const auto& joiner) { return joiner.first == ticket.id; });
  if (!it->second.joiners.empty()) return;
  it->second.timer.cancel();
  _wakes.erase(it);
}

void FrameScheduler::fireWake(std::int64_t target) {
  auto node = _wakes.extract(target);
  if (node.empty()) return;
  // Out of the map first: a joiner may nap again, until this very instant or another one.
  const std::vector<std::pair<std::uint64_t, Task>> joiners = std::move(node.mapped().joiners);
  const Duration vsync = node.mapped().vsync;
  setWakeVsync(vsync);
  const std::optional<std::int64_t> wakeIndex = _wakeVsyncIndex;
  for (const auto& joiner : joiners) invokeReporting([&](Duration) { joiner.second(); }, vsync);
  setWakeVsync(std::nullopt);
  // The frame the joiners asked for, now rather than from a timer of its own, once its
  // instant has come (a wake that fired early leaves it to the frame timer).
  if (wakeIndex && _frameTimer.isActive() && _armedIndex >= *wakeIndex &&
      vsyncAt(_armedIndex) <= _loop.nowMicros()) {
    _frameTimer.cancel();
    // Stamped as the frame timer would have stamped it: with the latest vsync instant that
    // has passed when the wake came late.
    const std::int64_t passed = (_loop.nowMicros() - _origin) * _fps / 1'000'000;
    produceFrame(std::max(_armedIndex, passed));
    _loop.drainMicrotasks();
  }
}

void FrameScheduler::handleFrame() {
  _frameTimer.cancel();
  std::int64_t index = (_loop.nowMicros() - _origin) * _fps / 1'000'000;
  if (index <= _lastVsyncIndex) index = _lastVsyncIndex + 1;
  produceFrame(index);
}

void FrameScheduler::produceFrame(std::int64_t vsyncIndex) {
  _lastVsyncIndex = vsyncIndex;
  _explicitRequest = false;
  _timeStamp = Duration(vsyncAt(vsyncIndex) - _origin);
  ++_frameCount;
  // Microtasks queued before the frame run before it is drawn.
  _loop.drainMicrotasks();

  _phase = SchedulerPhase::transientCallbacks;
  // Callbacks cancelled by an earlier callback of this frame are skipped.
  _inFlight = std::move(_transient);
  _transient.clear();
  while (!_inFlight.empty()) {
    auto node = _inFlight.extract(_inFlight.begin());
    ++_transientRuns;
    invokeReporting(node.mapped(), _timeStamp);
  }

  _phase = SchedulerPhase::midFrameMicrotasks;
  _loop.drainMicrotasks();

  _phase = SchedulerPhase::persistentCallbacks;
  const auto persistent = _persistent;
  for (const auto& [id, callback] : persistent) {
    if (_persistent.count(id)) invokeReporting(callback, _timeStamp);
  }

  _phase = SchedulerPhase::postFrameCallbacks;
  auto post = std::move(_postFrame);
  _postFrame.clear();
  for (auto& callback : post) invokeReporting(callback, _timeStamp);

  _phase = SchedulerPhase::idle;
}

int FrameScheduler::scheduleFrameCallback(FrameCallback callback) {
  const int id = _nextId++;
  _transient.emplace(id, std::move(callback));
  armFrame();
  return id;
}

void FrameScheduler::cancelFrameCallback(int id) {
  _transient.erase(id);
  _inFlight.erase(id);
  // Nothing left to draw for: stay fully idle instead of producing an empty frame.
  if (_transient.empty() && !_explicitRequest) _frameTimer.cancel();
}

int FrameScheduler::addPersistentFrameCallback(FrameCallback callback) {
  const int id = _nextId++;
  _persistent.emplace(id, std::move(callback));
  return id;
}

void FrameScheduler::removePersistentFrameCallback(int id) {
  _persistent.erase(id);
}

void FrameScheduler::addPostFrameCallback(FrameCallback callback) {
  _postFrame.push_back(std::move(callback));
}

}  // namespace engine

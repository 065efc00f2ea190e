#include "engine/testing/fake_event_loop.h"

#include <algorithm>

namespace engine::test {

FakeEventLoop::~FakeEventLoop() {
  while (dropTimers()) {
  }
}

bool FakeEventLoop::dropTimers() {
  if (_timers.empty()) return false;
  // Destroying a pending task may cancel or add timers (a dropped channel reply answers as a
  // task of its own): take the tasks out first so the map stays usable meanwhile.
  auto pending = std::move(_timers);
  _timers.clear();
  return true;
}

EventLoop::TimerId FakeEventLoop::addTimer(std::int64_t dueMicros, Task task) {
  const TimerId id = _nextId++;
  _timers.emplace(std::make_pair(std::max(dueMicros, _now), id), Entry{id, std::move(task)});
  return id;
}

void FakeEventLoop::cancelTimer(TimerId id) {
  for (auto it = _timers.begin(); it != _timers.end(); ++it) {
    if (it->second.id == id) {
      _timers.erase(it);
      return;
    }
  }
}

bool FakeEventLoop::runNextDue(std::int64_t limit) {
  drainMicrotasks();
  if (_timers.empty() || _timers.begin()->first.first > limit) return false;
  auto node = _timers.extract(_timers.begin());
  _now = std::max(_now, node.key().first);
  ++_timersRun;
  runTask(node.mapped().task);
  return true;
}

void FakeEventLoop::elapse(Duration duration) {
  const std::int64_t target = _now + std::max<std::int64_t>(0, duration.count());
  while (runNextDue(target)) {
  }
  _now = target;
  drainMicrotasks();
}

Duration FakeEventLoop::runUntilIdle(Duration limit) {
  const std::int64_t start = _now;
  const std::int64_t target = _now + limit.count();
  while (runNextDue(target)) {
  }
  drainMicrotasks();
  return Duration(_now - start);
}

std::vector<std::int64_t> FakeEventLoop::pendingTimerDueTimes() const {
  std::vector<std::int64_t> due;
  for (const auto& [key, entry] : _timers) due.push_back(key.first);
  return due;
}

}  // namespace engine::test

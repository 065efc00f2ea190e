#include "engine/core/event_loop.h"

#include "engine/core/future.h"
#include "engine/core/scope_exit.h"

namespace engine {

template class CurrentSlot<EventLoop>;

namespace {

// A task that throws must not take the loop (and with it the process) down.
void runReporting(const Task& task) {
  try {
    task();
  } catch (...) {
    reportUnhandledError(std::current_exception());
  }
}

}  // namespace

EventLoop::~EventLoop() {
  // The backend's part is gone: nothing may reach it through this loop any more while the
  // queued microtasks are destroyed (which may end coroutine frames).
  _lifetime.end();
  leaveCurrent();
  _shutDown = true;
  while (!_microtasks.empty()) {
    auto dropped = std::move(_microtasks);
    _microtasks.clear();
  }
}

void EventLoop::shutdown() {
  drainMicrotasks();
  _shutDown = true;
  do {
    drainMicrotasks();
  } while (dropTimers() || hasPendingMicrotasks());
}

void EventLoop::scheduleMicrotask(Task task) {
  _microtasks.push_back(std::move(task));
}

void EventLoop::drainMicrotasks() {
  // A microtask that drains again (a nested runTask) must not run queued work out of order.
  if (_draining) return;
  _draining = true;
  const ScopeExit reset([this] { _draining = false; });
  while (!_microtasks.empty()) {
    Task task = std::move(_microtasks.front());
    _microtasks.pop_front();
    runReporting(task);
  }
}

void EventLoop::runTask(const Task& task) {
  const std::int64_t from = nowMicros();
  runReporting(task);
  drainMicrotasks();
  const std::int64_t until = nowMicros();
  if (until - from >= kBlockingMicros) noteBlocked(from, until);
}

void EventLoop::noteBlocked(std::int64_t from, std::int64_t until) {
  constexpr std::size_t kKept = 8;
  _blocked.push_back(BlockedStretch{from, until});
  if (_blocked.size() > kKept) _blocked.pop_front();
}

}  // namespace engine

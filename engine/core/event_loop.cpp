#include "engine/core/event_loop.h"

#include "engine/core/errors.h"
#include "engine/core/future.h"

namespace engine {
namespace {
EventLoop* gCurrent = nullptr;
}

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
  _lifetime.reset();
  if (gCurrent == this) gCurrent = nullptr;
}

void EventLoop::scheduleMicrotask(Task task) {
  _microtasks.push_back(std::move(task));
}

void EventLoop::drainMicrotasks() {
  // A microtask that drains again (a nested runTask) must not run queued work out of order.
  if (_draining) return;
  _draining = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{_draining};
  while (!_microtasks.empty()) {
    Task task = std::move(_microtasks.front());
    _microtasks.pop_front();
    runReporting(task);
  }
}

void EventLoop::runTask(const Task& task) {
  runReporting(task);
  drainMicrotasks();
}

EventLoop& EventLoop::current() {
  if (!gCurrent) throw StateError("No event loop is installed");
  return *gCurrent;
}

bool EventLoop::hasCurrent() {
  return gCurrent != nullptr;
}

void EventLoop::setCurrent(EventLoop* loop) {
  gCurrent = loop;
}

}  // namespace engine

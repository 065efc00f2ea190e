#include "engine/core/event_loop.h"

#include "engine/core/errors.h"

namespace engine {
namespace {
EventLoop* gCurrent = nullptr;
}

EventLoop::~EventLoop() {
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
    task();
  }
}

void EventLoop::runTask(const Task& task) {
  task();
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

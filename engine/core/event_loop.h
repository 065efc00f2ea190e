#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "engine/core/lifetime.h"
#include "engine/core/scoped_current.h"

namespace engine {

using Task = std::function<void()>;

// The single UI-thread event loop. Implementations supply the monotonic clock and one-shot
// timers; the microtask queue lives here so every backend drains it the same way: after every
// task (timer callback, frame, input event, channel reply), before the next task runs.
// `current()` is the loop of this process, installed by the host at start-up and by test
// fixtures.
class EventLoop : public CurrentSlot<EventLoop> {
 public:
  using TimerId = std::uint64_t;
  static constexpr const char* kCurrentName = "event loop";

  virtual ~EventLoop();

  // Monotonic time in microseconds; only differences are meaningful.
  virtual std::int64_t nowMicros() const = 0;

  // Runs `task` once when the monotonic clock reaches `dueMicros` (or as soon as possible
  // after). Returns an id for `cancelTimer`; ids are never 0.
  virtual TimerId addTimer(std::int64_t dueMicros, Task task) = 0;
  virtual void cancelTimer(TimerId id) = 0;

  void scheduleMicrotask(Task task);
  // Runs queued microtasks, including those queued while draining, until the queue is empty.
  void drainMicrotasks();
  bool hasPendingMicrotasks() const { return !_microtasks.empty(); }

  // Runs one task and then the microtasks it queued. A task or microtask that throws is
  // reported as an unhandled error; the loop goes on with the next one.
  void runTask(const Task& task);

  // A stretch of the monotonic clock in which the loop was held up by one task (or, in tests,
  // stalled), so that a timer that fell due inside it ran only at its end.
  struct BlockedStretch {
    std::int64_t from = 0;
    std::int64_t until = 0;
  };
  // Tasks that run at least this long are remembered as blocked stretches.
  static constexpr std::int64_t kBlockingMicros = 1000;
  // The latest blocked stretches, oldest first (a few only).
  const std::deque<BlockedStretch>& blockedStretches() const { return _blocked; }

  // Ends the loop's work, while it is still the current one, so that everything waiting on
  // it ends before the loop goes: runs the microtasks already queued, then drops every
  // pending timer task and runs what dropping them queued, until neither is left. From then
  // on a future abandoned by its producer ends its waiting coroutines instead of resuming
  // them (their frames are destroyed). The host calls it when its loop has stopped.
  void shutdown();
  bool isShutDown() const { return _shutDown; }

  // Expires when this loop is destroyed. Timers hold it weakly: a timer of a loop that is
  // gone is no longer active and must not cancel anything in a loop made after it.
  Lifetime::Token lifetime() const { return _lifetime.token(); }

 protected:
  // Takes every pending timer task out and destroys it, unrun; false when there was none.
  // Destroying a task may add or cancel timers. Backends also call it from their destructor.
  virtual bool dropTimers() = 0;
  // Remembers that nothing could run from `from` to `until` (monotonic µs).
  void noteBlocked(std::int64_t from, std::int64_t until);

 private:
  std::deque<Task> _microtasks;
  std::deque<BlockedStretch> _blocked;
  bool _draining = false;
  bool _shutDown = false;
  Lifetime _lifetime;
};

extern template class CurrentSlot<EventLoop>;

inline void scheduleMicrotask(Task task) {
  EventLoop::current().scheduleMicrotask(std::move(task));
}

}  // namespace engine

#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace engine {

using Task = std::function<void()>;

// The single UI-thread event loop. Implementations supply the monotonic clock and one-shot
// timers; the microtask queue lives here so every backend drains it the same way: after every
// task (timer callback, frame, input event, channel reply), before the next task runs.
class EventLoop {
 public:
  using TimerId = std::uint64_t;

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

  // Expires when this loop is destroyed. Timers hold it weakly: a timer of a loop that is
  // gone is no longer active and must not cancel anything in a loop made after it.
  std::weak_ptr<const void> lifetime() const { return _lifetime; }

  // The loop of this process. Set by the host at start-up and by test fixtures.
  static EventLoop& current();
  static bool hasCurrent();
  static void setCurrent(EventLoop* loop);

 private:
  std::deque<Task> _microtasks;
  bool _draining = false;
  std::shared_ptr<const int> _lifetime = std::make_shared<const int>(0);
};

inline void scheduleMicrotask(Task task) {
  EventLoop::current().scheduleMicrotask(std::move(task));
}

}  // namespace engine

#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "engine/core/event_loop.h"
#include "engine/core/timer.h"

namespace engine::test {

// An event loop on virtual time. Nothing happens until the test advances time: `elapse`
// runs every timer that falls due, in due order (ties in the order they were added), each
// followed by the microtasks it queued, and frames that were asked for, at 60 Hz.
class FakeEventLoop : public EventLoop {
 public:
  explicit FakeEventLoop(std::int64_t startMicros = 1'000'000) : _now(startMicros) {}
  ~FakeEventLoop() override;

  std::int64_t nowMicros() const override { return _now; }
  TimerId addTimer(std::int64_t dueMicros, Task task) override;
  void cancelTimer(TimerId id) override;

  // Advances virtual time by `duration`, running what falls due on the way.
  void elapse(Duration duration);
  // Moves virtual time on without running anything, as a task that blocks the loop would.
  void stall(Duration duration) {
    noteBlocked(_now, _now + duration.count());
    _now += duration.count();
  }
  // Runs queued microtasks.
  void flushMicrotasks() { drainMicrotasks(); }
  // Runs timers until none is left, up to `limit` of virtual time; returns the time spent.
  Duration runUntilIdle(Duration limit = std::chrono::hours(24));

  std::size_t pendingTimerCount() const { return _timers.size(); }
  // Timer tasks run so far: each is one wake-up of a real loop that sleeps between tasks.
  std::uint64_t timersRun() const { return _timersRun; }
  // Due instants of pending timers, earliest first.
  std::vector<std::int64_t> pendingTimerDueTimes() const;

 protected:
  bool dropTimers() override;

 private:
  struct Entry {
    TimerId id;
    Task task;
  };
  bool runNextDue(std::int64_t limit);

  std::int64_t _now;
  TimerId _nextId = 1;
  std::uint64_t _timersRun = 0;
  // (due, sequence) keeps ties in insertion order.
  std::map<std::pair<std::int64_t, std::uint64_t>, Entry> _timers;
};

}  // namespace engine::test

#pragma once

#include <memory>

#include "engine/core/frame_scheduler.h"
#include "engine/core/scoped_current.h"
#include "engine/platform/in_process_messenger.h"
#include "engine/testing/fake_clock.h"
#include "engine/testing/fake_event_loop.h"

namespace engine::test {

// The engine's process-wide runtime on virtual time, installed for the lifetime of this
// object: a fake loop, a frame scheduler at 60 Hz on it, a fake clock and an in-process
// messenger (BinaryMessenger::current()) whose deliveries run on the fake loop.
class FakeRuntime {
 public:
  FakeRuntime();
  ~FakeRuntime();
  FakeRuntime(const FakeRuntime&) = delete;
  FakeRuntime& operator=(const FakeRuntime&) = delete;

  FakeEventLoop& loop() { return *_loop; }
  FrameScheduler& scheduler() { return *_scheduler; }
  FakeClock& clock() { return *_clock; }
  InProcessMessenger& messenger() { return *_messenger; }

  void elapse(Duration d) { _loop->elapse(d); }
  // Produces one frame now if one was asked for (or unconditionally with force), then the
  // microtasks it queued.
  void pumpFrame(bool force = false);
  // Elapses `d`, producing the frames asked for on the way, and returns how many were made.
  std::uint64_t pump(Duration d);

 private:
  // Members go in reverse order: the loop is destroyed while still current (destroying what
  // is queued after its shutdown may post answers to it), and only then is the previous loop
  // put back.
  ScopedCurrent<EventLoop> _loopScope;
  std::unique_ptr<FakeEventLoop> _loop;
  std::unique_ptr<FrameScheduler> _scheduler;
  ScopedCurrent<FrameScheduler> _schedulerScope;
  std::unique_ptr<FakeClock> _clock;
  ScopedCurrent<Clock> _clockScope;
  std::unique_ptr<InProcessMessenger> _messenger;
  ScopedCurrent<BinaryMessenger> _messengerScope;
};

}  // namespace engine::test

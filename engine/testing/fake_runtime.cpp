#include "engine/testing/fake_runtime.h"

namespace engine::test {

FakeRuntime::FakeRuntime()
    : _loop(std::make_unique<FakeEventLoop>()),
      _previousLoop(EventLoop::hasCurrent() ? &EventLoop::current() : nullptr),
      _previousScheduler(FrameScheduler::hasCurrent() ? &FrameScheduler::current() : nullptr),
      _previousMessenger(BinaryMessenger::hasCurrent() ? &BinaryMessenger::current() : nullptr) {
  EventLoop::setCurrent(_loop.get());
  _scheduler = std::make_unique<FrameScheduler>(*_loop);
  FrameScheduler::setCurrent(_scheduler.get());
  _clock = std::make_unique<FakeClock>(*_loop);
  Clock::setCurrent(_clock.get());
  _messenger = std::make_unique<InProcessMessenger>();
  BinaryMessenger::setCurrent(_messenger.get());
}

FakeRuntime::~FakeRuntime() {
  // Let pending continuations settle while the runtime still exists.
  _loop->drainMicrotasks();
  _messenger.reset();
  BinaryMessenger::setCurrent(_previousMessenger);
  Clock::setCurrent(nullptr);
  _clock.reset();
  _scheduler.reset();
  FrameScheduler::setCurrent(_previousScheduler);
  EventLoop::setCurrent(_previousLoop);
  // The loop goes last: destroying its queued tasks may release objects that cancel timers.
  EventLoop::setCurrent(_loop.get());
  auto loop = std::move(_loop);
  loop.reset();
  EventLoop::setCurrent(_previousLoop);
}

void FakeRuntime::pumpFrame(bool force) {
  if (force || _scheduler->hasScheduledFrame()) _scheduler->handleFrame();
  _loop->drainMicrotasks();
}

std::uint64_t FakeRuntime::pump(Duration d) {
  const auto before = _scheduler->frameCount();
  _loop->elapse(d);
  return _scheduler->frameCount() - before;
}

}  // namespace engine::test

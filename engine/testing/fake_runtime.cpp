#include "engine/testing/fake_runtime.h"

namespace engine::test {

FakeRuntime::FakeRuntime() : _loop(std::make_unique<FakeEventLoop>()) {
  _loopScope.install(_loop.get());
  _scheduler = std::make_unique<FrameScheduler>(*_loop);
  _schedulerScope.install(_scheduler.get());
  _clock = std::make_unique<FakeClock>(*_loop);
  _clockScope.install(_clock.get());
  _messenger = std::make_unique<InProcessMessenger>();
  _messengerScope.install(_messenger.get());
}

FakeRuntime::~FakeRuntime() {
  // Pending continuations settle while the runtime still exists; the work still waiting on
  // the loop ends with it, as in the host.
  _loop->shutdown();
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

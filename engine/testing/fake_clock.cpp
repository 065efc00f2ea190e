/*
 * Derives local time from the loop: the instant last set plus the virtual microseconds elapsed
 * since then, so setLocalNow rebases both values together.
 */
#include "engine/testing/fake_clock.h"

namespace engine::test {

FakeClock::FakeClock(FakeEventLoop& loop, LocalDateTime start)
    : _loop(loop), _base(start), _baseMicros(loop.nowMicros()) {}

LocalDateTime FakeClock::localNow() const {
  // E.g. set at loop time 1,000,000 and read at 1,500,000: the set instant plus 500 ms.
  return _base + std::chrono::microseconds(_loop.nowMicros() - _baseMicros);
}

void FakeClock::setLocalNow(LocalDateTime now) {
  _base = now;
  _baseMicros = _loop.nowMicros();
}

}  // namespace engine::test

#pragma once

#include "engine/core/clock.h"
#include "engine/testing/fake_event_loop.h"

namespace engine::test {

// A clock that moves with a fake loop's virtual time; its local date-time can be set to any
// instant and then advances with the loop.
class FakeClock : public Clock {
 public:
  explicit FakeClock(FakeEventLoop& loop,
                     LocalDateTime start = makeLocalDateTime(2026, 6, 15, 12, 0, 0));

  std::int64_t monotonicMicros() const override { return _loop.nowMicros(); }
  LocalDateTime localNow() const override;
  void setLocalNow(LocalDateTime now);

 private:
  FakeEventLoop& _loop;
  LocalDateTime _base;
  std::int64_t _baseMicros;
};

}  // namespace engine::test

#pragma once

#include <chrono>
#include <cstdint>

#include "engine/core/scoped_current.h"

namespace engine {

// Local wall-clock date and time, to the microsecond.
using LocalDateTime = std::chrono::local_time<std::chrono::microseconds>;

// Broken-down local date and time.
struct LocalFields {
  int year, month, day, hour, minute, second, microsecond;
};
LocalFields fieldsOf(LocalDateTime time);
LocalDateTime makeLocalDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                                int second = 0, int microsecond = 0);

// Monotonic time and the local date-time. Replaceable in tests.
class Clock : public CurrentSlot<Clock> {
 public:
  static constexpr const char* kCurrentName = "clock";

  virtual ~Clock() = default;
  virtual std::int64_t monotonicMicros() const = 0;
  virtual LocalDateTime localNow() const = 0;

  // The clock of this process: the system clock unless a test installed another (with
  // ScopedCurrent; `setCurrent(nullptr)` puts the system clock back).
  static Clock& current();
};

extern template class CurrentSlot<Clock>;

// Reads the event loop's monotonic clock and the system's local time.
class SystemClock : public Clock {
 public:
  std::int64_t monotonicMicros() const override;
  LocalDateTime localNow() const override;
};

}  // namespace engine

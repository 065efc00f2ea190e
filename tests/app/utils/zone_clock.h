#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "engine/core/clock.h"
#include "engine/testing/fake_runtime.h"

namespace tuvo::test {

// The process runs in the time zone `zone` (as the TZ variable names it) while alive.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* previous = std::getenv("TZ")) _previous = previous;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (_previous) {
      setenv("TZ", _previous->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> _previous;
};

// Seconds since the epoch of a universal time.
inline std::time_t utc(int year, int month, int day, int hour, int minute = 0, int second = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return timegm(&tm);
}

// The clock of the process while alive, as the system's would run: the fake loop's virtual
// time passes as real time from a universal instant, and the local time is what the clock of
// the process's time zone shows then, clock changes included.
class ZoneClock : public engine::Clock {
 public:
  ZoneClock(engine::test::FakeRuntime& rt, std::time_t start)
      : _rt(rt), _startMicros(std::int64_t(start) * 1'000'000 - rt.loop().nowMicros()) {
    engine::Clock::setCurrent(this);
  }
  ~ZoneClock() override { engine::Clock::setCurrent(&_rt.clock()); }
  ZoneClock(const ZoneClock&) = delete;
  ZoneClock& operator=(const ZoneClock&) = delete;

  std::int64_t monotonicMicros() const override { return _rt.loop().nowMicros(); }
  engine::LocalDateTime localNow() const override {
    const std::int64_t micros = instantMicros();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1'000'000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return engine::makeLocalDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                     tm.tm_min, tm.tm_sec, static_cast<int>(micros % 1'000'000));
  }

  // Microseconds since the epoch now.
  std::int64_t instantMicros() const { return _startMicros + _rt.loop().nowMicros(); }
  // The local clock now, as "HH:MM:SS".
  std::string face() const {
    const std::time_t seconds = static_cast<std::time_t>(instantMicros() / 1'000'000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
  }
  // Runs virtual time, frames included, to `offset` after the universal instant `at`.
  void runTo(std::time_t at, std::chrono::microseconds offset = {}) {
    _rt.pump(
        std::chrono::microseconds(std::int64_t(at) * 1'000'000 + offset.count() - instantMicros()));
  }

 private:
  engine::test::FakeRuntime& _rt;
  std::int64_t _startMicros;
};

}  // namespace tuvo::test

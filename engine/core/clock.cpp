/*
 * Converts between chrono local time and broken-down fields, and supplies the default Clock:
 * monotonic time from the current event loop when one exists, else steady_clock, and local time
 * from the C library.
 */
#include "engine/core/clock.h"

#include <ctime>

#include "engine/core/event_loop.h"

namespace engine {

// Explicit instantiation matching the extern template declaration in the header.
template class CurrentSlot<Clock>;

LocalFields fieldsOf(LocalDateTime time) {
  using namespace std::chrono;
  // floor rounds toward the earlier day, so instants before the epoch still give a non-negative
  // time of day.
  const auto day = floor<days>(time);
  const year_month_day ymd{day};
  const auto inDay = time - day;
  const hh_mm_ss<microseconds> hms{inDay};
  return {int(ymd.year()),
          int(unsigned(ymd.month())),
          int(unsigned(ymd.day())),
          int(hms.hours().count()),
          int(hms.minutes().count()),
          int(hms.seconds().count()),
          int(hms.subseconds().count())};
}

LocalDateTime makeLocalDateTime(int year, int month, int day, int hour, int minute, int second,
                                int microsecond) {
  using namespace std::chrono;
  const local_days date{std::chrono::year(year) / std::chrono::month(unsigned(month)) /
                        std::chrono::day(unsigned(day))};
  return LocalDateTime(date) + hours(hour) + minutes(minute) + seconds(second) +
         microseconds(microsecond);
}

Clock& Clock::current() {
  static SystemClock systemClock;
  return hasCurrent() ? CurrentSlot::current() : systemClock;
}

std::int64_t SystemClock::monotonicMicros() const {
  if (EventLoop::hasCurrent()) return EventLoop::current().nowMicros();
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

LocalDateTime SystemClock::localNow() const {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm holds whole seconds, so the microseconds come from the chrono value; the remainder is
  // negative before the epoch, which the correction below handles.
  const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1'000'000;
  return makeLocalDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                           tm.tm_sec, int(micros < 0 ? micros + 1'000'000 : micros));
}

}  // namespace engine

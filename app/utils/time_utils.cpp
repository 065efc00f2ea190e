#include "app/utils/time_utils.h"

#include <ctime>
#include <optional>

namespace tuvo {
namespace {

// Seconds since the epoch of a local time, as the system's time zone sees it.
std::optional<std::time_t> toEpochSeconds(engine::LocalDateTime time) {
  const engine::LocalFields f = engine::fieldsOf(time);
  std::tm tm{};
  tm.tm_year = f.year - 1900;
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  tm.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&tm);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return seconds;
}

}  // namespace

engine::LocalDateTime getTuvoTime() {
  return engine::Clock::current().localNow();
}

std::chrono::microseconds realTimeBetween(engine::LocalDateTime from, engine::LocalDateTime to) {
  const auto plain = std::chrono::duration_cast<std::chrono::microseconds>(to - from);
  const auto a = toEpochSeconds(from);
  const auto b = toEpochSeconds(to);
  if (!a || !b) return plain;
  const auto wholeSeconds = std::chrono::seconds(*b - *a);
  const auto fractions = std::chrono::microseconds(engine::fieldsOf(to).microsecond -
                                                   engine::fieldsOf(from).microsecond);
  return wholeSeconds + fractions;
}

std::int64_t microsecondsSinceEpoch(engine::LocalDateTime time) {
  const auto seconds = toEpochSeconds(time);
  if (!seconds) return time.time_since_epoch().count();
  return static_cast<std::int64_t>(*seconds) * 1'000'000 + engine::fieldsOf(time).microsecond;
}

}  // namespace tuvo

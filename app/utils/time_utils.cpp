#include "app/utils/time_utils.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

namespace tuvo {
namespace {

std::tm tmOf(const engine::LocalFields& f, int isDst) {
  std::tm tm{};
  tm.tm_year = f.year - 1900;
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  tm.tm_isdst = isDst;
  return tm;
}

// Seconds since the epoch of a local time, as the system's time zone sees it.
std::optional<std::time_t> toEpochSeconds(engine::LocalDateTime time) {
  std::tm tm = tmOf(engine::fieldsOf(time), -1);
  const std::time_t seconds = std::mktime(&tm);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return seconds;
}

// Every instant (seconds since the epoch) at which the system's clock shows `time`: one on
// most days, two in the hour that repeats when the clocks go back (summer time, then standard
// time), and none in the hour skipped when they go forward, where the clock is read as it
// would have run on.
std::vector<std::time_t> instantsShowing(engine::LocalDateTime time) {
  const engine::LocalFields f = engine::fieldsOf(time);
  std::vector<std::time_t> instants;
  for (const int isDst : {1, 0}) {
    std::tm tm = tmOf(f, isDst);
    const std::time_t seconds = std::mktime(&tm);
    if (seconds == static_cast<std::time_t>(-1)) continue;
    std::tm shown{};
    if (!localtime_r(&seconds, &shown)) continue;
    const std::tm wanted = tmOf(f, isDst);
    const bool showsIt = (shown.tm_isdst > 0) == (isDst > 0) && shown.tm_year == wanted.tm_year &&
                         shown.tm_mon == wanted.tm_mon && shown.tm_mday == wanted.tm_mday &&
                         shown.tm_hour == wanted.tm_hour && shown.tm_min == wanted.tm_min &&
                         shown.tm_sec == wanted.tm_sec;
    if (showsIt && std::find(instants.begin(), instants.end(), seconds) == instants.end()) {
      instants.push_back(seconds);
    }
  }
  if (instants.empty()) {
    if (const auto seconds = toEpochSeconds(time)) instants.push_back(*seconds);
  }
  return instants;
}

}  // namespace

engine::LocalDateTime getTuvoTime() {
  return engine::Clock::current().localNow();
}

std::chrono::microseconds realTimeBetween(engine::LocalDateTime from, engine::LocalDateTime to) {
  const auto plain = std::chrono::duration_cast<std::chrono::microseconds>(to - from);
  const std::vector<std::time_t> starts = instantsShowing(from);
  const std::vector<std::time_t> ends = instantsShowing(to);
  if (starts.empty() || ends.empty()) return plain;
  const auto fractions = std::chrono::microseconds(engine::fieldsOf(to).microsecond -
                                                   engine::fieldsOf(from).microsecond);
  // Of the real times the two readings may stand for, the shortest that does not run
  // backwards: readings compared by the companion were taken in this order, moments apart.
  std::optional<std::chrono::microseconds> forwards;
  std::optional<std::chrono::microseconds> backwards;
  for (const std::time_t a : starts) {
    for (const std::time_t b : ends) {
      const auto between = std::chrono::seconds(b - a) + fractions;
      if (between >= std::chrono::microseconds::zero()) {
        if (!forwards || between < *forwards) forwards = between;
      } else if (!backwards || between > *backwards) {
        backwards = between;
      }
    }
  }
  return forwards ? *forwards : *backwards;
}

std::int64_t microsecondsSinceEpoch(engine::LocalDateTime time) {
  const auto seconds = toEpochSeconds(time);
  if (!seconds) return time.time_since_epoch().count();
  return static_cast<std::int64_t>(*seconds) * 1'000'000 + engine::fieldsOf(time).microsecond;
}

}  // namespace tuvo

#pragma once

#include <chrono>
#include <cstdint>

#include "engine/core/clock.h"

namespace tuvo {

// The local wall-clock time now, from the engine's clock (tests set it).
engine::LocalDateTime getTuvoTime();

// The real time that passes from `from` to `to`, both readings of the local clock: across a
// daylight-saving change it differs from the plain difference of the readings. In the hour
// that repeats when the clocks go back a reading stands for two instants; of the real times
// the readings may then stand for, the shortest that is not negative is taken (a reading taken
// at 2:58 summer time and one at 2:03 standard time five minutes later are five minutes apart,
// not minus 55).
std::chrono::microseconds realTimeBetween(engine::LocalDateTime from, engine::LocalDateTime to);

// Microseconds since the Unix epoch of a local time, as the system's time zone sees it (the
// plain local count when the time zone cannot place it).
std::int64_t microsecondsSinceEpoch(engine::LocalDateTime time);

}  // namespace tuvo

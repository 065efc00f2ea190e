#pragma once

#include <chrono>
#include <cstdint>

#include "engine/core/clock.h"

namespace tuvo {

// The local wall-clock time now, from the engine's clock (tests set it).
engine::LocalDateTime getTuvoTime();

// The real time that passes from `from` to `to`, both local times: across a daylight-saving
// change it differs from the plain difference of the clock readings.
std::chrono::microseconds realTimeBetween(engine::LocalDateTime from, engine::LocalDateTime to);

// Microseconds since the Unix epoch of a local time, as the system's time zone sees it (the
// plain local count when the time zone cannot place it).
std::int64_t microsecondsSinceEpoch(engine::LocalDateTime time);

}  // namespace tuvo

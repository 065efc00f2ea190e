#pragma once

#include <chrono>

#include "engine/core/clock.h"

namespace tuvo {

// The local wall-clock time now, from the engine's clock (tests set it).
engine::LocalDateTime getTuvoTime();

// The real time that passes from `from` to `to`, both local times: across a daylight-saving
// change it differs from the plain difference of the clock readings.
std::chrono::microseconds realTimeBetween(engine::LocalDateTime from, engine::LocalDateTime to);

}  // namespace tuvo

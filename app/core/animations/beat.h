#pragma once

#include <cstdint>

#include "engine/core/timer.h"

namespace tuvo {

// Arithmetic on the global step grid, in whole microseconds of frame time. The grid is
// anchored at frame time zero, so every animation at the same rate steps on the same instants.
class Beat {
 public:
  // Steps of the grid per second of frame time at speed 1: every clip's holds count in these.
  static constexpr std::int64_t kStepsPerSecond = 24;
  // A step counts as reached this long before its instant, and a paced ticker's nap ends this
  // long before its target, so the first frame after the wake takes the step.
  static constexpr std::int64_t kEarlySlackMicros = 6000;
  // The grid that nap targets are snapped onto (the speed-1 grid, where most naps end), and
  // how far a snap may move a target.
  static constexpr std::int64_t kSnapRate = kStepsPerSecond;
  static constexpr std::int64_t kSnapWindowMicros = 1000;

  // Index of the grid step reached at `time` on a grid of `rate` steps per second,
  // counting a step as reached up to the early slack before its instant.
  static std::int64_t stepAt(engine::Duration time, std::int64_t rate);
  // Instant of `step`, rounded up to the next whole microsecond.
  static engine::Duration timeOf(std::int64_t step, std::int64_t rate);
  // `time` moved onto the 24-per-second grid when a grid instant lies within 1000 µs of it
  // (exactly 1000 µs included), else `time` unchanged.
  static engine::Duration snap(engine::Duration time);
};

}  // namespace tuvo

#include "app/core/animations/beat.h"

namespace tuvo {

std::int64_t Beat::stepAt(engine::Duration time, std::int64_t rate) {
  return rate * (time.count() + kEarlySlackMicros) / 1'000'000;
}

engine::Duration Beat::timeOf(std::int64_t step, std::int64_t rate) {
  return engine::Duration((step * 1'000'000 + rate - 1) / rate);
}

engine::Duration Beat::snap(engine::Duration time) {
  // The last grid step whose instant is at or before time + 1000 µs.
  const std::int64_t k =
      stepAt(time - engine::Duration(kEarlySlackMicros - kSnapWindowMicros), kSnapRate);
  const engine::Duration g = timeOf(k, kSnapRate);
  const std::int64_t distance = (g - time).count();
  if (distance > kSnapWindowMicros || distance < -kSnapWindowMicros) return time;
  return g;
}

}  // namespace tuvo

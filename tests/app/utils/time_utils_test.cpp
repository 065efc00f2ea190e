/*
 * Checks that realTimeBetween turns two local clock readings into the real time that passed
 * between them. The cases cover an ordinary night, a clock set back by hand, the skipped spring
 * hour and the repeated autumn hour, all under a Berlin zone set for the duration of the test. A
 * reading inside the repeated hour that goes backwards by almost an hour counts as the clock going
 * back, not as negative time.
 */
#include "app/utils/time_utils.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/app/utils/zone_clock.h"

using namespace engine;
using namespace tuvo;
using namespace std::chrono_literals;

namespace {

// Berlin puts its clocks forward from 2:00 to 3:00 on 29 March 2026 and back from 3:00 to
// 2:00 on 25 October 2026.
LocalDateTime march29(int hour, int minute, int second = 0, int millisecond = 0) {
  // The last argument is in microseconds, hence milliseconds × 1000.
  return makeLocalDateTime(2026, 3, 29, hour, minute, second, millisecond * 1000);
}
LocalDateTime october25(int hour, int minute, int second = 0, int millisecond = 0) {
  return makeLocalDateTime(2026, 10, 25, hour, minute, second, millisecond * 1000);
}

TEST(RealTimeBetweenTest, CountsTheRealTimeBetweenTwoReadingsOfTheClockAcrossItsChanges) {
  // Sets TZ for this test only; it is restored when the guard leaves scope.
  const tuvo::test::ScopedTimeZone berlin("Europe/Berlin");
  const struct {
    const char* what;
    LocalDateTime from, to;
    std::chrono::microseconds expected;
  } cases[] = {
      {"an ordinary night", october25(0, 58), october25(1, 3), 5min},
      {"the clock set back by hand", october25(1, 3), october25(0, 58), -5min},
      {"over the skipped hour", march29(1, 58), march29(3, 2), 4min},
      {"50 ms over the skipped hour", march29(1, 59, 59, 950), march29(3, 0), 50ms},
      {"from summer time into the repeated hour", october25(2, 58), october25(2, 3), 5min},
      {"50 ms into the repeated hour", october25(2, 59, 59, 950), october25(2, 0), 50ms},
      {"within the repeated hour", october25(2, 10), october25(2, 40), 30min},
      {"over the whole repeated hour", october25(1, 58), october25(3, 2), 2h + 4min},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(realTimeBetween(c.from, c.to), c.expected) << c.what;
  }
}

}  // namespace

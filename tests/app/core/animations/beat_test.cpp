/*
 * Pins down Beat's grid at 24 steps per second, one step being 41 666.67 µs, checking stepAt,
 * timeOf and snap at their boundaries and one microsecond to either side.
 */
#include "app/core/animations/beat.h"

#include <gtest/gtest.h>

namespace tuvo {
namespace {

using engine::Duration;

// Step 1 falls due at 41 666.67 µs; counted 6 ms early, its edge is 35 666.67 µs, so 35 667
// reaches it and 35 666 does not, and step 24 is reached from 994 000 µs.
TEST(BeatTest, StepAtCountsAStepAsReachedSixMillisecondsEarly) {
  EXPECT_EQ(Beat::stepAt(Duration(35'667), 24), 1);
  EXPECT_EQ(Beat::stepAt(Duration(35'666), 24), 0);
  EXPECT_EQ(Beat::stepAt(Duration(0), 24), 0);
  EXPECT_EQ(Beat::stepAt(Duration(994'000), 24), 24);
  EXPECT_EQ(Beat::stepAt(Duration(993'999), 24), 23);
}

// Step 2 is 83 333.33 µs, rounded up to 83 334; at 48 steps per second step 1 is 20 833.33 µs,
// rounded up to 20 834.
TEST(BeatTest, TimeOfRoundsUpToTheNextWholeMicrosecond) {
  const std::pair<int, std::int64_t> cases[] = {{0, 0},       {1, 41'667},     {2, 83'334},
                                                {3, 125'000}, {24, 1'000'000}, {33, 1'375'000}};
  for (const auto& [step, micros] : cases) {
    EXPECT_EQ(Beat::timeOf(step, 24).count(), micros) << "step " << step;
  }
  EXPECT_EQ(Beat::timeOf(1, 48).count(), 20'834);
}

// Both limits are inclusive: 40 667 and 42 667 are 1 000 µs from 41 667 and move onto it, while 40
// 666 and 42 668 are 1 001 µs off and stay.
TEST(BeatTest, SnapMovesATargetOntoTheGridOnlyWithinOneMillisecond) {
  const std::pair<std::int64_t, std::int64_t> cases[] = {{40'667, 41'667},
                                                         {41'000, 41'667},
                                                         {42'667, 41'667},
                                                         {41'667, 41'667},
                                                         {42'668, 42'668},
                                                         {40'666, 40'666},
                                                         {1'375'000, 1'375'000},
                                                         {1'374'400, 1'375'000},
                                                         {1'376'001, 1'376'001},
                                                         {500, 0},
                                                         {1'000, 0},
                                                         {1'001, 1'001}};
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(Beat::snap(Duration(in)).count(), out) << "time " << in;
  }
}

}  // namespace
}  // namespace tuvo

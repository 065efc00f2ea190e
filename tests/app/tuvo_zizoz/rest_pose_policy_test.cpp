#include "app/tuvo_zizoz/rest_pose_policy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "app/utils/time_utils.h"
#include "engine/testing/fake_runtime.h"
#include "tests/app/utils/zone_clock.h"

using namespace engine;
using namespace tuvo;
using namespace std::chrono_literals;

namespace {

LocalDateTime at(int hour, int minute = 0, int second = 0) {
  return makeLocalDateTime(2026, 6, 15, hour, minute, second);
}

class RestPosePolicyTest : public ::testing::Test {
 protected:
  void setNow(LocalDateTime t) { rt.clock().setLocalNow(t); }
  LocalDateTime now() { return rt.clock().localNow(); }

  engine::test::FakeRuntime rt;
};

TEST_F(RestPosePolicyTest, OnlyATapAtNightIsKeptAndOneOnTheSleepingCharacterStartsAfresh) {
  const struct {
    TuvoFlowType shows;
    int hour;
    bool setsWokeAt;
    bool setsSleepyClickAt;
  } cases[] = {
      {TuvoFlowType::asleep, 23, true, false},
      {TuvoFlowType::asleep, 10, false, false},
      {TuvoFlowType::asleep, 21, false, false},
      {TuvoFlowType::sleepyYawn, 2, false, true},
      {TuvoFlowType::sleepyYawn, 10, false, false},
      {TuvoFlowType::sleepyYawn, 21, false, false},
      {TuvoFlowType::defaultIdleZizoz, 10, false, false},
      {TuvoFlowType::walking, 15, false, false},
      {TuvoFlowType::defaultIdleZizoz, 21, false, false},
      {TuvoFlowType::defaultIdleZizoz, 23, true, false},
      {TuvoFlowType::wakingUp, 4, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.shows) + " at " + std::to_string(c.hour));
    RestPosePolicy policy;
    // Earlier in the night the character was tapped awake and its yawn tapped.
    const LocalDateTime earlier = at(1);
    setNow(earlier);
    policy.tapped(TuvoFlowType::defaultIdleZizoz);
    policy.tapped(TuvoFlowType::sleepyYawn);
    ASSERT_EQ(policy.wokeAt(), earlier);
    ASSERT_EQ(policy.sleepyClickAt(), earlier);

    setNow(at(c.hour));
    policy.tapped(c.shows);

    EXPECT_EQ(policy.wokeAt(), c.setsWokeAt ? now() : earlier);
    if (c.shows == TuvoFlowType::asleep && c.setsWokeAt) {
      EXPECT_EQ(policy.sleepyClickAt(), std::nullopt) << "a night wake starts afresh";
    } else {
      EXPECT_EQ(policy.sleepyClickAt(), c.setsSleepyClickAt ? now() : earlier);
    }
  }
}

TEST_F(RestPosePolicyTest, ByDayTheNightWakeTimesAreForgotten) {
  RestPosePolicy policy;
  setNow(at(2));
  policy.tapped(TuvoFlowType::asleep);
  setNow(at(2, 8));
  policy.tapped(TuvoFlowType::sleepyYawn);
  ASSERT_EQ(policy.wokeAt(), at(2));
  ASSERT_EQ(policy.sleepyClickAt(), at(2, 8));

  setNow(at(7, 30));
  EXPECT_EQ(policy.restPose(), TuvoFlowType::defaultIdleZizoz);
  EXPECT_EQ(policy.wokeAt(), std::nullopt);
  EXPECT_EQ(policy.sleepyClickAt(), std::nullopt);
}

TEST_F(RestPosePolicyTest, ADueChangeWaitsForANaturalMomentAndOneNoLongerDueStartsAfresh) {
  RestPosePolicy policy;
  setNow(at(20, 0, 5));  // the yawn is wanted
  EXPECT_EQ(policy.settle(TuvoFlowType::sleepyYawn, false), std::nullopt);
  EXPECT_EQ(policy.poseDueSince(), std::nullopt) << "nothing is due";

  EXPECT_TRUE(policy.poseChangeDue(TuvoFlowType::defaultIdleZizoz));
  EXPECT_EQ(policy.settle(TuvoFlowType::defaultIdleZizoz, false), std::nullopt);
  EXPECT_EQ(policy.poseDueSince(), now());

  // A change that stops being due forgets when it was first seen.
  rt.elapse(30s);
  EXPECT_EQ(policy.settle(TuvoFlowType::sleepyYawn, false), std::nullopt);
  EXPECT_EQ(policy.poseDueSince(), std::nullopt);
  EXPECT_EQ(policy.settle(TuvoFlowType::happyIdleZizoz, false), std::nullopt);
  EXPECT_EQ(policy.poseDueSince(), now());

  // A natural moment makes it at once.
  rt.elapse(1s);
  EXPECT_EQ(policy.settle(TuvoFlowType::happyIdleZizoz, true), TuvoFlowType::sleepyYawn);
  EXPECT_EQ(policy.poseDueSince(), std::nullopt);
}

// The policy in Berlin on the two nights of 2026 on which the clocks change: on 29 March they
// go forward from 2:00 to 3:00 winter time (1:00 universal time), on 25 October back from 3:00
// to 2:00 summer time (also 1:00 universal time). Its times are counted in real time.
class RestPosePolicyClockChangeTest : public RestPosePolicyTest {
 protected:
  const std::time_t springForward = tuvo::test::utc(2026, 3, 29, 1);
  const std::time_t fallBack = tuvo::test::utc(2026, 10, 25, 1);

  // A new policy at the universal instant `instant`.
  void startAt(std::time_t instant) {
    zoneClock.reset();
    zoneClock.emplace(rt, instant);
    policy.emplace();
  }
  void runTo(std::time_t instant, Duration offset = {}) { zoneClock->runTo(instant, offset); }

  tuvo::test::ScopedTimeZone berlin{"Europe/Berlin"};
  std::optional<tuvo::test::ZoneClock> zoneClock;
  std::optional<RestPosePolicy> policy;
};

TEST_F(RestPosePolicyClockChangeTest, ANightWakeLastsFiveRealMinutesWhenTheClocksChangeMeanwhile) {
  const struct {
    const char* what;
    std::time_t tap;  // the tap that wakes the sleeping character, or taps its yawn
    bool onTheYawn;
    const char* clockFiveMinutesLater;
  } cases[] = {
      {"woken at 1:58 winter time", springForward - 2 * 60, false, "03:03:00"},
      {"woken at 2:58 summer time", fallBack - 2 * 60, false, "02:03:00"},
      {"yawn tapped at 1:58 winter time", springForward - 2 * 60, true, "03:03:00"},
      {"yawn tapped at 2:58 summer time", fallBack - 2 * 60, true, "02:03:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.onTheYawn) {
      // Woken six minutes before: yawning by the tap.
      startAt(c.tap - 6 * 60);
      policy->tapped(TuvoFlowType::asleep);
      runTo(c.tap);
      policy->tapped(TuvoFlowType::sleepyYawn);
      ASSERT_EQ(policy->sleepyClickAt(), getTuvoTime());
    } else {
      startAt(c.tap - 60);
      runTo(c.tap);
      ASSERT_EQ(policy->restPose(), TuvoFlowType::asleep);
      policy->tapped(TuvoFlowType::asleep);
      ASSERT_EQ(policy->wokeAt(), getTuvoTime());
    }

    // What is wanted after so many real minutes past the tap.
    const struct {
      Duration after;
      TuvoFlowType woken, yawnTapped;
    } steps[] = {
        {4min + 59s, TuvoFlowType::defaultIdleZizoz, TuvoFlowType::sleepyYawn},
        {5min, TuvoFlowType::sleepyYawn, TuvoFlowType::asleep},
        {9min + 59s, TuvoFlowType::sleepyYawn, TuvoFlowType::asleep},
        {10min, TuvoFlowType::asleep, TuvoFlowType::asleep},
    };
    for (const auto& step : steps) {
      runTo(c.tap, step.after);
      if (step.after == 5min) {
        EXPECT_EQ(zoneClock->face(), c.clockFiveMinutesLater);
      }
      EXPECT_EQ(policy->restPose(), c.onTheYawn ? step.yawnTapped : step.woken)
          << "at " << zoneClock->face();
    }
  }
}

TEST_F(RestPosePolicyClockChangeTest, ADueRestPoseIsForcedAfterTwoRealMinutesWhenTheClocksChange) {
  for (const std::time_t change : {springForward, fallBack}) {
    SCOPED_TRACE(change == springForward ? "forward" : "back");
    // Woken at 1:54 winter time or 2:54 summer time: the yawn is wanted from 1:59 or 2:59.
    startAt(change - 6 * 60);
    policy->tapped(TuvoFlowType::asleep);
    const TuvoFlowType shown = TuvoFlowType::wakingUp;
    runTo(change, -1min);
    ASSERT_EQ(policy->settle(shown, false), std::nullopt);
    ASSERT_EQ(policy->poseDueSince(), getTuvoTime());

    runTo(change, 59s);  // two minutes less a second later, at 3:00:59 or 2:00:59
    EXPECT_EQ(policy->settle(shown, false), std::nullopt) << "at " << zoneClock->face();
    runTo(change, 1min);
    EXPECT_EQ(policy->settle(shown, false), TuvoFlowType::sleepyYawn) << "at " << zoneClock->face();
  }
}

}  // namespace

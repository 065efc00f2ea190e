/*
 * Tests companionRestAt's hour bands and TimeOfDayRule on the fake runtime's clock and loop. The
 * rule computes its value from local time and, while it has listeners, keeps one timer armed for
 * the next whole hour at which the value differs. A check that finds a new value calls every
 * listener. The timer is dropped when the last listener leaves or while the given lifecycle is
 * paused, and resuming checks at once.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/utils/time_of_day_rules.h"
#include "engine/testing/fake_runtime.h"

using namespace engine;
using namespace tuvo;
using namespace std::chrono_literals;

namespace {

// A local time on 15 June 2026 unless another day is given.
LocalDateTime at(int hour, int minute = 0, int second = 0, int day = 15) {
  return makeLocalDateTime(2026, 6, day, hour, minute, second);
}

class TimeOfDayRuleTest : public ::testing::Test {
 protected:
  test::FakeRuntime rt;
  AppLifecycle lifecycle;
  int evaluations = 0;
  // Wraps companionRestAt to count evaluations and links the rule to this fixture's lifecycle.
  TimeOfDayRule<CompanionRest> rule{[this](LocalDateTime t) {
                                      ++evaluations;
                                      return companionRestAt(t);
                                    },
                                    &lifecycle};
  std::vector<CompanionRest> heard;

  // Every fixture test starts at 12:00, when the companion is awake.
  void SetUp() override { rt.clock().setLocalNow(at(12)); }
  TimeOfDayRule<CompanionRest>::ListenerId listen() {
    // Reads lastValue inside the callback, so it records the value that triggered the call.
    return rule.addListener([this] { heard.push_back(*rule.lastValue()); });
  }
};

// Seconds are fixed at 59 and minutes reach 59 to show that only the hour matters: 0–6 asleep,
// 7–19 awake, 20–21 sleepy, 22–23 asleep.
TEST(CompanionRestTest, TheHourAloneDecides) {
  const struct {
    int hour, minute;
    CompanionRest expected;
  } cases[] = {
      {0, 0, CompanionRest::asleep},  {6, 59, CompanionRest::asleep},
      {7, 0, CompanionRest::awake},   {19, 59, CompanionRest::awake},
      {20, 0, CompanionRest::sleepy}, {21, 59, CompanionRest::sleepy},
      {22, 0, CompanionRest::asleep}, {23, 59, CompanionRest::asleep},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(companionRestAt(at(c.hour, c.minute, 59)), c.expected) << c.hour << ":" << c.minute;
  }
  EXPECT_STREQ(toString(CompanionRest::sleepy), "CompanionRest.sleepy");
}

TEST_F(TimeOfDayRuleTest, NextChangeIsTheNextWholeHourWithAnotherValueAcrossMidnight) {
  EXPECT_EQ(rule.nextChange(at(19, 30)), at(20));
  // 21:00 is still sleepy, so the next change skips to 22:00.
  EXPECT_EQ(rule.nextChange(at(20)), at(22));
  // Asleep runs past midnight, so the next change is 7:00 on the 16th.
  EXPECT_EQ(rule.nextChange(at(22, 30)), at(7, 0, 0, 16));
  EXPECT_EQ(rule.nextChange(at(6, 10)), at(7));
  EXPECT_EQ(rule.nextChange(makeLocalDateTime(2026, 12, 31, 23, 59, 59)),
            makeLocalDateTime(2027, 1, 1, 7));
}

// At 21:59:59 the first listener starts the watch with sleepy and a timer one second ahead.
TEST_F(TimeOfDayRuleTest, TheTimerSetJustBeforeTenFiresOnceAtTenAndAnnouncesAsleep) {
  rt.clock().setLocalNow(at(21, 59, 59));
  listen();
  EXPECT_EQ(rule.lastValue(), CompanionRest::sleepy);
  rt.elapse(999ms);
  EXPECT_TRUE(heard.empty());
  rt.elapse(1ms);
  EXPECT_EQ(heard, std::vector<CompanionRest>{CompanionRest::asleep});
  // The engine clock read by getTuvoTime advances with the fake loop's virtual time.
  EXPECT_EQ(fieldsOf(getTuvoTime()).hour, 22);
  // Re-armed for 7:00 the next morning, nine hours on.
  EXPECT_EQ(rt.loop().pendingTimerDueTimes(),
            std::vector<std::int64_t>{rt.loop().nowMicros() + std::int64_t(9) * 3600 * 1'000'000});
  // One minute short of the 7:00 timer, no second announcement has come.
  rt.elapse(8h + 59min);
  EXPECT_EQ(heard.size(), 1u);
}

// Each addListener returns its own id even for the same callable. Removing an id twice is
// harmless.
TEST_F(TimeOfDayRuleTest, ListenersAreSeparateRegistrationsAndTheLastOneEndsTheWatch) {
  int calls = 0;
  auto counting = [&] { ++calls; };
  const auto first = rule.addListener(counting);
  rule.addListener(counting);
  rule.removeListener(first);
  rule.removeListener(first);  // already gone: nothing changes
  EXPECT_TRUE(rule.isWatching());
  rt.clock().setLocalNow(at(20, 0, 1));
  // 20:00:01 is sleepy, which differs from the awake value taken at 12:00, so the one remaining
  // registration is called once.
  rule.check();
  EXPECT_EQ(calls, 1);
  // The second registration's id is 2. Removing it leaves no listeners, which stops the watch and
  // cancels its timer.
  rule.removeListener(2);
  EXPECT_FALSE(rule.isWatching());
  EXPECT_EQ(rt.loop().pendingTimerCount(), 0u);
}

// value() evaluates on demand without recording lastValue. A check with no listeners neither
// evaluates nor arms a timer.
TEST_F(TimeOfDayRuleTest, CheckWithoutListenersEvaluatesNothingAndValueDoesNotTouchLast) {
  EXPECT_EQ(rule.value(), CompanionRest::awake);
  EXPECT_EQ(rule.lastValue(), std::nullopt);
  evaluations = 0;
  rule.check();
  EXPECT_EQ(evaluations, 0);
  EXPECT_EQ(rt.loop().pendingTimerCount(), 0u);
}

// An unchanged value calls no one, but the timer is armed again from the time of the check: 20:00
// - 12:30 = 7.5 h.
TEST_F(TimeOfDayRuleTest, AnUnchangedCheckCallsNobodyButReArmsFromNow) {
  listen();
  rt.elapse(30min);
  rule.check();
  EXPECT_TRUE(heard.empty());
  // 12:30 → 20:00.
  EXPECT_EQ(
      rt.loop().pendingTimerDueTimes(),
      std::vector<std::int64_t>{rt.loop().nowMicros() + std::int64_t(7.5 * 3600) * 1'000'000});
}

// Removing itself during dispatch leaves the rule with no listeners, so no timer is armed after
// the call.
TEST_F(TimeOfDayRuleTest, AListenerThatRemovesItselfStopsTheWatchWithoutATimer) {
  TimeOfDayRule<CompanionRest>::ListenerId self = 0;
  int calls = 0;
  self = rule.addListener([&] {
    ++calls;
    rule.removeListener(self);
  });
  rt.clock().setLocalNow(at(20));
  rule.check();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(rule.isWatching());
  EXPECT_EQ(rt.loop().pendingTimerCount(), 0u);
}

// Pausing cancels the timer. Inactive does not trigger a check; resumed checks at once, hears
// sleepy at 21:00, and arms a new timer.
TEST_F(TimeOfDayRuleTest, PausedSilencesTheTimerUntilResumedChecksAtOnce) {
  listen();
  lifecycle.setState(AppLifecycleState::paused);
  EXPECT_EQ(rt.loop().pendingTimerCount(), 0u);
  rt.elapse(9h);  // 21:00, past the change at 20:00
  EXPECT_TRUE(heard.empty());
  lifecycle.setState(AppLifecycleState::inactive);
  EXPECT_TRUE(heard.empty());
  lifecycle.setState(AppLifecycleState::resumed);
  EXPECT_EQ(heard, std::vector<CompanionRest>{CompanionRest::sleepy});
  EXPECT_EQ(rt.loop().pendingTimerCount(), 1u);
}

TEST_F(TimeOfDayRuleTest, TheRuleFollowsOnlyTheLifecycleItIsGiven) {
  listen();
  AppLifecycle another;
  another.setState(AppLifecycleState::paused);
  EXPECT_EQ(rt.loop().pendingTimerCount(), 1u) << "another application's pause";
  lifecycle.setState(AppLifecycleState::paused);
  EXPECT_EQ(rt.loop().pendingTimerCount(), 0u) << "its own application's pause";

  // A rule built from the function alone is tied to no lifecycle.
  TimeOfDayRule<CompanionRest> unfollowing(companionRestAt);
  unfollowing.addListener([] {});
  lifecycle.setState(AppLifecycleState::resumed);
  lifecycle.setState(AppLifecycleState::paused);
  EXPECT_EQ(rt.loop().pendingTimerCount(), 1u) << "a rule given no lifecycle follows none";
}

// Without a lifecycle the rule still reads the engine clock, here the fake one. Calling value()
// does not start a watch.
TEST_F(TimeOfDayRuleTest, TheCompanionRestRuleReadsTheEngineClock) {
  TimeOfDayRule<CompanionRest> companion(companionRestAt);
  rt.clock().setLocalNow(at(23));
  EXPECT_EQ(companion.value(), CompanionRest::asleep);
  rt.clock().setLocalNow(at(7));
  EXPECT_EQ(companion.value(), CompanionRest::awake);
  EXPECT_FALSE(companion.isWatching());
}

}  // namespace

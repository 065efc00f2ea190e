/*
 * Tests the helper that picks a companion's dialogue, on a fake runtime whose local clock each
 * test sets. Cases cover the opening flow, chosen by hour or by a rest callback handed in, and
 * which pool each flow's intro draws from. Others cover random picks through a scripted generator
 * that records every bound it was asked for, and pools that give no line. The rest check greeting
 * candidates that hold steady within a five-minute period but can change between periods.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/utility/random_source.h"
#include "app/tuvo_zizoz/tuvo_zizoz_dialogue_helper.h"
#include "engine/testing/fake_runtime.h"
#include "tests/app/core/test_support.h"

using namespace tuvo;
using namespace std::chrono_literals;
using engine::makeLocalDateTime;

namespace {

// Each line's text is its own index, so a pick's text names the position drawn; a pool of 5 holds
// "0" to "4".
DialoguePool numberedPool(int n) {
  DialoguePool pool;
  for (int i = 0; i < n; ++i) pool.push_back({DialogueLine{std::to_string(i)}});
  return pool;
}

std::string textOf(const std::optional<DialogueSequence>& s) {
  return s ? s->front().text : "<none>";
}

class DialogueHelperTest : public ::testing::Test {
 protected:
  // Only the time of day varies between calls; the day stays fixed, so each case depends on the
  // hour alone.
  void at(int hour, int minute, int second = 0, int micro = 0) {
    rt.clock().setLocalNow(makeLocalDateTime(2026, 6, 15, hour, minute, second, micro));
  }
  // The distinct greetings of many picks at the current time.
  std::set<std::string> greetingsNow(TuvoZizozDialogueHelper& helper, const DialoguePool& pool,
                                     int picks = 200) {
    // Two hundred picks make it all but certain that every candidate turns up at least once in the
    // set.
    std::set<std::string> seen;
    for (int i = 0; i < picks; ++i) seen.insert(textOf(helper.pickGreeting(pool)));
    return seen;
  }

  engine::test::FakeRuntime rt;
};

TEST_F(DialogueHelperTest, InitialFlowFollowsTheCompanionsRest) {
  TuvoZizozDialogueHelper helper;
  // Expected flows for a helper built without a rest callback: 3:30 and 23:30 are asleep, 20:30
  // yawns and 9:30 idles.
  const struct {
    int hour;
    TuvoFlowType expected;
  } cases[] = {{3, TuvoFlowType::asleep},
               {9, TuvoFlowType::defaultIdleZizoz},
               {20, TuvoFlowType::sleepyYawn},
               {23, TuvoFlowType::asleep}};
  for (const auto& c : cases) {
    at(c.hour, 30);
    EXPECT_EQ(helper.initialFlow(), c.expected) << c.hour;
  }
}

TEST_F(DialogueHelperTest, AHelperHandedItsOwnersRestFollowsThatRestWhateverTheHour) {
  CompanionRest rest = CompanionRest::asleep;
  // The callback captures rest by reference, so each later call to initialFlow sees the new value;
  // asleep at 9:30 shows the hour no longer counts.
  TuvoZizozDialogueHelper helper([&rest] { return rest; });
  at(9, 30);
  EXPECT_EQ(helper.initialFlow(), TuvoFlowType::asleep);
  rest = CompanionRest::sleepy;
  EXPECT_EQ(helper.initialFlow(), TuvoFlowType::sleepyYawn);
  rest = CompanionRest::awake;
  at(23, 30);
  EXPECT_EQ(helper.initialFlow(), TuvoFlowType::defaultIdleZizoz);
}

TEST_F(DialogueHelperTest, IntrosGreetWhenIdleSayATiredLineWhenYawningAndNothingOtherwise) {
  // Greetings first and the tired pool second, so the tap at the end draws its line from the tired
  // pool.
  const DialoguePools pools{numberedPool(1), {{DialogueLine{"tired"}}}};
  TuvoZizozDialogueHelper helper;
  EXPECT_EQ(textOf(helper.introSequenceForFlow(TuvoFlowType::defaultIdleZizoz, pools)), "0");
  EXPECT_EQ(textOf(helper.introSequenceForFlow(TuvoFlowType::happyIdleZizoz, pools)), "0");
  EXPECT_EQ(textOf(helper.introSequenceForFlow(TuvoFlowType::sleepyYawn, pools)), "tired");
  for (TuvoFlowType quiet : {TuvoFlowType::asleep, TuvoFlowType::wakingUp, TuvoFlowType::walking,
                             TuvoFlowType::walkingLeft, TuvoFlowType::running}) {
    EXPECT_EQ(helper.introSequenceForFlow(quiet, pools), std::nullopt) << toString(quiet);
  }
  EXPECT_EQ(textOf(helper.sequenceForTap(pools)), "tired");
}

TEST_F(DialogueHelperTest, RandomPickDrawsAPositionBelowThePoolSize) {
  // Scripted integers 4 and then 0; the recorded bounds {5, 5} show that each draw is asked for a
  // value below the pool's size.
  auto random =
      std::make_shared<test::ScriptedRandom>(std::vector<double>{}, std::vector<int>{4, 0});
  TuvoZizozDialogueHelper helper(random);
  const DialoguePools pools{{}, numberedPool(5)};
  EXPECT_EQ(textOf(helper.sequenceForTap(pools)), "4");
  EXPECT_EQ(textOf(helper.pickRandom(pools.tired)), "0");
  EXPECT_EQ(random->bounds, (std::vector<int>{5, 5}));
}

TEST_F(DialogueHelperTest, EmptyPoolsGiveNoLine) {
  TuvoZizozDialogueHelper helper;
  const DialoguePools empty;
  EXPECT_EQ(helper.pickGreeting(empty.greetings), std::nullopt);
  EXPECT_EQ(helper.pickRandom(empty.tired), std::nullopt);
  EXPECT_EQ(helper.introSequenceForFlow(TuvoFlowType::defaultIdleZizoz, empty), std::nullopt);
  EXPECT_EQ(helper.sequenceForTap(empty), std::nullopt);
}

TEST_F(DialogueHelperTest, GreetingsWithinOneFivePeriodComeFromTheSameThreeCandidates) {
  // The two generators use different seeds, yet both yield the same candidates, so the candidates
  // follow the period and not the generator.
  TuvoZizozDialogueHelper helper(std::make_shared<DefaultRandom>(7));
  const DialoguePool pool = numberedPool(14);

  at(12, 5);
  const std::set<std::string> first = greetingsNow(helper, pool);
  EXPECT_EQ(first.size(), 3u);
  // Later in the same period, and from a second helper with its own generator.
  at(12, 9, 59, 999'999);
  EXPECT_EQ(greetingsNow(helper, pool), first);
  TuvoZizozDialogueHelper other(std::make_shared<DefaultRandom>(99));
  EXPECT_EQ(greetingsNow(other, pool), first);

  // Other periods shuffle afresh: over a few of them the candidates change.
  bool changed = false;
  for (int minute : {10, 15, 20, 25}) {
    at(12, minute);
    const std::set<std::string> later = greetingsNow(helper, pool);
    EXPECT_EQ(later.size(), 3u);
    changed = changed || later != first;
  }
  EXPECT_TRUE(changed);
}

TEST_F(DialogueHelperTest, GreetingChoiceAmongTheCandidatesIsTheHelpersOwnDraw) {
  at(12, 5);
  // Draws 0, 1, 2 and 0, each below 3; the first and fourth picks match because they draw the same
  // position.
  auto random =
      std::make_shared<test::ScriptedRandom>(std::vector<double>{}, std::vector<int>{0, 1, 2, 0});
  TuvoZizozDialogueHelper helper(random);
  const DialoguePool pool = numberedPool(14);
  std::vector<std::string> picks;
  for (int i = 0; i < 4; ++i) picks.push_back(textOf(helper.pickGreeting(pool)));
  EXPECT_EQ(random->bounds, (std::vector<int>{3, 3, 3, 3}));
  EXPECT_EQ(std::set<std::string>(picks.begin(), picks.end()).size(), 3u);
  EXPECT_EQ(picks[0], picks[3]);
}

TEST_F(DialogueHelperTest, SmallPoolsPickAmongAllTheirGreetings) {
  at(12, 5);
  // Pools with fewer than three lines offer every line as a candidate.
  for (int n : {1, 2}) {
    TuvoZizozDialogueHelper helper(std::make_shared<DefaultRandom>(3));
    const DialoguePool pool = numberedPool(n);
    std::set<std::string> expected;
    for (int i = 0; i < n; ++i) expected.insert(std::to_string(i));
    EXPECT_EQ(greetingsNow(helper, pool), expected) << n;
  }
}

}  // namespace

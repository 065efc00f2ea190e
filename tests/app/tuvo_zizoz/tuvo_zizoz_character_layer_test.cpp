/*
 * Covers two parts of the companion's animation. TuvoZizozDialogueHelper names the rest states,
 * sorts flows into awake, sleepy and asleep, and picks a rest pose from the local time, the night
 * wake time and the last sleepy tap. TuvoZizozCharacterLayer holds the current flow, a revision
 * counter and the last reported state. Tests drive the layer by calling its operations, reporting
 * state names as its machine would, and pumping frames and microtasks on a runtime whose clock is
 * set by hand. onPlainPoseEnded counts natural moments: steps out of a rest state, delivered one
 * microtask later.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/tuvo_zizoz/tuvo_zizoz_character_layer.h"
#include "app/tuvo_zizoz/tuvo_zizoz_dialogue_helper.h"
#include "engine/testing/fake_runtime.h"
#include "tests/app/test_services.h"

using namespace engine;
using namespace tuvo;
using namespace std::chrono_literals;

namespace {

// Every time falls on one fixed day, so only the hour, minute and second vary.
LocalDateTime at(int hour, int minute = 0, int second = 0) {
  return makeLocalDateTime(2026, 6, 15, hour, minute, second);
}

// Names are matched exactly and case-sensitively: longer names that merely contain a rest name,
// such as "asleep_again" or "yawn_sleepy", and capitalised forms, such as "Default_1", are not
// rest states.
TEST(TuvoZizozRestPoseTest, RestStatesAreTheDefaultSleepyAndAsleepStatesCaseSensitively) {
  for (const char* name : {"default_1", "default_sleepy", "default", "sleepy_loop", "sleepy",
                           "sleepy_loop_long", "asleep"}) {
    EXPECT_TRUE(TuvoZizozDialogueHelper::isRestState(name)) << name;
  }
  for (const char* name : {"blink_1", "idle", "yawn_sleepy", "drowsing", "waking_up", "switch",
                           "asleep_again", "Default_1", "Asleep", ""}) {
    EXPECT_FALSE(TuvoZizozDialogueHelper::isRestState(name)) << name;
  }
}

// asleep maps to the asleep class and sleepyYawn to sleepy; each other listed flow, idle or
// moving, maps to awake.
TEST(TuvoZizozRestPoseTest, EveryFlowThatMovesAboutIsInTheAwakeClass) {
  EXPECT_EQ(TuvoZizozDialogueHelper::restClassOf(TuvoFlowType::asleep), CompanionRest::asleep);
  EXPECT_EQ(TuvoZizozDialogueHelper::restClassOf(TuvoFlowType::sleepyYawn), CompanionRest::sleepy);
  for (TuvoFlowType flow :
       {TuvoFlowType::defaultIdleZizoz, TuvoFlowType::happyIdleZizoz, TuvoFlowType::wakingUp,
        TuvoFlowType::walking, TuvoFlowType::walkingLeft, TuvoFlowType::running}) {
    EXPECT_EQ(TuvoZizozDialogueHelper::restClassOf(flow), CompanionRest::awake) << toString(flow);
  }
}

// In the awake and sleepy classes the wake and tap times are passed but do not change the pose.
// Asleep with no wake time stays asleep.
TEST(TuvoZizozRestPoseTest, DayAndEveningPosesIgnoreTheNightWakeTimes) {
  EXPECT_EQ(TuvoZizozDialogueHelper().restPose(CompanionRest::awake, at(10), at(9, 58), at(9, 59)),
            TuvoFlowType::defaultIdleZizoz);
  EXPECT_EQ(
      TuvoZizozDialogueHelper().restPose(CompanionRest::sleepy, at(21), at(20, 58), std::nullopt),
      TuvoFlowType::sleepyYawn);
  EXPECT_EQ(
      TuvoZizozDialogueHelper().restPose(CompanionRest::asleep, at(23), std::nullopt, std::nullopt),
      TuvoFlowType::asleep);
}

TEST(TuvoZizozRestPoseTest, ANightWakeStaysAwakeFiveMinutesThenYawnsFiveMinutesFromTheLastTap) {
  // Fixes the night wake at 2:00, leaving the current time and the tap time to vary.
  const auto pose = [](LocalDateTime now, std::optional<LocalDateTime> sleepyClickAt) {
    return TuvoZizozDialogueHelper().restPose(CompanionRest::asleep, now, at(2, 0), sleepyClickAt);
  };
  // Woken at 2:00: awake until 2:05 (exclusive), sleepy until 2:10, then asleep.
  EXPECT_EQ(pose(at(2, 4, 59), std::nullopt), TuvoFlowType::defaultIdleZizoz);
  EXPECT_EQ(pose(at(2, 5), std::nullopt), TuvoFlowType::sleepyYawn);
  EXPECT_EQ(pose(at(2, 9, 59), std::nullopt), TuvoFlowType::sleepyYawn);
  EXPECT_EQ(pose(at(2, 10), std::nullopt), TuvoFlowType::asleep);
  // The yawn tapped at 2:08 keeps it sleepy until 2:13.
  EXPECT_EQ(pose(at(2, 12, 59), at(2, 8)), TuvoFlowType::sleepyYawn);
  EXPECT_EQ(pose(at(2, 13), at(2, 8)), TuvoFlowType::asleep);
  // A tap before the sleepy stretch began does not move it.
  EXPECT_EQ(pose(at(2, 10), at(2, 4)), TuvoFlowType::asleep);
  // Tapped awake again at 2:03: awake until 2:08.
  EXPECT_EQ(TuvoZizozDialogueHelper().restPose(CompanionRest::asleep, at(2, 7, 59), at(2, 3),
                                               std::nullopt),
            TuvoFlowType::defaultIdleZizoz);
  EXPECT_EQ(
      TuvoZizozDialogueHelper().restPose(CompanionRest::asleep, at(2, 8), at(2, 3), std::nullopt),
      TuvoFlowType::sleepyYawn);
}

class TuvoZizozCharacterLayerTest : public ::testing::Test {
 protected:
  // Each test starts at noon with a mirul layer in the default costume. It is pumped once so that
  // its first build is done before any test counts builds.
  TuvoZizozCharacterLayerTest() {
    rt.clock().setLocalNow(at(12));
    layer = std::make_unique<TuvoZizozCharacterLayer>(props(), &home);
    rt.pumpFrame();
  }

  TuvoZizozCharacterLayer::Props props(TuvoCharacterType type = TuvoCharacterType::mirul,
                                       CharacterVariant variant = CharacterVariant::defaultt) {
    TuvoZizozCharacterLayer::Props p;
    p.characterType = type;
    p.variant = variant;
    // Each natural moment the layer reports adds one here.
    p.onPlainPoseEnded = [this] { ++plainPoseEnds; };
    return p;
  }

  // Reports states as the character's machine would.
  void report(std::initializer_list<const char*> names) {
    for (const char* name : names) layer->onFlowState(name);
  }

  engine::test::FakeRuntime rt;
  tuvo::test::TestServices own{rt.messenger()};
  // Where the layers are put: it hands them the services.
  AppServicesScope home{own.services()};
  std::unique_ptr<TuvoZizozCharacterLayer> layer;
  int plainPoseEnds = 0;
};

TEST_F(TuvoZizozCharacterLayerTest, StartsWithTheFlowForTheTimeOfDay) {
  const struct {
    int hour;
    TuvoFlowType expected;
  } cases[] = {{12, TuvoFlowType::defaultIdleZizoz},
               {21, TuvoFlowType::sleepyYawn},
               {23, TuvoFlowType::asleep}};
  for (const auto& c : cases) {
    rt.clock().setLocalNow(at(c.hour));
    TuvoZizozCharacterLayer fresh(props(), &home);
    EXPECT_EQ(fresh.flowType(), c.expected) << c.hour;
    EXPECT_EQ(fresh.flowRevision(), 0);
  }
}

// From a flow at revision 5, with default_1 reported, each operation sets the flow, the revision
// and whether the last state is kept, as tabled. Each leads to exactly one rebuild on the next
// frame. Resting out of asleep into awake or sleepy goes through wakingUp; resetFlow puts the
// revision back to 0; wakeFromSleep leaves it at 5.
TEST_F(TuvoZizozCharacterLayerTest, OperationsSetFlowRevisionAndLastStateAsTabled) {
  using Op = std::function<void(TuvoZizozCharacterLayer&)>;
  const struct {
    const char* name;
    TuvoFlowType from;
    Op op;
    TuvoFlowType flow;
    int revision;  // from 5
    bool keepsLastState;
  } cases[] = {
      {"restInto sleepy while awake", TuvoFlowType::defaultIdleZizoz,
       [](auto& l) { l.restInto(TuvoFlowType::sleepyYawn); }, TuvoFlowType::sleepyYawn, 6, false},
      {"restInto awake while asleep", TuvoFlowType::asleep,
       [](auto& l) { l.restInto(TuvoFlowType::defaultIdleZizoz); }, TuvoFlowType::wakingUp, 6,
       false},
      {"restInto sleepy while asleep", TuvoFlowType::asleep,
       [](auto& l) { l.restInto(TuvoFlowType::sleepyYawn); }, TuvoFlowType::wakingUp, 6, false},
      {"restInto asleep while asleep", TuvoFlowType::asleep,
       [](auto& l) { l.restInto(TuvoFlowType::asleep); }, TuvoFlowType::asleep, 6, false},
      {"returnTo", TuvoFlowType::walking, [](auto& l) { l.returnTo(); },
       TuvoFlowType::defaultIdleZizoz, 6, false},
      {"startWalking right", TuvoFlowType::defaultIdleZizoz,
       [](auto& l) { l.startWalking(false, false); }, TuvoFlowType::walking, 6, true},
      {"startWalking left", TuvoFlowType::defaultIdleZizoz,
       [](auto& l) { l.startWalking(true, false); }, TuvoFlowType::walkingLeft, 6, true},
      {"startWalking running", TuvoFlowType::defaultIdleZizoz,
       [](auto& l) { l.startWalking(false, true); }, TuvoFlowType::running, 6, true},
      {"playHappyReaction", TuvoFlowType::defaultIdleZizoz, [](auto& l) { l.playHappyReaction(); },
       TuvoFlowType::happyIdleZizoz, 6, true},
      {"resetFlow", TuvoFlowType::walking, [](auto& l) { l.resetFlow(TuvoFlowType::asleep); },
       TuvoFlowType::asleep, 0, false},
      {"wakeFromSleep while asleep", TuvoFlowType::asleep, [](auto& l) { l.wakeFromSleep(); },
       TuvoFlowType::wakingUp, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // `from` at revision 5.
    layer->resetFlow(c.from);
    // resetFlow sets revision 0 and each restInto the same flow adds one, so five calls reach 5,
    // even asleep into asleep.
    for (int i = 0; i < 5; ++i) layer->restInto(c.from);
    ASSERT_EQ(layer->flowType(), c.from);
    ASSERT_EQ(layer->flowRevision(), 5);
    // Reporting a state first gives the operation a last state to keep or drop.
    report({"default_1"});
    rt.pumpFrame();
    const int builds = layer->buildCount();
    c.op(*layer);
    EXPECT_EQ(layer->flowType(), c.flow);
    EXPECT_EQ(layer->flowRevision(), c.revision);
    EXPECT_EQ(layer->lastStateName().has_value(), c.keepsLastState);
    rt.pumpFrame();
    EXPECT_EQ(layer->buildCount(), builds + 1) << "one rebuild per operation";
  }
}

// wakeFromSleep on a walking character leaves the flow and revision alone and asks for no build.
TEST_F(TuvoZizozCharacterLayerTest, WakeFromSleepOnACharacterThatIsNotAsleepDoesNothing) {
  layer->startWalking(false, false);
  rt.pumpFrame();
  const int builds = layer->buildCount();
  layer->wakeFromSleep();
  EXPECT_EQ(layer->flowType(), TuvoFlowType::walking);
  EXPECT_EQ(layer->flowRevision(), 1);
  EXPECT_FALSE(layer->needsBuild());
  rt.pumpFrame();
  EXPECT_EQ(layer->buildCount(), builds);
}

// A costume change alone keeps the flow and revision. A character change restarts at revision 0
// with the flow for the clock, where 21:00 gives sleepyYawn.
TEST_F(TuvoZizozCharacterLayerTest, AnotherCharacterStartsOverWithTheFlowForTheTimeOfDay) {
  layer->startWalking(false, true);
  rt.clock().setLocalNow(at(21));
  layer->setProps(props(TuvoCharacterType::mirul, CharacterVariant::dravitRovan));
  EXPECT_EQ(layer->flowType(), TuvoFlowType::running) << "a costume alone changes nothing";
  EXPECT_EQ(layer->flowRevision(), 1);
  layer->setProps(props(TuvoCharacterType::fennu));
  EXPECT_EQ(layer->flowType(), TuvoFlowType::sleepyYawn);
  EXPECT_EQ(layer->flowRevision(), 0);
}

TEST_F(TuvoZizozCharacterLayerTest, AStepOutOfARestStateIsANaturalMomentOneMicrotaskLater) {
  report({"default_1", "blink_1"});
  EXPECT_EQ(plainPoseEnds, 0) << "not from inside the machine's state entry";
  rt.loop().flushMicrotasks();
  EXPECT_EQ(plainPoseEnds, 1);

  // Into a rest state is no moment; out of one is.
  report({"default_2"});
  rt.loop().flushMicrotasks();
  EXPECT_EQ(plainPoseEnds, 1);
  // idle is not a rest state, so the moment comes from default_2 stepping to idle; the move back
  // into default_1 adds nothing.
  report({"idle", "default_1"});
  rt.loop().flushMicrotasks();
  EXPECT_EQ(plainPoseEnds, 2);

  // A hand-over reports the new machine's "default_1" and then "switch".
  layer->playHappyReaction();
  layer->resetFlow(TuvoFlowType::happyIdleZizoz);
  // resetFlow drops the last state, so "happy" is a fresh first state and makes no moment. The
  // step from default_1 to "switch" makes the third.
  report({"happy", "default_1", "switch"});
  rt.loop().flushMicrotasks();
  EXPECT_EQ(plainPoseEnds, 3);
  // Each rest state followed by yawn_sleepy is one step out, giving three more moments.
  for (const char* rest : {"sleepy_loop", "default_sleepy", "asleep"}) {
    report({rest, "yawn_sleepy"});
  }
  rt.loop().flushMicrotasks();
  EXPECT_EQ(plainPoseEnds, 6);
}

// returnTo, restInto and resetFlow forget the last state, so a restarted flow's first state makes
// no moment even after a rest state. The step on to blink_1 does make one.
TEST_F(TuvoZizozCharacterLayerTest, TheFirstStateOfAFlowStartedAfreshMakesNoNaturalMoment) {
  for (const auto& restart : std::vector<std::function<void()>>{
           [&] { layer->returnTo(); }, [&] { layer->restInto(TuvoFlowType::sleepyYawn); },
           [&] { layer->resetFlow(TuvoFlowType::defaultIdleZizoz); }}) {
    report({"default_3"});
    restart();
    report({"default_1"});
    rt.loop().flushMicrotasks();
    EXPECT_EQ(plainPoseEnds, 0);
    report({"blink_1"});
    rt.loop().flushMicrotasks();
    EXPECT_EQ(plainPoseEnds, 1);
    plainPoseEnds = 0;
  }
  // A walk, a happy reaction and a wake-up keep the last state: their first state counts.
  for (const auto& start : std::vector<std::function<void()>>{
           [&] { layer->startWalking(true, false); }, [&] { layer->playHappyReaction(); }}) {
    report({"default_4"});
    start();
    // walk_left follows default_4, which the start kept, so it counts as a step out of rest.
    report({"walk_left"});
    rt.loop().flushMicrotasks();
    EXPECT_EQ(plainPoseEnds, 1);
    plainPoseEnds = 0;
  }
  layer->resetFlow(TuvoFlowType::asleep);
  report({"asleep"});
  // wakeFromSleep keeps "asleep" as the last state, so waking_up counts.
  layer->wakeFromSleep();
  report({"waking_up"});
  rt.loop().flushMicrotasks();
  EXPECT_EQ(plainPoseEnds, 1);
}

// Destroying the layer before the microtasks flush drops its queued moment, and the callback never
// runs.
TEST_F(TuvoZizozCharacterLayerTest, ANaturalMomentQueuedBeforeTheLayerWentIsDropped) {
  report({"default_1", "blink_1"});
  layer.reset();
  rt.loop().flushMicrotasks();
  EXPECT_EQ(plainPoseEnds, 0);
}

}  // namespace

#include "app/core/animations/sprite_animator.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/core/animations/beat.h"
#include "engine/core/frame_scheduler.h"
#include "engine/testing/fake_runtime.h"
#include "tests/app/core/test_support.h"

namespace tuvo {
namespace {

using engine::Duration;
using namespace std::chrono_literals;
using test::clipTable;
using test::span;

// Records how a future settled, in settling order.
void watch(engine::Future<void> future, std::vector<std::string>& log, const std::string& name) {
  future.then([&log, name] { log.push_back(name + " ok"); },
              [&log, name](std::exception_ptr e) {
                try {
                  std::rethrow_exception(e);
                } catch (const engine::StateError& error) {
                  log.push_back(name + " " + error.what());
                } catch (...) {
                  log.push_back(name + " other error");
                }
              });
}

struct Change {
  std::int64_t stamp;
  int frame;
  int sequenceIndex;
};

const ClipTableRef kClips = clipTable({
    {"idle", SpriteClip{std::nullopt, span({1, 2}, {2, 3}), std::nullopt}},
    {"wave", SpriteClip{span({10, 11, 12}, {1, 1, 1}), span({20, 21, 22, 23, 24}, {1, 1, 1, 1, 1}),
                        span({30, 31}, {1, 1})}},
    {"plain", SpriteClip{std::nullopt, span({40, 41}, {1, 4}), std::nullopt}},
    {"odd", SpriteClip{std::nullopt, span({1, 2, 3, 4}, {0, -3, 1, 0}), std::nullopt}},
    {"slow", SpriteClip{std::nullopt, span({1, 2}, {9, 9}), std::nullopt}},
    {"long", SpriteClip{std::nullopt, span({1, 2}, {24, 24}), std::nullopt}},
    {"paced", SpriteClip{std::nullopt, span({1, 2}, {2, 9}), std::nullopt}},
    {"still", SpriteClip{std::nullopt, span({5}, {6}), std::nullopt}},
});

class SpriteAnimatorTest : public ::testing::Test {
 protected:
  ~SpriteAnimatorTest() override {
    animator.dispose();
    rt.loop().flushMicrotasks();  // settle what refers to this fixture while it exists
  }

  std::int64_t stamp() { return rt.scheduler().frameTimeStamp().count(); }
  // Frame changes per frame time stamp.
  std::map<std::int64_t, int> changesPerStamp() const {
    std::map<std::int64_t, int> counts;
    for (const auto& c : changes) ++counts[c.stamp];
    return counts;
  }
  std::vector<int> sequenceIndices() const {
    std::vector<int> out;
    for (const auto& c : changes) out.push_back(c.sequenceIndex);
    return out;
  }
  // Pumps until `pred` holds, at most `limit`.
  template <typename Pred>
  void pumpUntil(Pred pred, Duration limit = 5s) {
    for (Duration spent{0}; !pred() && spent < limit; spent += 1ms) rt.pump(1ms);
    ASSERT_TRUE(pred());
  }

  engine::test::FakeRuntime rt;
  engine::TickerMode mode;
  engine::SimpleTickerProvider vsync{&mode};
  std::vector<Change> changes;
  std::vector<std::string> log;
  SpriteAnimator animator{
      kClips,
      [this] {
        changes.push_back({stamp(), animator.currentFrame(), animator.currentSequenceIndex()});
      },
      vsync};
};

// The nap example on a fine frame grid: a clip started at 1.004 s in a frame held for 9 steps
// plans at once (without a tick of its own) a nap to 1.375 s (grid step 33) with a 365 ms timer;
// whether the next tick comes on the wake, 5 ms before the target or 0.5 ms after it, it takes the
// 9 steps and shows the next frame, and the following nap ends at step 42 (1.75 s).
TEST(SpriteAnimatorNapTest, ANapEndsAtTheGridInstantWhereTheShownFramesHoldEnds) {
  for (const std::int64_t tickAt : {1'369'000, 1'370'000, 1'375'500}) {
    SCOPED_TRACE(tickAt);
    test::FineRuntime rt;
    engine::SimpleTickerProvider vsync;
    std::vector<std::pair<std::int64_t, int>> shown;
    std::unique_ptr<SpriteAnimator> animator;
    animator = std::make_unique<SpriteAnimator>(
        kClips,
        [&] {
          shown.push_back({rt.now(), animator->currentFrame()});
        },
        vsync);
    const auto wakeDueTimes = [&] {
      std::vector<std::int64_t> due;
      for (auto t : rt.loop.pendingTimerDueTimes()) due.push_back(t - rt.origin);
      return due;
    };

    rt.runUntil(1'004'000);
    animator->play("slow");  // at 1.004 s: aligns to the grid
    EXPECT_EQ(wakeDueTimes(), (std::vector<std::int64_t>{1'369'000}));
    rt.loop.elapse(Duration(0));
    EXPECT_EQ(rt.scheduler->frameCount(), 0u);
    EXPECT_EQ(PacedTicker::pendingWakeCount(), 1u);

    rt.runUntil(1'368'999);
    rt.stallUntil(tickAt);
    EXPECT_EQ(rt.scheduler->frameTimeStamp().count(), tickAt);
    EXPECT_EQ(shown, (std::vector<std::pair<std::int64_t, int>>{{1'004'000, 1}, {tickAt, 2}}));
    EXPECT_EQ(wakeDueTimes(), (std::vector<std::int64_t>{1'744'000}));
    animator->dispose();
  }
}

TEST_F(SpriteAnimatorTest, AHoldOfZeroOrLessShowsTheFrameForExactlyOneStep) {
  animator.play("odd");
  rt.pump(1s);
  ASSERT_GE(changes.size(), 8u);
  for (std::size_t i = 1; i < changes.size(); ++i) {
    EXPECT_EQ(Beat::stepAt(Duration(changes[i].stamp), Beat::kStepsPerSecond),
              Beat::stepAt(Duration(changes[i - 1].stamp), Beat::kStepsPerSecond) + 1)
        << "change " << i;
  }
  EXPECT_EQ(changes[1].frame, 2);
}

TEST_F(SpriteAnimatorTest, ALoopOnlyClipCompletesNextLoopAtEachWrapWithTheFirstFrameShown) {
  animator.play("idle");
  EXPECT_EQ(animator.segment(), Segment::loop);
  struct Wrap {
    std::int64_t stamp;
    int frame;
    engine::SchedulerPhase phase;
  };
  std::vector<Wrap> wraps;
  std::function<void()> awaitWrap = [&] {
    animator.nextLoop().then(
        [&] {
          wraps.push_back({stamp(), animator.currentFrame(), rt.scheduler().phase()});
          awaitWrap();
        },
        [](std::exception_ptr) {});
  };
  awaitWrap();
  rt.pump(1s);
  ASSERT_EQ(wraps.size(), 4u);  // one wrap per 5 steps
  for (const auto& w : wraps) {
    EXPECT_EQ(w.frame, 1);
    EXPECT_EQ(w.phase, engine::SchedulerPhase::midFrameMicrotasks);  // before the frame is drawn
    bool shownThen = false;
    for (const auto& c : changes) shownThen |= (c.stamp == w.stamp && c.frame == 1);
    EXPECT_TRUE(shownThen);
  }
  EXPECT_EQ(Beat::stepAt(Duration(wraps[1].stamp), Beat::kStepsPerSecond) -
                Beat::stepAt(Duration(wraps[0].stamp), Beat::kStepsPerSecond),
            5);
}

TEST_F(SpriteAnimatorTest, SequenceIndexRunsThroughIntroLoopAndOutro) {
  animator.play("wave");
  pumpUntil([&] { return changes.size() >= 9; });
  EXPECT_EQ(sequenceIndices(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 3}));
  animator.requestExit();
  EXPECT_EQ(animator.segment(), Segment::outro);
  EXPECT_EQ(animator.currentSequenceIndex(), 8);
  rt.pump(1s);
  const auto indices = sequenceIndices();
  EXPECT_EQ(std::vector<int>(indices.end() - 2, indices.end()), (std::vector<int>{8, 9}));
  EXPECT_EQ(animator.currentSequenceIndex(), -1);
  EXPECT_EQ(animator.segment(), Segment::none);
  EXPECT_EQ(animator.currentFrame(), 31);
}

TEST_F(SpriteAnimatorTest, ExitWithOutroDuringTheIntroStartsTheOutroAtOnce) {
  animator.play("wave");
  rt.pump(20ms);
  EXPECT_EQ(animator.segment(), Segment::intro);
  animator.requestExit();
  EXPECT_EQ(animator.segment(), Segment::outro);
  EXPECT_EQ(animator.currentFrame(), 30);
  EXPECT_EQ(changes.back().sequenceIndex, 8);
}

TEST_F(SpriteAnimatorTest, ExitWithoutAnOutroStopsAtOnceFailingNextLoopBeforeStopCompletes) {
  animator.play("idle");
  rt.pump(20ms);
  watch(animator.onStopped(), log, "stopped");
  watch(animator.nextLoop(), log, "loop");
  const auto shownBefore = changes.size();
  animator.requestExit();
  EXPECT_FALSE(animator.currentClip());
  EXPECT_TRUE(log.empty());  // settled asynchronously
  rt.loop().flushMicrotasks();
  EXPECT_EQ(log, (std::vector<std::string>{"loop Animator cancelled", "stopped ok"}));
  EXPECT_EQ(changes.size(), shownBefore);
}

TEST_F(SpriteAnimatorTest, FinishFrameOnTheLastLoopFrameStopsWhenItsHoldEndsWithoutAWrap) {
  animator.play("plain", PlayOptions{1.0, ExitPolicy::finishFrame});
  pumpUntil([&] { return animator.currentFrame() == 41; });
  const std::int64_t shownAt = changes.back().stamp;
  watch(animator.nextLoop(), log, "loop");
  watch(animator.onStopped(), log, "stopped");
  animator.requestExit();
  animator.requestExit();  // repeated: changes nothing
  pumpUntil([&] { return !animator.currentClip().has_value(); });
  EXPECT_EQ(Beat::stepAt(Duration(stamp()), Beat::kStepsPerSecond),
            Beat::stepAt(Duration(shownAt), Beat::kStepsPerSecond) + 4);
  EXPECT_EQ(animator.currentFrame(), 41);
  EXPECT_EQ(changes.back().frame, 41);
  EXPECT_EQ(log, (std::vector<std::string>{"loop Animator cancelled", "stopped ok"}));
}

TEST_F(SpriteAnimatorTest, PlayingAnUnknownNameChangesNothing) {
  animator.play("idle");
  rt.pump(20ms);
  watch(animator.nextLoop(), log, "loop");
  watch(animator.onStopped(), log, "stopped");
  const auto shownBefore = changes.size();
  animator.play("nope");
  rt.loop().flushMicrotasks();
  EXPECT_EQ(animator.currentClip(), "idle");
  EXPECT_EQ(changes.size(), shownBefore);
  EXPECT_TRUE(log.empty());
  rt.pump(1s);
  EXPECT_GT(changes.size(), shownBefore);
}

TEST_F(SpriteAnimatorTest, PlayFailsAPendingLoopWithClipChangedAndCompletesTheStopFuture) {
  animator.play("idle");
  rt.pump(20ms);
  watch(animator.onStopped(), log, "stopped");
  watch(animator.nextLoop(), log, "loop");
  EXPECT_EQ(animator.nextLoop().state(), animator.nextLoop().state());  // one pending future
  animator.play("idle");                                                // the same clip restarts
  EXPECT_EQ(changes.back().frame, 1);
  rt.loop().flushMicrotasks();
  EXPECT_EQ(log, (std::vector<std::string>{"loop Clip changed", "stopped ok"}));
}

TEST_F(SpriteAnimatorTest, AStopFutureAskedForWhileIdleCompletesAtTheNextPlayStopOrDispose) {
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    log.clear();
    SpriteAnimator idle(kClips, nullptr, vsync);
    watch(idle.onStopped(), log, "stopped");
    rt.loop().flushMicrotasks();
    EXPECT_TRUE(log.empty());
    if (how == 0) idle.play("idle");
    if (how == 1) idle.stop();
    if (how == 2) idle.dispose();
    rt.loop().flushMicrotasks();
    EXPECT_EQ(log, (std::vector<std::string>{"stopped ok"}));
    idle.dispose();
  }
}

TEST_F(SpriteAnimatorTest, DisposeFailsTheLoopFutureAndLeavesTheSharedWake) {
  animator.play("slow");
  rt.pump(20ms);
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 1u);
  watch(animator.nextLoop(), log, "loop");
  watch(animator.onStopped(), log, "stopped");
  animator.dispose();
  rt.loop().flushMicrotasks();
  EXPECT_EQ(log, (std::vector<std::string>{"loop Animator disposed", "stopped ok"}));
  // Asked for after the dispose, the stop future still never fails.
  log.clear();
  watch(animator.onStopped(), log, "late stop");
  rt.loop().flushMicrotasks();
  EXPECT_EQ(log, (std::vector<std::string>{"late stop ok"}));
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 0u);
  EXPECT_EQ(rt.pump(1s), 0u);
}

// A flow's timer or wait may still reach a disposed animator: nothing may play, notify or
// wait for ever.
TEST_F(SpriteAnimatorTest, AfterDisposeEveryOperationIsIgnoredAndLaterLoopFuturesFailAtOnce) {
  animator.play("wave");
  rt.pump(20ms);
  animator.dispose();
  const auto shownBefore = changes.size();
  animator.requestExit();
  animator.play("idle");
  animator.setSpeed(2);
  animator.pause();
  animator.resume();
  animator.stop();
  EXPECT_EQ(changes.size(), shownBefore);
  EXPECT_FALSE(animator.currentClip().has_value());
  EXPECT_EQ(animator.currentSequenceIndex(), -1);
  watch(animator.nextLoop(), log, "loop");
  watch(animator.onStopped(), log, "stopped");
  rt.loop().flushMicrotasks();
  EXPECT_EQ(log, (std::vector<std::string>{"loop Animator disposed", "stopped ok"}));
  EXPECT_EQ(rt.pump(1s), 0u);
  EXPECT_EQ(changes.size(), shownBefore);
}

TEST_F(SpriteAnimatorTest, StopKeepsTheShownFrameAndCallsNoFrameCallback) {
  animator.play("plain");
  pumpUntil([&] { return animator.currentFrame() == 41; });
  const auto shownBefore = changes.size();
  animator.stop();
  EXPECT_EQ(animator.currentFrame(), 41);
  EXPECT_EQ(changes.size(), shownBefore);
  EXPECT_EQ(rt.pump(1s), 0u);
}

TEST_F(SpriteAnimatorTest, AfterAStallOfOneStepNapAtMostSevenStepsAreMadeUpThenTheGridHolds) {
  animator.play("odd");  // every frame holds one step
  rt.pump(100ms);
  mode.setEnabled(false);  // hidden: the ticker is muted mid-nap
  rt.pump(2s);
  changes.clear();
  mode.setEnabled(true);
  rt.pump(17ms);
  ASSERT_EQ(changesPerStamp().size(), 1u);
  EXPECT_EQ(changesPerStamp().begin()->second, 7);  // the planned step plus 6
  const std::int64_t lateTick = changes.back().stamp;
  changes.clear();
  pumpUntil([&] { return !changes.empty(); });
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(Beat::stepAt(Duration(changes[0].stamp), Beat::kStepsPerSecond),
            Beat::stepAt(Duration(lateTick), Beat::kStepsPerSecond) + 1);
}

TEST_F(SpriteAnimatorTest, AWakeTwoSecondsLateMakesUpAtMostThePlannedStepsPlusSix) {
  static const ClipTableRef clips = clipTable(
      {{"stall", SpriteClip{std::nullopt,
                            span({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
                                 {10, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
                            std::nullopt}}});
  SpriteAnimator stalled(
      clips,
      [&] {
        changes.push_back({stamp(), 0, 0});
      },
      vsync);
  stalled.play("stall");
  rt.pump(1ms);  // aligned; napping for the 10 steps of frame 0
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 1u);
  mode.setEnabled(false);  // the wake fires while muted
  rt.pump(2400ms);
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 0u);
  changes.clear();
  mode.setEnabled(true);
  rt.pump(17ms);
  ASSERT_EQ(changes.size(), 7u);  // 10 steps end frame 0, 6 more end frames 1 to 6
  EXPECT_EQ(stalled.currentFrame(), 7);
  stalled.dispose();
}

TEST_F(SpriteAnimatorTest, PauseLeavesTheWakeAndResumeKeepsTheRemainingHoldWithoutCatchingUp) {
  animator.play("paced");
  pumpUntil([&] { return animator.currentFrame() == 2; });
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 1u);
  animator.pause();
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 0u);
  EXPECT_EQ(rt.pump(5s), 0u);
  changes.clear();
  animator.resume();
  rt.pump(17ms);
  const std::int64_t resumedAt = stamp();
  EXPECT_TRUE(changes.empty());  // the first tick only re-aligns
  pumpUntil([&] { return !changes.empty(); });
  EXPECT_EQ(changes.front().frame, 1);
  EXPECT_EQ(Beat::stepAt(Duration(changes.front().stamp), Beat::kStepsPerSecond),
            Beat::stepAt(Duration(resumedAt), Beat::kStepsPerSecond) + 9);
}

TEST_F(SpriteAnimatorTest, ASpeedOfZeroOrLessMeansOne) {
  animator.play("idle", PlayOptions{3.0, ExitPolicy::finishFrame});
  animator.setSpeed(0);
  EXPECT_EQ(animator.options().speed, 1.0);
  animator.setSpeed(-2);
  EXPECT_EQ(animator.options().speed, 1.0);
  EXPECT_EQ(animator.options().exitPolicy, ExitPolicy::finishFrame);
}

TEST_F(SpriteAnimatorTest, SetSpeedInAFrameThatAlreadyTickedReplansTheNapAtOnce) {
  const auto dueTimes = [&] {
    std::vector<std::int64_t> due;
    for (auto t : rt.loop().pendingTimerDueTimes()) due.push_back(t - 1'000'000);
    return due;
  };
  std::vector<std::int64_t> before, after;
  std::int64_t changedAt = -1;
  std::unique_ptr<SpriteAnimator> a;
  a = std::make_unique<SpriteAnimator>(
      kClips,
      [&] {
        if (a->currentFrame() != 2 || changedAt >= 0) return;
        changedAt = stamp();
        // Later in the same frame, as a view rebuild would.
        rt.scheduler().addPostFrameCallback([&](Duration) {
          before = dueTimes();
          a->setSpeed(2);
          after = dueTimes();
        });
      },
      vsync);
  a->play("long");
  pumpUntil([&] { return !after.empty(); });
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(after.size(), 1u);
  // 24 steps: one second at speed 1, half a second at speed 2; the wake is 6 ms ahead.
  EXPECT_NEAR(static_cast<double>(before[0] - changedAt), 994'000, 20'000);
  EXPECT_NEAR(static_cast<double>(after[0] - changedAt), 494'000, 25'000);
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 1u);
  EXPECT_FALSE(rt.scheduler().hasScheduledFrame());
  a->dispose();
}

TEST_F(SpriteAnimatorTest, SetSpeedBetweenFramesWakesTheAnimatorToRealignOnTheNextFrame) {
  animator.play("long");
  rt.pump(20ms);
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 1u);
  changes.clear();
  animator.setSpeed(2);
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 0u);
  EXPECT_TRUE(rt.scheduler().hasScheduledFrame());
  rt.pump(17ms);
  EXPECT_TRUE(changes.empty());  // realigned, no step
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 1u);
  pumpUntil([&] { return !changes.empty(); }, 2s);
  // 24 steps of 1/48 s after the realigned grid step.
  EXPECT_NEAR(static_cast<double>(changes[0].stamp), 500'000, 30'000);
}

TEST_F(SpriteAnimatorTest, AnimatorsStartedInTheSameGridStepShareOneWakeTimer) {
  SpriteAnimator other(kClips, nullptr, vsync);
  animator.play("slow");
  rt.pumpFrame();
  rt.pump(17ms);  // one frame later, still inside grid step 0
  other.play("slow");
  rt.pump(17ms);
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 1u);
  EXPECT_EQ(rt.loop().pendingTimerCount(), 1u);
  other.dispose();
}

// Every shown-frame change costs the loop one wake-up and one frame: the nap's wake produces
// the frame it is aimed at itself (no frame timer after it), and a clip started after another
// one ended plans its first nap at once (no tick one frame later). A clip that just loops, and
// clips that each end on their last frame and start the next, both hold to that.
TEST(SpriteAnimatorWakeTest, EveryFrameChangeCostsOneWakeUpAndOneFrame) {
  for (const bool chained : {false, true}) {
    SCOPED_TRACE(chained ? "clips one after another" : "a looping clip");
    engine::test::FakeRuntime rt;
    engine::SimpleTickerProvider vsync;
    int changes = 0;
    bool running = true;
    std::unique_ptr<SpriteAnimator> animator;
    animator = std::make_unique<SpriteAnimator>(
        kClips,
        [&] {
          ++changes;
          // The last frame of "slow" or "plain" ends its clip when its hold ends.
          const int frame = animator->currentFrame();
          if (chained && (frame == 2 || frame == 41)) animator->requestExit();
        },
        vsync);
    std::function<void(std::string)> start = [&](const std::string& clip) {
      animator->play(clip, PlayOptions{1.0, ExitPolicy::finishFrame});
      animator->onStopped().then([&, clip] {
        if (running) start(clip == "slow" ? "plain" : "slow");
      });
    };
    if (chained) {
      start("slow");
    } else {
      animator->play("paced");
    }
    rt.pump(1s);  // settled
    const int changesBefore = changes;
    const std::uint64_t timersBefore = rt.loop().timersRun();
    const std::uint64_t framesBefore = rt.scheduler().frameCount();
    rt.elapse(20s);
    const int made = changes - changesBefore;
    ASSERT_GT(made, 40);
    EXPECT_EQ(rt.loop().timersRun() - timersBefore, static_cast<std::uint64_t>(made));
    EXPECT_EQ(rt.scheduler().frameCount() - framesBefore, static_cast<std::uint64_t>(made));
    running = false;
    animator->dispose();
    rt.loop().flushMicrotasks();
  }
}

// A one-frame loop of 6 steps started at 1 s shows the same frame at every wrap (1.25 s, 1.5 s,
// ...): the animator naps past the wraps nobody waits for, yet what is asked of it settles at the
// hold's end it always did, its wake 6 ms ahead: a wait for the third wrap at 1.75 s with one
// wake-up; a wait or an exit asked for at 1.3 s at the end of the hold showing then (1.5 s), not
// at the end of the hold the nap began in; an exit for the instant 1.3 s the same, waking at the
// holds' ends on the way.
TEST(SpriteAnimatorNapTest, HoldsThatShowTheSameFramePassWithoutAWakeYetRequestsEndWhereTheyDid) {
  struct Case {
    std::string name;
    std::int64_t askAt;
    std::function<engine::Future<void>(SpriteAnimator&)> ask;
    std::int64_t settlesAt;
    std::uint64_t wakes;  // timers run until it settled
  };
  const Case cases[] = {
      {"three wraps awaited at once", 1'000'000, [](SpriteAnimator& a) { return a.nextLoop(3); },
       1'744'000, 1},
      {"a wait asked for mid-nap", 1'300'000, [](SpriteAnimator& a) { return a.nextLoop(); },
       1'494'000, 1},
      {"an exit asked for mid-nap", 1'300'000,
       [](SpriteAnimator& a) {
         a.requestExit();
         return a.onStopped();
       },
       1'494'000, 1},
      {"an exit for an instant mid-hold", 1'000'000,
       [](SpriteAnimator& a) {
         a.finishFrameAt(Duration(1'300'000));
         return a.onStopped();
       },
       1'494'000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::FineRuntime rt;
    engine::SimpleTickerProvider vsync;
    SpriteAnimator animator(kClips, nullptr, vsync);
    rt.runUntil(1'000'000);
    animator.play("still", PlayOptions{1.0, ExitPolicy::finishFrame});
    rt.runUntil(c.askAt);
    const std::uint64_t timersBefore = rt.loop.timersRun();
    std::int64_t settledAt = -1;
    std::uint64_t wakes = 0;
    c.ask(animator).then([&] {
      settledAt = rt.now();
      wakes = rt.loop.timersRun() - timersBefore;
    });
    rt.runUntil(3'000'000);
    EXPECT_EQ(settledAt, c.settlesAt);
    EXPECT_EQ(wakes, c.wakes);
    animator.dispose();
  }
}

}  // namespace
}  // namespace tuvo

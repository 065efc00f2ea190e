/*
 * Checks PacedTicker on a fake runtime with vsync frames every 16 666.67 µs: once started it ticks
 * every frame, and napUntil skips frames by arming a wake timer aimed at the first vsync at or
 * after kWakeAheadMicros (6 ms) before the target. Tickers napping to one instant share one timer,
 * counted by the static pendingWakeCount, which each test expects back at 0. Elapsed time runs
 * from the previous tick's frame stamp, across naps and mutes.
 */
#include "app/core/animations/paced_ticker.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/frame_scheduler.h"
#include "engine/testing/fake_runtime.h"

namespace tuvo {
namespace {

using engine::Duration;
using namespace std::chrono_literals;

// One tick: the frame stamp it ran in and the elapsed time it was handed, both in µs.
struct Tick {
  std::int64_t stamp;
  std::int64_t elapsed;
};

class PacedTickerTest : public ::testing::Test {
 protected:
  // A ticker that records its ticks and runs `onTick` (if set) inside each.
  struct Probe {
    // The callback runs only on frames, after construction, so it may use ticks and onTick even
    // though they are declared after the ticker.
    explicit Probe(engine::TickerProvider& vsync)
        : ticker(vsync, [this](Duration elapsed) {
            ticks.push_back(
                {engine::FrameScheduler::current().frameTimeStamp().count(), elapsed.count()});
            if (onTick) onTick();
          }) {}
    PacedTicker ticker;
    std::vector<Tick> ticks;
    std::function<void()> onTick;
  };

  std::int64_t frameTime() { return rt.scheduler().frameTimeStamp().count(); }
  // Due instants of pending timers, as frame time.
  std::vector<std::int64_t> timerDueTimes() {
    std::vector<std::int64_t> due;
    for (auto t : rt.loop().pendingTimerDueTimes()) due.push_back(t - origin);
    return due;
  }

  engine::test::FakeRuntime rt;
  // Declared after rt, so the runtime exists when its clock is read.
  std::int64_t origin = rt.loop().nowMicros();
  engine::SimpleTickerProvider vsync;
};

// Before start, napUntil returns false, wake does nothing, and no timer or wake is created.
TEST_F(PacedTickerTest, AnIdleTickerNeitherNapsNorWakes) {
  Probe p(vsync);
  EXPECT_FALSE(p.ticker.napUntil(Duration(1'000'000)));
  p.ticker.wake();
  EXPECT_FALSE(p.ticker.isActive());
  EXPECT_EQ(rt.pump(1s), 0u);
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 0u);
}

// Frames at 0, 16 667, 33 333 and 50 000 µs fall within the 54 ms, so 4 ticks show that wake
// neither added a tick nor dropped one.
TEST_F(PacedTickerTest, WakeOnATickingTickerChangesNothing) {
  Probe p(vsync);
  p.ticker.start();
  rt.pump(20ms);
  p.ticker.wake();
  EXPECT_TRUE(p.ticker.isActive());
  EXPECT_FALSE(p.ticker.isNapping());
  rt.pump(34ms);
  EXPECT_EQ(p.ticks.size(), 4u);
}

// Started at 100 ms, the first tick still reports 0: elapsed runs from the first tick, not from
// construction.
TEST_F(PacedTickerTest, TheFirstTickAfterStartReportsZeroAndElapsedFollowsFrameTime) {
  Probe p(vsync);
  rt.pump(100ms);
  p.ticker.start();
  rt.pump(40ms);
  ASSERT_GE(p.ticks.size(), 2u);
  EXPECT_EQ(p.ticks[0].elapsed, 0);
  EXPECT_EQ(p.ticks[1].elapsed, p.ticks[1].stamp - p.ticks[0].stamp);
}

TEST_F(PacedTickerTest,
       ANapMoreThanSixMillisecondsAheadArmsATimerForTheVsyncSixMillisecondsBefore) {
  Probe p(vsync);
  std::vector<bool> results;
  p.onTick = [&] {
    // Exactly kWakeAheadMicros ahead is too close, so napUntil returns false and ticking goes on;
    // 6 001 µs ahead is enough to nap.
    results.push_back(p.ticker.napUntil(Duration(frameTime() + PacedTicker::kWakeAheadMicros)));
    results.push_back(p.ticker.isNapping());
    results.push_back(p.ticker.napUntil(Duration(frameTime() + 6'001)));
  };
  p.ticker.start();
  rt.pumpFrame();
  ASSERT_EQ(p.ticks.size(), 1u);
  EXPECT_EQ(results, (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(p.ticker.isNapping());
  EXPECT_TRUE(p.ticker.isActive());
  // 6 ms before the target is 1 µs after this frame: the timer is aimed at the next vsync.
  EXPECT_EQ(p.ticks[0].stamp, 0);
  EXPECT_EQ(timerDueTimes(), (std::vector<std::int64_t>{16'667}));
}

TEST_F(PacedTickerTest, TickersNappingUntilOneInstantShareOneTimerUntilTheLastLeaves) {
  Probe a(vsync), b(vsync);
  const std::int64_t target = 500'000;
  a.onTick = [&] { a.ticker.napUntil(Duration(target)); };
  b.onTick = [&] { b.ticker.napUntil(Duration(target)); };
  a.ticker.start();
  rt.pump(20ms);
  b.ticker.start();  // joins a frame later: the first joiner's timer stays
  rt.pump(20ms);
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 1u);
  // The first vsync from 494 000 µs on is the target's own (the 30th).
  EXPECT_EQ(timerDueTimes(), (std::vector<std::int64_t>{target}));

  // Stopping a leaves the shared timer in place for b; only the last ticker to leave cancels it.
  a.ticker.stop();
  EXPECT_EQ(timerDueTimes(), (std::vector<std::int64_t>{target}));
  EXPECT_TRUE(b.ticker.isNapping());
  b.ticker.stop();
  EXPECT_TRUE(timerDueTimes().empty());
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 0u);
}

// B started first and joined the wake first, so it ticks first in the woken frame; both share one
// stamp at or after 494 000 µs.
TEST_F(PacedTickerTest,
       WhenTheWakeFiresEveryTickerTicksNextFrameInJoiningOrderWithElapsedRunningOn) {
  Probe a(vsync), b(vsync);
  std::vector<char> order;
  const std::int64_t target = 500'000;
  a.onTick = [&] {
    order.push_back('a');
    if (a.ticks.size() == 1) a.ticker.napUntil(Duration(target));
  };
  b.onTick = [&] {
    order.push_back('b');
    if (b.ticks.size() == 1) b.ticker.napUntil(Duration(target));
  };
  b.ticker.start();
  rt.pump(20ms);
  a.ticker.start();
  rt.pump(20ms);
  order.clear();
  // Stops at 494 000 µs of frame time, before the wake's vsync at 500 000 µs, so a has not ticked
  // again yet.
  rt.pump(Duration(target - PacedTicker::kWakeAheadMicros - (rt.loop().nowMicros() - origin)));
  EXPECT_EQ(a.ticks.size(), 1u);
  rt.pump(17ms);
  ASSERT_EQ(a.ticks.size(), 2u);
  ASSERT_EQ(b.ticks.size(), 2u);
  EXPECT_EQ(order.front(), 'b');
  EXPECT_EQ(a.ticks[1].stamp, b.ticks[1].stamp);
  EXPECT_GE(a.ticks[1].stamp, target - PacedTicker::kWakeAheadMicros);
  EXPECT_EQ(a.ticks[1].elapsed, a.ticks[1].stamp - a.ticks[0].stamp);
  EXPECT_EQ(b.ticks[1].elapsed, b.ticks[1].stamp - b.ticks[0].stamp);
  a.ticker.stop();
  b.ticker.stop();
}

// A new napUntil replaces the ticker's old wake: 400 000 µs is itself a vsync, while 290 000 − 6
// 000 = 284 000 moves the timer to 300 000.
TEST_F(PacedTickerTest, NappingTowardsAnotherInstantLeavesTheOldWake) {
  Probe p(vsync);
  p.onTick = [&] { p.ticker.napUntil(Duration(400'000)); };
  p.ticker.start();
  rt.pump(1ms);
  EXPECT_EQ(timerDueTimes(), (std::vector<std::int64_t>{400'000}));
  rt.pump(10ms);  // between frames: the stamp is the last frame's
  // Between frames (11 ms after the last stamp) the timer is still aimed at the vsync.
  EXPECT_TRUE(p.ticker.napUntil(Duration(290'000)));
  // 284 000 µs falls between the vsyncs at 283 333 and 300 000.
  EXPECT_EQ(timerDueTimes(), (std::vector<std::int64_t>{300'000}));
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 1u);
  // At most 6 ms ahead: the nap ends and ticking resumes.
  EXPECT_FALSE(p.ticker.napUntil(Duration(frameTime() + 3'000)));
  EXPECT_FALSE(p.ticker.isNapping());
  EXPECT_TRUE(p.ticker.isActive());
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 0u);
  p.ticker.stop();
}

// Each case uses its own runtime, and the ticker's first tick is stamped 0 on it.
TEST_F(PacedTickerTest, AWakeThatFiresLateStillTicksInItsOwnWakeUpWithoutASecondWait) {
  struct Case {
    std::int64_t late;
    std::int64_t stamp;  // of the tick after the wake
  };
  // The wake for 500 000 µs is aimed at the vsync at 500 000 µs; its frame comes at once however
  // late it fires, stamped with the latest vsync instant that has passed.
  for (const Case c : {Case{0, 500'000}, Case{1'000, 500'000}, Case{4'000, 500'000},
                       Case{9'000, 500'000}, Case{16'666, 500'000}, Case{20'000, 516'667}}) {
    engine::test::FakeRuntime runtime;
    const std::int64_t start = runtime.loop().nowMicros();
    Probe p(vsync);
    p.onTick = [&] {
      if (p.ticks.size() == 1) p.ticker.napUntil(Duration(500'000));
    };
    p.ticker.start();
    runtime.pump(1ms);
    ASSERT_EQ(p.ticks.size(), 1u);
    runtime.pump(Duration(498'999));  // 1 µs before the wake is due
    ASSERT_EQ(p.ticks.size(), 1u);
    // Stall moves the clock past the due time without running anything; elapse(0) then runs the
    // late wake, whose tick must follow at once.
    runtime.loop().stall(Duration(1 + c.late));
    runtime.loop().elapse(Duration(0));
    ASSERT_EQ(p.ticks.size(), 2u) << c.late;
    EXPECT_EQ(runtime.loop().nowMicros() - start, 500'000 + c.late);
    runtime.pump(17ms);
    ASSERT_GE(p.ticks.size(), 2u) << c.late;
    // Up to 16 666 µs late, the stamp stays at 500 000; at 20 000 µs late, the vsync at 516 667
    // has passed and becomes the stamp.
    EXPECT_EQ(p.ticks[1].stamp, c.stamp) << c.late;
    p.ticker.stop();
  }
}

// True inside the tick and in a post-frame callback of that same frame, false once that frame is
// over.
TEST_F(PacedTickerTest, TickedThisFrameHoldsOnlyFromTheTickToTheEndOfThatFrame) {
  Probe p(vsync);
  std::vector<bool> seen;
  p.onTick = [&] {
    seen.push_back(p.ticker.tickedThisFrame());
    rt.scheduler().addPostFrameCallback(
        [&](Duration) { seen.push_back(p.ticker.tickedThisFrame()); });
  };
  p.ticker.start();
  rt.pump(1ms);
  EXPECT_EQ(seen, (std::vector<bool>{true, true}));
  EXPECT_FALSE(p.ticker.tickedThisFrame());
  p.ticker.stop();
}

// While muted, the wake fires without a tick; the ticker stays active but neither naps nor holds a
// wake. Unmuted, its next tick's elapsed spans the whole 2 s.
TEST_F(PacedTickerTest,
       AMutedTickerWhoseWakeFiresStaysActiveAndReportsTheWholeElapsedTimeWhenUnmuted) {
  engine::TickerMode mode;
  engine::SimpleTickerProvider mutedVsync(&mode);
  Probe p(mutedVsync);
  p.onTick = [&] {
    if (p.ticks.size() == 1) p.ticker.napUntil(Duration(100'000));
  };
  p.ticker.start();
  rt.pump(1ms);
  mode.setEnabled(false);
  rt.pump(2s);
  EXPECT_EQ(p.ticks.size(), 1u);
  EXPECT_TRUE(p.ticker.isActive());
  EXPECT_FALSE(p.ticker.isNapping());
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 0u);
  mode.setEnabled(true);
  rt.pump(17ms);
  ASSERT_EQ(p.ticks.size(), 2u);
  EXPECT_GT(p.ticks[1].elapsed, 2'000'000);
  EXPECT_EQ(p.ticks[1].elapsed, p.ticks[1].stamp - p.ticks[0].stamp);
  p.ticker.stop();
}

// Dispose releases the wake, so no timer is left pending.
TEST_F(PacedTickerTest, DisposingANappingTickerCancelsItsWake) {
  Probe p(vsync);
  p.onTick = [&] { p.ticker.napUntil(Duration(400'000)); };
  p.ticker.start();
  rt.pump(1ms);
  p.ticker.dispose();
  EXPECT_FALSE(p.ticker.isActive());
  EXPECT_EQ(PacedTicker::pendingWakeCount(), 0u);
  EXPECT_TRUE(timerDueTimes().empty());
}

}  // namespace
}  // namespace tuvo

/*
 * Tests Timer on a fake runtime whose elapse advances the loop's clock and runs the timers and
 * microtasks that fall due. mark() records the loop's time in microseconds at each firing. The
 * cases cover one-shot and periodic timing, a periodic timer after the loop stalls, cancelling by
 * call and by destroying the handle, errors thrown from callbacks going to the unhandled-error
 * handler, and a stale handle left from a loop that was replaced.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/future.h"
#include "engine/core/timer.h"
#include "engine/testing/fake_runtime.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

class TimerTest : public ::testing::Test {
 protected:
  test::FakeRuntime rt;
  std::vector<std::int64_t> firedAt;
  // Records the loop time at each firing, so expectations compare exact due times in microseconds.
  void mark() { firedAt.push_back(rt.loop().nowMicros()); }
};

TEST_F(TimerTest, OneShotFiresOnceAtItsDueTime) {
  const auto start = rt.loop().nowMicros();
  auto t = Timer::oneShot(250ms, [&] { mark(); });
  // One millisecond short of the 250 ms due time.
  rt.elapse(249ms);
  EXPECT_TRUE(firedAt.empty());
  EXPECT_TRUE(t.isActive());
  rt.elapse(10s);
  EXPECT_EQ(firedAt, (std::vector<std::int64_t>{start + 250'000}));
  EXPECT_FALSE(t.isActive());
}

TEST_F(TimerTest, PeriodicTimerKeepsItsCadenceAndCanCancelItselfInItsCallback) {
  const auto start = rt.loop().nowMicros();
  // Declared before it is assigned, so the callback can cancel through the handle it captures by
  // reference.
  Timer t;
  t = Timer::periodic(40ms, [&] {
    mark();
    if (firedAt.size() == 3) t.cancel();
  });
  rt.elapse(1s);
  EXPECT_EQ(firedAt, (std::vector<std::int64_t>{start + 40'000, start + 80'000, start + 120'000}));
  EXPECT_FALSE(t.isActive());
  // tick() counts firings: three before the callback cancelled.
  EXPECT_EQ(t.tick(), 3);
  EXPECT_EQ(rt.loop().pendingTimerCount(), 0u);
}

TEST_F(TimerTest, PeriodicTimerAfterAStallFiresOnceAndGoesOnFromNow) {
  const auto start = rt.loop().nowMicros();
  auto t = Timer::periodic(100ms, [&] { mark(); });
  // A task at 50 ms holds the loop for 350 ms.
  auto blocker = Timer::oneShot(50ms, [&] { rt.loop().stall(350ms); });
  rt.elapse(650ms);
  // The loop is held from 50 ms to 400 ms, so the firings due at 100, 200 and 300 ms are missed; a
  // single firing at 400 ms stands for them, and the cadence restarts from there, giving 500 and
  // 600.
  EXPECT_EQ(firedAt,
            (std::vector<std::int64_t>{start + 400'000, start + 500'000, start + 600'000}));
}

TEST_F(TimerTest, CancelledTimerNeverFiresAndDestroyingTheHandleCancels) {
  {
    // The handle leaves scope at once, and its destruction cancels the timer.
    auto t = Timer::oneShot(10ms, [&] { mark(); });
  }
  auto u = Timer::oneShot(10ms, [&] { mark(); });
  u.cancel();
  rt.elapse(1s);
  EXPECT_TRUE(firedAt.empty());
  // Both cancellations also removed the timers from the loop.
  EXPECT_EQ(rt.loop().pendingTimerCount(), 0u);
}

TEST_F(TimerTest, ATimerOrMicrotaskThatThrowsIsReportedAndTheLoopGoesOn) {
  std::vector<std::string> reported;
  setUnhandledErrorHandler([&](std::exception_ptr e) { reported.push_back(describeException(e)); });
  auto periodic = Timer::periodic(100ms, [&] {
    mark();
    // Both microtasks are queued before the timer throws, so the throwing one is reported and the
    // one after it still marks.
    scheduleMicrotask([] { throw RangeError("in a microtask"); });
    scheduleMicrotask([&] { mark(); });
    throw StateError("in a timer");
  });
  rt.elapse(200ms);
  setUnhandledErrorHandler(nullptr);
  // The fixture's elapse moved the clock forward by 200 ms, so subtracting 200 000 µs recovers the
  // start.
  const auto start = rt.loop().nowMicros() - 200'000;
  // Each period logs two marks at the same time: the timer's own, then the microtask's, which runs
  // after it.
  EXPECT_EQ(firedAt, (std::vector<std::int64_t>{start + 100'000, start + 100'000, start + 200'000,
                                                start + 200'000}));
  EXPECT_EQ(reported,
            (std::vector<std::string>{"Bad state: in a timer", "RangeError: in a microtask",
                                      "Bad state: in a timer", "RangeError: in a microtask"}));
  // Throwing from the callback does not cancel a periodic timer.
  EXPECT_TRUE(periodic.isActive());
}

TEST(TimerLoopLifetimeTest, ATimerOfALoopThatIsGoneIsInactiveAndCancelsNothingInALaterLoop) {
  // One storage for both loops, so the later loop has the address of the first.
  std::optional<test::FakeEventLoop> loop(std::in_place);
  EventLoop::setCurrent(&*loop);
  Timer stale = Timer::oneShot(1s, [] {});
  // Replacing the loop in place destroys the first loop, and the new one lives at the same
  // address, which the stale timer must not take for its own loop.
  loop.emplace();
  EventLoop::setCurrent(&*loop);
  // The stale timer reports itself inactive once its loop is gone.
  EXPECT_FALSE(stale.isActive());

  int fired = 0;
  Timer fresh = Timer::oneShot(1s, [&] { ++fired; });  // the id `stale` had in the first loop
  // Cancelling the stale handle must leave fresh alone, even though fresh has the id stale had.
  stale.cancel();
  loop->elapse(1s);
  EXPECT_EQ(fired, 1);
  // Uninstalls the loop before the optional destroys it at the end of the test.
  EventLoop::setCurrent(nullptr);
}

}  // namespace

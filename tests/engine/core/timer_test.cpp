#include <gtest/gtest.h>

#include <vector>

#include "engine/core/timer.h"
#include "engine/testing/fake_runtime.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

class TimerTest : public ::testing::Test {
 protected:
  test::FakeRuntime rt;
  std::vector<std::int64_t> firedAt;
  void mark() { firedAt.push_back(rt.loop().nowMicros()); }
};

TEST_F(TimerTest, OneShotFiresOnceAtItsDueTime) {
  const auto start = rt.loop().nowMicros();
  auto t = Timer::oneShot(250ms, [&] { mark(); });
  rt.elapse(249ms);
  EXPECT_TRUE(firedAt.empty());
  EXPECT_TRUE(t.isActive());
  rt.elapse(10s);
  EXPECT_EQ(firedAt, (std::vector<std::int64_t>{start + 250'000}));
  EXPECT_FALSE(t.isActive());
}

TEST_F(TimerTest, PeriodicTimerKeepsItsCadenceAndCanCancelItselfInItsCallback) {
  const auto start = rt.loop().nowMicros();
  Timer t;
  t = Timer::periodic(40ms, [&] {
    mark();
    if (firedAt.size() == 3) t.cancel();
  });
  rt.elapse(1s);
  EXPECT_EQ(firedAt, (std::vector<std::int64_t>{start + 40'000, start + 80'000, start + 120'000}));
  EXPECT_FALSE(t.isActive());
  EXPECT_EQ(t.tick(), 3);
  EXPECT_EQ(rt.loop().pendingTimerCount(), 0u);
}

TEST_F(TimerTest, PeriodicTimerAfterAStallFiresOnceAndGoesOnFromNow) {
  const auto start = rt.loop().nowMicros();
  auto t = Timer::periodic(100ms, [&] { mark(); });
  // A task at 50 ms holds the loop for 350 ms.
  auto blocker = Timer::oneShot(50ms, [&] { rt.loop().stall(350ms); });
  rt.elapse(650ms);
  EXPECT_EQ(firedAt,
            (std::vector<std::int64_t>{start + 400'000, start + 500'000, start + 600'000}));
}

TEST_F(TimerTest, CancelledTimerNeverFiresAndDestroyingTheHandleCancels) {
  {
    auto t = Timer::oneShot(10ms, [&] { mark(); });
  }
  auto u = Timer::oneShot(10ms, [&] { mark(); });
  u.cancel();
  rt.elapse(1s);
  EXPECT_TRUE(firedAt.empty());
  EXPECT_EQ(rt.loop().pendingTimerCount(), 0u);
}

}  // namespace

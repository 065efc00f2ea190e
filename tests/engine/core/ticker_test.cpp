#include <gtest/gtest.h>

#include <vector>

#include "engine/core/errors.h"
#include "engine/core/ticker.h"
#include "engine/testing/fake_runtime.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

class TickerTest : public ::testing::Test {
 protected:
  test::FakeRuntime rt;
  std::vector<std::int64_t> elapsed;
};

TEST_F(TickerTest, TicksOncePerFrameWithElapsedFromTheFirstTick) {
  Ticker t([&](Duration e) { elapsed.push_back(e.count()); });
  t.start();
  rt.pump(40ms);
  EXPECT_EQ(elapsed, (std::vector<std::int64_t>{0, 16'667, 33'333}));
  t.stop();
  EXPECT_EQ(rt.pump(1s), 0u);
}

TEST_F(TickerTest, AMutedTickerStaysActiveIsNotCalledAndResumesWithTheWholeElapsedTime) {
  TickerMode parent;
  TickerMode mode(&parent);
  Ticker t([&](Duration e) { elapsed.push_back(e.count()); }, &mode);
  t.start();
  rt.pump(10ms);  // one tick at 0
  parent.setEnabled(false);
  EXPECT_TRUE(t.muted());
  EXPECT_TRUE(t.isActive());
  EXPECT_EQ(rt.pump(1s), 0u);
  EXPECT_EQ(elapsed.size(), 1u);
  parent.setEnabled(true);
  rt.pump(17ms);
  ASSERT_EQ(elapsed.size(), 2u);
  EXPECT_GT(elapsed[1], 1'000'000);
}

TEST_F(TickerTest, ATickerMayStopItselfOrBeDestroyedInItsCallback) {
  auto t = std::make_unique<Ticker>([&](Duration) {});
  int calls = 0;
  t = std::make_unique<Ticker>([&](Duration) {
    ++calls;
    t.reset();
  });
  t->start();
  rt.pump(100ms);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(t, nullptr);
}

TEST_F(TickerTest, StartingTwiceIsAStateError) {
  Ticker t([](Duration) {});
  t.start();
  EXPECT_THROW(t.start(), StateError);
}

}  // namespace

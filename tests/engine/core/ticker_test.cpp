/*
 * Tests Ticker and TickerMode on a fake runtime that pumps frames. Ticks come once per frame, each
 * with the time elapsed since the first tick. A TickerMode switch, possibly through a parent
 * switch, mutes the tickers that follow it; muting keeps a ticker active but stops its callbacks,
 * and a muted listener hears each change. Several tests destroy a switch, a parent or a provider
 * before the tickers that depend on it, and check that each ticker keeps its last muting state. A
 * pump that returns 0 is the check that nothing is left ticking.
 */
#include <gtest/gtest.h>

#include <memory>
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
  // At one frame every 16 667 µs, the ticks in 40 ms fall at 0, 16 667 and 33 333 µs; the next
  // would be at 50 000, past the pump.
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
  // The pump returns 0, so a muted ticker is expected to ask for no frames at all, not just to
  // skip its callback.
  EXPECT_EQ(rt.pump(1s), 0u);
  EXPECT_EQ(elapsed.size(), 1u);
  parent.setEnabled(true);
  rt.pump(17ms);
  ASSERT_EQ(elapsed.size(), 2u);
  // Elapsed is still counted from the first tick, so it includes the full second spent muted: more
  // than 1 000 000 µs.
  EXPECT_GT(elapsed[1], 1'000'000);
}

// A paced ticker asleep on a timer hears of a mute only through its listener.
TEST_F(TickerTest, TheMutedListenerHearsEveryChangeOfMutingAndOnlyThose) {
  TickerMode mode;
  Ticker t([](Duration) {}, &mode);
  std::vector<bool> heard;
  // The listener reads muted() at the moment it is called, so each entry is the state after the
  // change.
  t.setMutedListener([&] { heard.push_back(t.muted()); });
  mode.setEnabled(false);
  mode.setEnabled(false);  // no change
  t.setMuted(true);        // no change
  mode.setEnabled(true);
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(TickerTest, ATickerMayStopItselfOrBeDestroyedInItsCallback) {
  auto t = std::make_unique<Ticker>([&](Duration) {});
  int calls = 0;
  // The callback destroys the ticker that is running it; the test expects exactly one call and a
  // null pointer afterwards.
  t = std::make_unique<Ticker>([&](Duration) {
    ++calls;
    t.reset();
  });
  t->start();
  rt.pump(100ms);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(t, nullptr);
}

// A controller kept alive by a running flow keeps its tickers after the view, and the view's
// ticker switch, went away.
TEST_F(TickerTest, ATickerMayOutliveItsSwitchAndKeepsItsLastMutingState) {
  // Runs once with the switch left on and once with it turned off before the switch is destroyed.
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    elapsed.clear();
    auto mode = std::make_unique<TickerMode>();
    auto ticker =
        std::make_unique<Ticker>([&](Duration e) { elapsed.push_back(e.count()); }, mode.get());
    ticker->start();
    mode->setEnabled(enabled);
    mode.reset();
    // The ticker keeps the switch's last state after the switch is gone.
    EXPECT_EQ(ticker->muted(), !enabled);
    EXPECT_TRUE(ticker->isActive());
    rt.pump(40ms);
    // Enabled, it ticks at 0, 16 667 and 33 333 µs in 40 ms; muted, it never ticks.
    EXPECT_EQ(elapsed.size(), enabled ? 3u : 0u);
    ticker.reset();
    // Destroying the ticker leaves nothing ticking.
    EXPECT_EQ(rt.pump(1s), 0u);
  }
}

TEST_F(TickerTest, AChildSwitchMayOutliveItsParentAndKeepsWhatItInherited) {
  auto parent = std::make_unique<TickerMode>();
  auto child = std::make_unique<TickerMode>(parent.get());
  Ticker t([&](Duration e) { elapsed.push_back(e.count()); }, child.get());
  t.start();
  parent->setEnabled(false);
  EXPECT_TRUE(t.muted());
  parent.reset();
  // The child keeps the disabled state it inherited after the parent is gone.
  EXPECT_FALSE(child->enabled());
  child->setEnabled(false);
  child->setEnabled(true);  // the parent's last word still holds
  EXPECT_TRUE(t.muted());
  EXPECT_EQ(rt.pump(1s), 0u);
  child.reset();
  EXPECT_TRUE(t.muted());
}

TEST_F(TickerTest, AProviderOutlivingItsSwitchHandsOutTickersThatFollowNoSwitch) {
  auto mode = std::make_unique<TickerMode>();
  auto provider = std::make_unique<SimpleTickerProvider>(mode.get());
  mode->setEnabled(false);
  // While the switch is off, tickers from the provider start muted.
  EXPECT_TRUE(provider->createTicker([](Duration) {})->muted());
  mode.reset();
  auto t = provider->createTicker([&](Duration e) { elapsed.push_back(e.count()); });
  // With its switch gone, the provider's new tickers start unmuted and follow no switch.
  EXPECT_FALSE(t->muted());
  t->start();
  rt.pump(10ms);
  EXPECT_EQ(elapsed.size(), 1u);
  // Work that finishes later sees the provider go.
  const Lifetime::Token alive = provider->aliveToken();
  EXPECT_FALSE(alive.expired());
  provider.reset();
  EXPECT_TRUE(alive.expired());
}

TEST_F(TickerTest, StartingTwiceIsAStateError) {
  Ticker t([](Duration) {});
  t.start();
  EXPECT_THROW(t.start(), StateError);
}

}  // namespace

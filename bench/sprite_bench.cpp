// Sprite animation figures:
//   1. ticks per frame change of one animator whose frames hold 9 steps, on virtual time;
//   2. wake timers shared by 100 animators, on virtual time;
//   3. accuracy of frame changes against the step grid on the real Qt loop.
// Usage: bench_sprite [--grid-seconds N]   (N = 0 skips the real-time run; default 30)
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "app/core/animations/beat.h"
#include "app/core/animations/paced_ticker.h"
#include "app/core/animations/sprite_animator.h"
#include "engine/core/frame_scheduler.h"
#include "engine/qt/qt_event_loop.h"
#include "engine/testing/fake_runtime.h"

using namespace std::chrono_literals;
using engine::Duration;
using tuvo::Beat;
using tuvo::ClipTable;
using tuvo::FrameSpan;
using tuvo::SpriteAnimator;
using tuvo::SpriteClip;

namespace {

// Tickers whose callbacks are counted.
class CountingProvider : public engine::TickerProvider {
 public:
  std::unique_ptr<engine::Ticker> createTicker(engine::Ticker::Callback onTick) override {
    return std::make_unique<engine::Ticker>([this, onTick](Duration elapsed) {
      if (++ticks == 1) firstTickStamp = engine::FrameScheduler::current().frameTimeStamp();
      onTick(elapsed);
    });
  }
  std::uint64_t ticks = 0;
  Duration firstTickStamp{-1};
};

tuvo::ClipTableRef clipWithHolds(int hold) {
  FrameSpan loop{{0, 1, 2, 3, 4, 5, 6, 7}, std::vector<int>(8, hold)};
  return std::make_shared<const ClipTable>(
      std::vector<ClipTable::Entry>{{"clip", SpriteClip{std::nullopt, loop, std::nullopt}}});
}

void ticksPerFrameChange() {
  engine::test::FakeRuntime rt;
  CountingProvider vsync;
  std::uint64_t changes = 0;
  SpriteAnimator animator(
      clipWithHolds(9), [&] { ++changes; }, vsync);
  animator.play("clip");
  changes = 0;  // the first frame is shown by play, not by a tick
  const std::uint64_t frames = rt.pump(60s);
  std::printf("1. One animator, frames held 9 steps, 60 s virtual time at 60 Hz\n");
  std::printf("   frames produced: %llu, ticks: %llu, frame changes: %llu\n",
              static_cast<unsigned long long>(frames), static_cast<unsigned long long>(vsync.ticks),
              static_cast<unsigned long long>(changes));
  std::printf("   ticks per frame change: %.4f (goal <= 1.1)\n",
              static_cast<double>(vsync.ticks) / static_cast<double>(changes));
  // One ticker: every produced frame without its tick was produced while it napped.
  std::printf("   frames produced while every ticker napped: %llu (goal 0)\n\n",
              static_cast<unsigned long long>(frames - vsync.ticks));
  animator.dispose();
}

void sharedWakes(bool staggered) {
  engine::test::FakeRuntime rt;
  CountingProvider vsync;
  std::uint64_t changes = 0;
  std::vector<std::unique_ptr<SpriteAnimator>> animators;
  const auto clips = clipWithHolds(9);
  for (int i = 0; i < 100; ++i) {
    animators.push_back(std::make_unique<SpriteAnimator>(
        clips, [&] { ++changes; }, vsync));
    animators.back()->play("clip");
    // Staggered: a new animator every 10 ms, so their holds end on different grid steps.
    if (staggered) rt.pump(10ms);
  }
  changes = 0;
  vsync.ticks = 0;
  std::size_t maxWakes = 0, maxTimers = 0, minWakes = SIZE_MAX;
  bool oneTimerPerTarget = true;
  for (int ms = 0; ms < 10'000; ++ms) {
    rt.pump(1ms);
    const std::size_t wakes = tuvo::PacedTicker::pendingWakeCount();
    // Every pending timer other than the frame timer is a wake timer.
    const std::size_t timers =
        rt.loop().pendingTimerCount() - (rt.scheduler().hasScheduledFrame() ? 1 : 0);
    maxWakes = std::max(maxWakes, wakes);
    minWakes = std::min(minWakes, wakes);
    maxTimers = std::max(maxTimers, timers);
    oneTimerPerTarget = oneTimerPerTarget && timers == wakes;
  }
  std::printf("2%s. 100 animators at speed 1, same clip%s, 10 s virtual time\n",
              staggered ? "b" : "a", staggered ? ", started 10 ms apart" : ", started together");
  std::printf(
      "   live wake timers: max %zu, min %zu; distinct nap targets max %zu; "
      "one timer per target at every sample: %s\n",
      maxTimers, minWakes, maxWakes, oneTimerPerTarget ? "yes" : "NO");
  std::printf("   ticks per frame change: %.4f\n\n",
              static_cast<double>(vsync.ticks) / static_cast<double>(changes));
  for (auto& a : animators) a->dispose();
}

double percentile(std::vector<std::int64_t> v, double p) {
  std::sort(v.begin(), v.end());
  const std::size_t i = static_cast<std::size_t>(std::ceil(p / 100.0 * v.size())) - 1;
  return static_cast<double>(v[std::min(i, v.size() - 1)]);
}

int gridAccuracy(int argc, char** argv, int seconds) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  engine::QtEventLoop loop;
  engine::EventLoop::setCurrent(&loop);
  const std::int64_t origin = loop.nowMicros();
  engine::FrameScheduler scheduler(loop, 60);
  engine::FrameScheduler::setCurrent(&scheduler);

  // Holds 1 to 9 in turn, so every distance of a nap is exercised.
  FrameSpan span{{0, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
  const auto clips = std::make_shared<const ClipTable>(
      std::vector<ClipTable::Entry>{{"clip", SpriteClip{std::nullopt, span, std::nullopt}}});
  CountingProvider vsync;
  std::vector<std::int64_t> offsets;  // actual change time − grid instant, µs
  int missedOrDoubled = 0;
  std::int64_t expectedStep = -1;
  int index = 0;
  std::unique_ptr<SpriteAnimator> animator;
  animator = std::make_unique<SpriteAnimator>(
      clips,
      [&] {
        const std::int64_t stamp = scheduler.frameTimeStamp().count();
        const std::int64_t actual = loop.nowMicros() - origin;
        const int shown = animator->currentFrame();
        if (vsync.ticks == 0) {
          index = shown;  // shown by play itself
          return;
        }
        // The first tick aligns the shown frame's hold to the grid step it falls in.
        if (expectedStep < 0) expectedStep = Beat::stepAt(vsync.firstTickStamp, 24);
        const std::int64_t stepNow = Beat::stepAt(Duration(stamp), 24);
        expectedStep += span.holds[static_cast<std::size_t>(index)];
        if (stepNow != expectedStep) ++missedOrDoubled, expectedStep = stepNow;
        offsets.push_back(actual - Beat::timeOf(expectedStep, 24).count());
        index = shown;
      },
      vsync);
  animator->play("clip");
  QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
  app.exec();
  animator->dispose();

  std::printf("3. Grid accuracy on the Qt loop, one animator, %d s real time, holds 1..9\n",
              seconds);
  if (offsets.empty()) {
    std::printf("   no frame changes recorded\n");
    return 1;
  }
  std::vector<std::int64_t> absolute;
  for (auto o : offsets) absolute.push_back(std::llabs(o));
  std::printf("   frame changes: %zu, ticks: %llu, missed or doubled steps: %d\n", offsets.size(),
              static_cast<unsigned long long>(vsync.ticks), missedOrDoubled);
  std::printf(
      "   change time - grid instant (ms): min %.3f  p1 %.3f  p50 %.3f  p99 %.3f  max %.3f\n",
      percentile(offsets, 0.0001) / 1000, percentile(offsets, 1) / 1000,
      percentile(offsets, 50) / 1000, percentile(offsets, 99) / 1000,
      percentile(offsets, 100) / 1000);
  std::printf("   |difference| p99: %.3f ms (goal <= 16.7 ms)\n", percentile(absolute, 99) / 1000);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 30;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--grid-seconds") == 0) seconds = std::atoi(argv[i + 1]);
  }
  ticksPerFrameChange();
  sharedWakes(false);
  sharedWakes(true);
  if (seconds > 0) return gridAccuracy(argc, argv, seconds);
  return 0;
}

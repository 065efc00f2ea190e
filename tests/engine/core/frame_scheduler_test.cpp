#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/frame_scheduler.h"
#include "engine/core/future.h"
#include "engine/testing/fake_runtime.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

class FrameSchedulerTest : public ::testing::Test {
 protected:
  test::FakeRuntime rt;
  FrameScheduler& sched = rt.scheduler();
  std::vector<std::string> log;
};

TEST_F(FrameSchedulerTest, ProducesFramesOnlyWhileAskedAndIsIdleOtherwise) {
  EXPECT_EQ(rt.pump(1s), 0u);
  EXPECT_EQ(rt.loop().pendingTimerCount(), 0u);
  sched.scheduleFrame();
  sched.scheduleFrame();
  EXPECT_EQ(rt.pump(1s), 1u);
  EXPECT_FALSE(sched.hasScheduledFrame());
  EXPECT_EQ(rt.loop().pendingTimerCount(), 0u);
}

TEST_F(FrameSchedulerTest, PhasesRunInOrderWithOneTimeStampPerFrame) {
  std::vector<Duration> stamps;
  sched.addPersistentFrameCallback([&](Duration t) {
    log.push_back("persistent");
    stamps.push_back(t);
    EXPECT_EQ(sched.phase(), SchedulerPhase::persistentCallbacks);
  });
  sched.scheduleFrameCallback([&](Duration t) {
    log.push_back("transient");
    stamps.push_back(t);
    EXPECT_EQ(sched.phase(), SchedulerPhase::transientCallbacks);
    scheduleMicrotask([&] {
      log.push_back("microtask");
      EXPECT_EQ(sched.phase(), SchedulerPhase::midFrameMicrotasks);
    });
    sched.addPostFrameCallback([&](Duration t2) {
      log.push_back("post");
      stamps.push_back(t2);
      EXPECT_EQ(sched.phase(), SchedulerPhase::postFrameCallbacks);
    });
  });
  rt.pump(100ms);
  EXPECT_EQ(log, (std::vector<std::string>{"transient", "microtask", "persistent", "post"}));
  ASSERT_EQ(stamps.size(), 3u);
  EXPECT_EQ(stamps[0], stamps[1]);
  EXPECT_EQ(stamps[1], stamps[2]);
  EXPECT_EQ(sched.phase(), SchedulerPhase::idle);
  EXPECT_EQ(sched.frameTimeStamp(), stamps[0]);  // readable between frames
}

TEST_F(FrameSchedulerTest, FramesFallOnTheSixtyHertzGridInMicrosecondsSinceStart) {
  std::vector<std::int64_t> stamps;
  std::function<void(Duration)> again = [&](Duration t) {
    stamps.push_back(t.count());
    if (stamps.size() < 4) sched.scheduleFrameCallback(again);
  };
  rt.elapse(5ms);
  sched.scheduleFrameCallback(again);
  rt.pump(1s);
  EXPECT_EQ(stamps, (std::vector<std::int64_t>{16'667, 33'333, 50'000, 66'667}));
}

TEST_F(FrameSchedulerTest, ACallbackCancelledEarlierInTheSameFrameDoesNotRun) {
  int second = 0;
  int secondId = 0;
  sched.scheduleFrameCallback([&](Duration) { sched.cancelFrameCallback(secondId); });
  secondId = sched.scheduleFrameCallback([&](Duration) { ++second; });
  rt.pump(100ms);
  EXPECT_EQ(second, 0);
}

TEST_F(FrameSchedulerTest, CurrentTimeIsTheLoopClockOnTheTimeStampScale) {
  EXPECT_EQ(sched.currentTime(), 0us);
  sched.scheduleFrame();
  rt.pump(20ms);
  EXPECT_EQ(sched.frameTimeStamp(), 0us);
  EXPECT_EQ(sched.currentTime(), 20ms);
}

TEST_F(FrameSchedulerTest, ACallbackThatThrowsIsReportedAndTheRestOfTheFrameStillRuns) {
  std::vector<std::string> reported;
  setUnhandledErrorHandler([&](std::exception_ptr e) { reported.push_back(describeException(e)); });
  sched.scheduleFrameCallback([](Duration) { throw StateError("tick"); });
  sched.scheduleFrameCallback([&](Duration) { log.push_back("second tick"); });
  const int persistent =
      sched.addPersistentFrameCallback([](Duration) { throw StateError("build"); });
  sched.addPostFrameCallback([&](Duration) { log.push_back("post"); });
  EXPECT_EQ(rt.pump(100ms), 1u);
  sched.removePersistentFrameCallback(persistent);
  setUnhandledErrorHandler(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"second tick", "post"}));
  EXPECT_EQ(reported, (std::vector<std::string>{"Bad state: tick", "Bad state: build"}));
  EXPECT_EQ(sched.phase(), SchedulerPhase::idle);
  EXPECT_EQ(sched.transientCallbackCount(), 0u);
}

}  // namespace

namespace {

TEST(FrameSchedulerStallTest, AFrameDelayedByABlockedLoopCarriesTheLatestPassedVsyncStamp) {
  engine::test::FakeRuntime rt;
  auto& sched = rt.scheduler();
  std::vector<std::int64_t> stamps;
  rt.elapse(5ms);
  sched.scheduleFrameCallback([&](Duration t) { stamps.push_back(t.count()); });
  // Something blocks the loop for 100 ms before the frame's vsync instant.
  auto blocker = Timer::oneShot(1ms, [&] { rt.loop().stall(100ms); });
  rt.elapse(200ms);
  // Blocked until 106 ms after start: the frame at vsync 6 (100,000 µs) has passed.
  EXPECT_EQ(stamps, (std::vector<std::int64_t>{100'000}));
}

// What a wake planned earlier would have met: the loop remembers the stretch the task held it
// up (the task that ran 100 ms, not the short ones), and the frame a wake aimed at a vsync
// instant gets is that instant's when on time and the latest passed one when late, whatever
// frames were produced since.
TEST(FrameSchedulerStallTest, ALateWakesFrameAndTheStretchThatMadeItLateCanBeWorkedOutAfterwards) {
  engine::test::FakeRuntime rt;
  auto& sched = rt.scheduler();
  const std::int64_t origin = rt.loop().nowMicros();
  auto quick = Timer::oneShot(1ms, [] {});
  auto blocker = Timer::oneShot(2ms, [&] { rt.loop().stall(100ms); });
  rt.elapse(200ms);
  ASSERT_EQ(rt.loop().blockedStretches().size(), 2u);  // the stall, and the task around it
  for (const auto& blocked : rt.loop().blockedStretches()) {
    EXPECT_EQ(blocked.from - origin, 2'000);
    EXPECT_EQ(blocked.until - origin, 102'000);
  }
  sched.scheduleFrame();
  rt.elapse(20ms);  // the frame at 200,000 µs is used meanwhile
  EXPECT_EQ(sched.vsyncInstantAtOrAfter(Duration(40'000)).count(), 50'000);
  EXPECT_EQ(sched.vsyncStampAtOrAfter(Duration(40'000)).count(), 216'667);
  EXPECT_EQ(sched.wakeFrameStamp(Duration(50'000), Duration(50'000)).count(), 50'000);
  EXPECT_EQ(sched.wakeFrameStamp(Duration(50'000), Duration(102'000)).count(), 100'000);
}

}  // namespace

namespace {

std::vector<std::string> gAttachmentLog;

// Two kinds of state a scheduler keeps for its frames; the second looks the first up as it goes.
struct FirstKind {
  explicit FirstKind(FrameScheduler& scheduler) : scheduler(scheduler) {
    gAttachmentLog.push_back("first made");
  }
  ~FirstKind() { gAttachmentLog.push_back("first goes"); }
  FrameScheduler& scheduler;
  int uses = 0;
};

struct SecondKind {
  explicit SecondKind(FrameScheduler& scheduler) : scheduler(scheduler) {
    gAttachmentLog.push_back("second made");
  }
  ~SecondKind() {
    ++scheduler.attachment<FirstKind>().uses;
    gAttachmentLog.push_back("second goes");
  }
  FrameScheduler& scheduler;
};

TEST(FrameSchedulerAttachmentTest,
     OneOfEachKindPerSchedulerMadeOnFirstUseAndGoneWithItNewestFirst) {
  gAttachmentLog.clear();
  test::FakeEventLoop loop;
  auto a = std::make_unique<FrameScheduler>(loop);
  FrameScheduler b(loop);
  EXPECT_TRUE(gAttachmentLog.empty()) << "nothing is made before it is asked for";

  FirstKind& first = a->attachment<FirstKind>();
  EXPECT_EQ(&a->attachment<FirstKind>(), &first);
  EXPECT_EQ(&first.scheduler, a.get());
  EXPECT_NE(&b.attachment<FirstKind>(), &first) << "another scheduler has its own";
  a->attachment<SecondKind>();
  EXPECT_EQ(gAttachmentLog, (std::vector<std::string>{"first made", "first made", "second made"}));

  gAttachmentLog.clear();
  a.reset();
  // The second went first and still found the first, not a new one.
  EXPECT_EQ(gAttachmentLog, (std::vector<std::string>{"second goes", "first goes"}));
}

}  // namespace

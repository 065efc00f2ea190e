/*
 * Checks QtEventLoop's timers against the running Qt event loop. Timers due at the same moment run
 * once each, in the order they were armed, and the microtasks one schedules run before the next
 * timer. A timer that is cancelled does not run, even when another timer due with it cancels it. A
 * timer armed from inside a running timer task still runs on a later pass, while a timer due an
 * hour ahead stays pending.
 */
#include "engine/qt/qt_event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Timers due now fire within a few passes of the Qt loop; no waiting on the wall clock.
void runDueTimers() {
  // A fixed number of passes keeps the test off the wall clock; timers armed during one pass can
  // be picked up by a later one.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(QtEventLoopTest, DueTimersRunOnceInTheOrderArmedEachFollowedByItsMicrotasks) {
  QtEventLoop loop;
  std::vector<std::string> log;
  const std::int64_t now = loop.nowMicros();
  loop.addTimer(now, [&] {
    log.push_back("a");
    loop.scheduleMicrotask([&] { log.push_back("a.micro"); });
  });
  loop.addTimer(now, [&] { log.push_back("b"); });
  EXPECT_EQ(loop.pendingTimerCount(), 2u);
  runDueTimers();
  // A second round of passes must not run either timer again, so each ran only once.
  runDueTimers();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "a.micro", "b"}));
  EXPECT_EQ(loop.pendingTimerCount(), 0u);
}

TEST(QtEventLoopTest, ACancelledTimerNeverRunsEvenWhenCancelledByATimerDueWithIt) {
  QtEventLoop loop;
  std::vector<std::string> log;
  const std::int64_t now = loop.nowMicros();
  EventLoop::TimerId second = 0;
  loop.addTimer(now, [&] {
    log.push_back("first");
    // The first timer cancels the second while both are already due, so the second must be skipped
    // even within the same pass.
    loop.cancelTimer(second);
  });
  second = loop.addTimer(now, [&] { log.push_back("second"); });
  const EventLoop::TimerId third = loop.addTimer(now, [&] { log.push_back("third"); });
  loop.cancelTimer(third);
  loop.cancelTimer(third);  // twice is harmless
  runDueTimers();
  EXPECT_EQ(log, std::vector<std::string>{"first"});
  EXPECT_EQ(loop.pendingTimerCount(), 0u);
}

TEST(QtEventLoopTest, ATaskThatArmsTheNextTimerGetsItRunOnceAndALaterOneWaits) {
  QtEventLoop loop;
  int chained = 0;
  std::function<void()> step = [&] {
    // Each run arms the next one, due now, while chained is below 3: runs one and two arm another
    // timer and run three does not, so there are three runs in all.
    if (++chained < 3) loop.addTimer(loop.nowMicros(), step);
  };
  loop.addTimer(loop.nowMicros(), step);
  bool late = false;
  // 3'600'000'000 microseconds is one hour, far beyond the passes below, so this timer is the
  // single one still counted as pending.
  loop.addTimer(loop.nowMicros() + 3'600'000'000LL, [&] { late = true; });
  for (int i = 0; i < 5; ++i) runDueTimers();
  EXPECT_EQ(chained, 3);
  EXPECT_FALSE(late);
  EXPECT_EQ(loop.pendingTimerCount(), 1u);
}

}  // namespace

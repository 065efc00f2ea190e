/*
 * Tests Future, Completer and the coroutine support on the FakeRuntime's event loop. A Completer
 * produces the future; continuations and coroutine resumptions are queued as microtasks, so tests
 * flush the loop before checking what ran and in which order. Errors travel into co_await as
 * exceptions, and failures nobody handles go to the handler set with setUnhandledErrorHandler,
 * whose default logs them. Further cases cover producers destroyed before settling, loop shutdown,
 * move-only values, deep chains of settled awaits and resumption inside a scheduled frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/debug_log.h"
#include "engine/core/future.h"
#include "engine/core/scope_exit.h"
#include "engine/core/timer.h"
#include "engine/testing/fake_runtime.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

// log records the order in which callbacks and coroutines ran.
class FutureTest : public ::testing::Test {
 protected:
  test::FakeRuntime rt;
  std::vector<std::string> log;
};

// Adds a hop: its own future settles only after it resumes, so its waiters run one step later.
Future<int> addOne(Future<int> input) {
  co_return (co_await input) + 1;
}

// Appends name=value once the awaited future settles.
Future<void> record(std::vector<std::string>& log, Future<int> input, std::string name) {
  const int v = co_await input;
  log.push_back(name + "=" + std::to_string(v));
}

TEST_F(FutureTest, ContinuationsRunLaterNeverInsideTheCallThatSettled) {
  Completer<int> c;
  c.future().then([&](int v) { log.push_back("then " + std::to_string(v)); });
  c.complete(41);
  log.push_back("after complete");
  rt.loop().flushMicrotasks();
  // The continuation waits for the flush; it never runs inside complete().
  EXPECT_EQ(log, (std::vector<std::string>{"after complete", "then 41"}));
}

TEST_F(FutureTest, MicrotasksRunBeforeTheNextTimer) {
  auto timer = Timer::oneShot(0us, [&] { log.push_back("timer"); });
  scheduleMicrotask([&] {
    log.push_back("micro 1");
    scheduleMicrotask([&] { log.push_back("micro 2"); });
  });
  // Microtasks queued by microtasks still drain before the due timer runs.
  rt.elapse(0us);
  EXPECT_EQ(log, (std::vector<std::string>{"micro 1", "micro 2", "timer"}));
}

TEST_F(FutureTest, CoroutineChainsResumeInOrder) {
  Completer<int> c;
  auto a = record(log, c.future(), "a");
  auto b = record(log, addOne(c.future()), "b");
  auto d = record(log, c.future(), "d");
  c.complete(1);
  rt.loop().flushMicrotasks();
  // a and d resume in the order they awaited; b comes last because addOne must resume and settle
  // its own future first.
  EXPECT_EQ(log, (std::vector<std::string>{"a=1", "d=1", "b=2"}));
  EXPECT_TRUE(a.isCompleted() && b.isCompleted() && d.isCompleted());
}

TEST_F(FutureTest, AwaitingAFailedFutureRethrowsItsError) {
  auto body = [](Completer<int> c) -> Future<std::string> {
    try {
      co_await c.future();
      co_return "no error";
    } catch (const StateError& e) {
      // what() holds only the message; the "Bad state: " prefix comes from describeException.
      co_return std::string("caught ") + e.what();
    }
  };
  Completer<int> c;
  auto result = body(c);
  c.completeError(StateError("Clip changed"));
  rt.loop().flushMicrotasks();
  std::string text;
  result.then([&](const std::string& s) { text = s; });
  rt.loop().flushMicrotasks();
  EXPECT_EQ(text, "caught Clip changed");
}

TEST_F(FutureTest, UnhandledFailureReachesTheEngineHandlerUnlessIgnored) {
  std::vector<std::string> reported;
  setUnhandledErrorHandler([&](std::exception_ptr e) { reported.push_back(describeException(e)); });
  auto thrower = []() -> Future<void> {
    throw ArgumentError("boom");
    co_return;
  };
  (void)thrower();
  thrower().ignore();
  Completer<void> heard;
  heard.future().whenComplete([] {});
  heard.completeError(StateError("heard"));
  rt.loop().flushMicrotasks();
  // Restored before the checks, as the handler holds a reference to the local reported.
  setUnhandledErrorHandler(nullptr);
  // Only the discarded future is reported: ignore() and a whenComplete listener each keep a
  // failure from counting as unhandled.
  EXPECT_EQ(reported, (std::vector<std::string>{"Invalid argument(s): boom"}));
}

TEST_F(FutureTest, DefaultHandlerLogsTheUnhandledFailure) {
  DebugLogCapture capture;
  // Reading state() alone does not count as handling the failure.
  Future<int>::error(RangeError("out")).state();
  rt.loop().flushMicrotasks();
  EXPECT_TRUE(capture.contains("Unhandled error: RangeError: out"));
}

TEST_F(FutureTest, AFutureWhoseProducerIsDestroyedFailsWithAStateError) {
  std::string error;
  {
    Completer<int> c;
    auto waiter = [](Future<int> f, std::string& out) -> Future<void> {
      try {
        co_await f;
      } catch (const StateError& e) {
        out = e.what();
      }
    };
    (void)waiter(c.future(), error);
  }
  rt.loop().flushMicrotasks();
  // Destroying an unsettled Completer fails its future, and the waiter catches that as a
  // StateError.
  EXPECT_EQ(error, "Future abandoned: its producer was destroyed");
}

TEST_F(FutureTest, AProducerDroppedOnceTheLoopIsGoneDropsItsWaitersWithoutThrowing) {
  // As at shut-down, when a reply still in flight is destroyed with the loop's tasks.
  std::optional<Completer<int>> c(std::in_place);
  bool ran = false;
  c->future().then([&](int) { ran = true; }, [&](std::exception_ptr) { ran = true; });
  // With no loop installed, dropping the producer neither throws nor queues anything, so nothing
  // runs even after the loop is back and flushed.
  EventLoop::setCurrent(nullptr);
  c.reset();
  EventLoop::setCurrent(&rt.loop());
  rt.loop().flushMicrotasks();
  EXPECT_FALSE(ran);
}

// How the producer of an awaited future can go once the loop no longer runs anything.
enum class ProducerEnd {
  droppedAfterShutdown,       // the host's loop stopped; the producer goes later
  pendingTimerTaskDropped,    // the producer is a timer task that the shutdown drops unrun
  droppedWithNoLoopInstalled  // the loop is already gone
};

// Runs the same coroutine pair once for each ProducerEnd.
class AbandonedAfterTheLoopStopped : public FutureTest,
                                     public ::testing::WithParamInterface<ProducerEnd> {};

// A coroutine waiting on a producer that dies once nothing can resume it any more ends where
// it waits: its locals' destructors run, and so do those of the coroutine that awaits it.
TEST_P(AbandonedAfterTheLoopStopped, TheWaitingCoroutinesEndAndTheirLocalsAreDestroyed) {
  std::vector<std::string> ended;
  auto inner = [](Future<int> f, std::vector<std::string>& ended) -> Future<int> {
    const ScopeExit guard([&] { ended.push_back("inner"); });
    const int v = co_await f;
    ended.push_back("inner resumed");
    co_return v;
  };
  auto outer = [](Future<int> f, std::vector<std::string>& ended) -> Future<void> {
    const ScopeExit guard([&] { ended.push_back("outer"); });
    try {
      co_await f;
      ended.push_back("outer resumed");
    } catch (...) {
      ended.push_back("outer caught");
    }
  };
  DebugLogCapture capture;
  std::optional<Completer<int>> producer(std::in_place);
  // outer awaits inner, which awaits the producer; after the flush both are suspended and nothing
  // has ended.
  const Future<void> done = outer(inner(producer->future(), ended), ended);
  rt.loop().flushMicrotasks();
  ASSERT_TRUE(ended.empty());

  switch (GetParam()) {
    case ProducerEnd::droppedAfterShutdown:
      rt.loop().shutdown();
      producer.reset();
      break;
    case ProducerEnd::pendingTimerTaskDropped:
      // The timer task holds a copy of the completer, so resetting producer does not yet drop the
      // last one; shutdown does, by dropping the task unrun.
      rt.loop().addTimer(rt.loop().nowMicros() + 1'000'000,
                         [c = *producer]() mutable { c.complete(1); });
      producer.reset();
      rt.loop().shutdown();
      break;
    case ProducerEnd::droppedWithNoLoopInstalled:
      EventLoop::setCurrent(nullptr);
      producer.reset();
      EventLoop::setCurrent(&rt.loop());
      break;
  }
  // Both frames are destroyed during the switch, inner first; neither resumes, and outer's catch
  // never runs.
  EXPECT_EQ(ended, (std::vector<std::string>{"inner", "outer"}));
  EXPECT_TRUE(done.isFailed());
  rt.loop().flushMicrotasks();
  // Abandonment after the loop stopped is not reported as an unhandled error.
  EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
}

// Names are indexed by the enum's value, so their order must match the enum's.
std::string producerEndName(const ::testing::TestParamInfo<ProducerEnd>& info) {
  const char* const names[] = {"DroppedAfterShutdown", "PendingTimerTaskDropped",
                               "DroppedWithNoLoopInstalled"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(FutureTest, AbandonedAfterTheLoopStopped,
                         ::testing::Values(ProducerEnd::droppedAfterShutdown,
                                           ProducerEnd::pendingTimerTaskDropped,
                                           ProducerEnd::droppedWithNoLoopInstalled),
                         producerEndName);

TEST_F(FutureTest, ShutdownRunsWhatIsQueuedAndDropsPendingTimersUnrunWhileTheLoopIsCurrent) {
  {
    // Dropping a timer task destroys what it holds, and that may still queue work.
    auto held = std::make_shared<ScopeExit<std::function<void()>>>(
        [this] { scheduleMicrotask([this] { log.push_back("queued by a dropped task"); }); });
    // The task is dropped unrun at shutdown; destroying it destroys held, whose microtask still
    // runs because the loop is current.
    rt.loop().addTimer(rt.loop().nowMicros() + 1'000'000, [this, held] { log.push_back("timer"); });
  }
  // Kept alive here, yet shutdown removes it as well, so no tick is logged.
  const Timer periodic = Timer::periodic(10ms, [this] { log.push_back("tick"); });
  scheduleMicrotask([this] { log.push_back("queued"); });
  rt.loop().shutdown();
  EXPECT_EQ(log, (std::vector<std::string>{"queued", "queued by a dropped task"}));
  EXPECT_EQ(rt.loop().pendingTimerCount(), 0u);
  EXPECT_FALSE(rt.loop().hasPendingMicrotasks());
}

// An owning handle as the value: the one taker gets it by move; a value nobody took is
// destroyed with the future.
TEST_F(FutureTest, AMoveOnlyValueGoesToItsTakerOrIsDestroyedWithTheFuture) {
  struct Counted {
    explicit Counted(int& live) : live(&live) { ++live; }
    ~Counted() { --*live; }
    int* live;
  };
  int live = 0;
  Completer<std::unique_ptr<Counted>> awaited;
  std::unique_ptr<Counted> taken;
  auto waiter = [](Future<std::unique_ptr<Counted>> f,
                   std::unique_ptr<Counted>& out) -> Future<void> { out = co_await f; };
  auto done = waiter(awaited.future(), taken);
  awaited.complete(std::make_unique<Counted>(live));
  rt.loop().flushMicrotasks();
  // The value reached the waiter by move; live staying at 1 shows no copy was made.
  ASSERT_TRUE(taken);
  EXPECT_EQ(live, 1);

  std::unique_ptr<Counted> viaThen;
  Future<std::unique_ptr<Counted>>::value(std::make_unique<Counted>(live))
      .then([&](std::unique_ptr<Counted>&& v) { viaThen = std::move(v); });
  rt.loop().flushMicrotasks();
  EXPECT_TRUE(viaThen);
  EXPECT_EQ(live, 2);

  { auto dropped = Future<std::unique_ptr<Counted>>::value(std::make_unique<Counted>(live)); }
  // The future nobody took destroyed its value, so live drops back to 2.
  EXPECT_EQ(live, 2);
}

TEST_F(FutureTest, CompletingTwiceIsAStateError) {
  Completer<void> c;
  c.complete();
  // A completer settles once; a second complete throws.
  EXPECT_THROW(c.complete(), StateError);
}

TEST_F(FutureTest, AMillionSettledAwaitsDoNotGrowTheStack) {
  auto loop = []() -> Future<long> {
    long sum = 0;
    for (int i = 0; i < 1'000'000; ++i) sum += co_await Future<int>::value(1);
    co_return sum;
  };
  // Each await meets an already settled future; the test passes only if a million of them run to
  // completion.
  auto result = loop();
  rt.loop().flushMicrotasks();
  long sum = 0;
  // Needs its own flush, as the continuation is queued as a microtask too.
  result.then([&](long v) { sum = v; });
  rt.loop().flushMicrotasks();
  EXPECT_EQ(sum, 1'000'000);
}

TEST_F(FutureTest, FutureSettledInATickerCallbackResumesBeforePersistentCallbacks) {
  Completer<void> c;
  auto waiter = [](Future<void> f, std::vector<std::string>& out) -> Future<void> {
    co_await f;
    out.push_back("resumed");
  };
  auto w = waiter(c.future(), log);
  rt.scheduler().addPersistentFrameCallback([&](Duration) { log.push_back("paint"); });
  rt.scheduler().scheduleFrameCallback([&](Duration) {
    log.push_back("tick");
    // The resumption runs in the mid-frame microtask phase, after the transient callbacks and
    // before the persistent ones, so "resumed" falls between "tick" and "paint".
    c.complete();
  });
  rt.pump(20ms);
  EXPECT_EQ(log, (std::vector<std::string>{"tick", "resumed", "paint"}));
}

}  // namespace

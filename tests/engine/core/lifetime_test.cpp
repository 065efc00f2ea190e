/*
 * Tests that a coroutine awaiting through a Lifetime guard resumes only while its owner lives.
 * Owner::readTwice awaits two futures through its guard and logs each resumption. A ScopeExit logs
 * when the coroutine frame is destroyed, so the log vector shared with the fixture records the
 * order of these events. Tests settle futures through Completer and flush the fake runtime's
 * microtasks before reading the log, because resumption is expected only after a flush. The last
 * test checks tokens taken from a lifetime, including one made by copy and one changed by
 * assignment.
 */
#include "engine/core/lifetime.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/debug_log.h"
#include "engine/core/future.h"
#include "engine/core/scope_exit.h"
#include "engine/testing/fake_runtime.h"

using namespace engine;

namespace {

// An owner whose coroutine waits through its lifetime, as a controller waits on a channel.
class Owner {
 public:
  explicit Owner(std::vector<std::string>& log) : _log(log) {}

  Future<int> readTwice(Future<int> first, Future<int> second) {
    // Runs when the frame is destroyed, so the log shows the frame ending after success, after an
    // error and after an ended wait alike.
    const ScopeExit ended([log = &_log] { log->push_back("frame ended"); });
    // If the awaited future fails, the error leaves the coroutine here, before anything is logged,
    // so the second wait is never reached.
    const int a = co_await _lifetime.guard(first);
    _log.push_back("resumed with " + std::to_string(a));
    const int b = co_await _lifetime.guard(second);
    _log.push_back("resumed with " + std::to_string(b));
    co_return a + b;
  }

  Lifetime& lifetime() { return _lifetime; }

 private:
  std::vector<std::string>& _log;
  Lifetime _lifetime;
};

class LifetimeTest : public ::testing::Test {
 protected:
  test::FakeRuntime rt;
  DebugLogCapture capture;
  std::vector<std::string> log;
};

TEST_F(LifetimeTest, AGuardedWaitResumesWithTheValueOrTheErrorWhileTheOwnerLives) {
  Owner owner(log);
  Completer<int> first;
  Completer<int> second;
  // Each step below completes one future and then flushes microtasks, so the coroutine resumes
  // before the next future settles.
  const Future<int> sum = owner.readTwice(first.future(), second.future());
  first.complete(2);
  rt.loop().flushMicrotasks();
  second.complete(3);
  rt.loop().flushMicrotasks();
  EXPECT_EQ(log, (std::vector<std::string>{"resumed with 2", "resumed with 3", "frame ended"}));
  int value = 0;
  sum.then([&](int v) { value = v; });
  rt.loop().flushMicrotasks();
  EXPECT_EQ(value, 5);

  log.clear();
  Completer<int> failing;
  // The second future is already settled with 0, but the first failure ends the coroutine before
  // it is awaited, so only the frame's end is logged.
  const Future<int> failed = owner.readTwice(failing.future(), Future<int>::value(0));
  failing.completeError(StateError("no reply"));
  rt.loop().flushMicrotasks();
  EXPECT_EQ(log, (std::vector<std::string>{"frame ended"}));
  ASSERT_TRUE(failed.isFailed());
  // Marks the failure as read by the test, as the method channel tests do, so it is not reported
  // as unhandled.
  failed.ignore();
  EXPECT_EQ(describeException(failed.errorOrNull()), "Bad state: no reply");
}

// How an owner goes while its coroutine waits.
enum class OwnerEnd { destroyed, ended };

class LifetimeEndTest : public LifetimeTest, public ::testing::WithParamInterface<OwnerEnd> {};

// The code after the wait never runs for an owner that is gone: the coroutine ends where it
// waits, its locals destroyed when the awaited future settles, and its own future is
// abandoned without an unhandled-error report.
TEST_P(LifetimeEndTest, AWaitThatSettlesAfterTheOwnerWentEndsTheCoroutineInsteadOfResumingIt) {
  auto owner = std::make_unique<Owner>(log);
  Completer<int> first;
  // The second future is already settled, so only the first wait can hold the coroutine while the
  // owner goes.
  const Future<int> sum = owner->readTwice(first.future(), Future<int>::value(1));
  // Destroying the Owner also destroys its Lifetime member, and both ways of going are expected to
  // behave the same.
  if (GetParam() == OwnerEnd::destroyed) {
    owner.reset();
  } else {
    owner->lifetime().end();
  }
  rt.loop().flushMicrotasks();
  EXPECT_TRUE(log.empty()) << "the frame waits until its future settles";
  // Settling the awaited future after the owner is gone ends the coroutine instead of resuming it:
  // no "resumed with" line is logged, only the frame's end.
  first.complete(1);
  rt.loop().flushMicrotasks();
  EXPECT_EQ(log, std::vector<std::string>{"frame ended"});
  ASSERT_TRUE(sum.isFailed());
  EXPECT_EQ(describeException(sum.errorOrNull()),
            "Bad state: Future abandoned: its producer was destroyed");
  // gtest evaluates the streamed message only when the expectation fails, and front() is read only
  // then, when the vector is not empty.
  EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
}

INSTANTIATE_TEST_SUITE_P(LifetimeTest, LifetimeEndTest,
                         ::testing::Values(OwnerEnd::destroyed, OwnerEnd::ended),
                         [](const ::testing::TestParamInfo<OwnerEnd>& info) {
                           // Names each instance after how the owner went, so a failing case can
                           // be told from the other in the test output.
                           return info.param == OwnerEnd::destroyed ? "OwnerDestroyed"
                                                                    : "LifetimeEnded";
                         });

TEST_F(LifetimeTest, TokensExpireWithTheirOwnLifetimeOnlyAndACopyIsALifetimeOfItsOwn) {
  // A default-constructed token belongs to no lifetime, so it is never alive.
  EXPECT_FALSE(Lifetime::Token().alive());

  auto original = std::make_unique<Lifetime>();
  const Lifetime::Token originalToken = original->token();
  // Copy construction gives copy a lifetime of its own, so copyToken does not expire with the
  // original.
  Lifetime copy(*original);
  const Lifetime::Token copyToken = copy.token();
  Lifetime assigned;
  const Lifetime::Token assignedToken = assigned.token();
  // Assignment keeps the target's own lifetime, so assignedToken survives the original's
  // destruction below.
  assigned = *original;
  EXPECT_TRUE(originalToken.alive() && copyToken.alive() && assignedToken.alive());

  original.reset();
  EXPECT_TRUE(originalToken.expired());
  EXPECT_TRUE(copyToken.alive());
  EXPECT_TRUE(assignedToken.alive()) << "assignment keeps the target's own lifetime";

  // Ending a lifetime by hand expires the tokens already handed out and every token taken from it
  // afterwards.
  copy.end();
  EXPECT_TRUE(copyToken.expired());
  EXPECT_FALSE(copy.alive());
  EXPECT_TRUE(copy.token().expired()) << "an ended lifetime stays ended";
}

}  // namespace

/*
 * Checks, for each kind of object that can be installed as current, that ScopedCurrent installs
 * it, puts the previous one back when a nested scope closes, and drops one that is destroyed while
 * installed. Each Kind struct gives the typed test its base type, a way to build an instance, and
 * the message current() throws when none is installed. The fixture's fake loop is passed to make
 * because a FrameScheduler is built on a loop. Clock is checked on its own, because it falls back
 * to a system clock.
 */
#include "engine/core/scoped_current.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/errors.h"
#include "engine/core/frame_scheduler.h"
#include "engine/platform/in_process_messenger.h"
#include "engine/testing/fake_clock.h"
#include "engine/testing/fake_event_loop.h"

using namespace engine;

namespace {

// Each kind of current object: how to make one, and what `current()` says without one.
struct LoopKind {
  using Base = EventLoop;
  static std::unique_ptr<EventLoop> make(test::FakeEventLoop&) {
    return std::make_unique<test::FakeEventLoop>();
  }
  static constexpr const char* missing = "No event loop is installed";
};
struct SchedulerKind {
  using Base = FrameScheduler;
  static std::unique_ptr<FrameScheduler> make(test::FakeEventLoop& loop) {
    return std::make_unique<FrameScheduler>(loop);
  }
  static constexpr const char* missing = "No frame scheduler is installed";
};
struct MessengerKind {
  using Base = BinaryMessenger;
  static std::unique_ptr<BinaryMessenger> make(test::FakeEventLoop&) {
    return std::make_unique<InProcessMessenger>();
  }
  static constexpr const char* missing = "No binary messenger is installed";
};

template <typename Kind>
class ScopedCurrentTest : public ::testing::Test {
 protected:
  test::FakeEventLoop loop;
};

using Kinds = ::testing::Types<LoopKind, SchedulerKind, MessengerKind>;
TYPED_TEST_SUITE(ScopedCurrentTest, Kinds);

TYPED_TEST(ScopedCurrentTest, NestedScopesPutThePreviousOneBackAndTheDestroyedOneTakesItselfOut) {
  using T = typename TypeParam::Base;
  EXPECT_FALSE(T::hasCurrent());
  try {
    // current() is expected to throw a StateError carrying the kind's message when nothing is
    // installed.
    T::current();
    ADD_FAILURE() << "current() without one installed";
  } catch (const StateError& e) {
    EXPECT_EQ(std::string(e.what()), TypeParam::missing);
  }

  auto outer = TypeParam::make(this->loop);
  ScopedCurrent<T> outerScope(outer.get());
  {
    auto inner = TypeParam::make(this->loop);
    ScopedCurrent<T> innerScope(inner.get());
    EXPECT_EQ(&T::current(), inner.get());
    // Destroying the installed object while its scope is open must remove it, so current() cannot
    // hand out a dangling reference; when innerScope closes afterwards, outer is current again.
    inner.reset();
    EXPECT_FALSE(T::hasCurrent()) << "destroyed while current, it took itself out";
  }
  EXPECT_EQ(&T::current(), outer.get());
}

TEST(ClockCurrentTest, TheSystemClockIsCurrentUntilAnotherIsInstalledAndAfterItsScope) {
  // With no clock installed, current() still answers with a system clock, so hasCurrent() is false
  // while current() works.
  const Clock* system = &Clock::current();
  EXPECT_FALSE(Clock::hasCurrent());
  test::FakeEventLoop loop;
  test::FakeClock fake(loop);
  {
    ScopedCurrent<Clock> scope(&fake);
    EXPECT_EQ(&Clock::current(), &fake);
  }
  // Closing the scope returns current() to the same system clock object.
  EXPECT_EQ(&Clock::current(), system);
}

}  // namespace

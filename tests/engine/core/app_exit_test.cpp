/*
 * Tests for AppExit, which ends the process by calling a quitter callback with an exit code,
 * driven by the desktop's quit signal (notifyQuitRequested) or by the app (requestQuit). The
 * fixture's quitter records every code in quits, so each test checks whether the process would
 * have ended and with which code. A handler set with setOnQuitRequested runs in place of the
 * immediate quit and must call requestQuit itself, within kQuitHandlerGrace of virtual time on the
 * FakeRuntime. Only the first request counts, and one made before a quitter exists is carried out
 * once one is installed.
 */
#include "engine/core/app_exit.h"

#include <gmock/gmock.h>

#include "engine/core/debug_log.h"
#include "engine/core/errors.h"
#include "engine/testing/fake_runtime.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

// An exit with a host that records the codes it was asked to quit with.
class AppExitTest : public ::testing::Test {
 protected:
  AppExitTest() {
    // Records each quit instead of ending the test process.
    exit.setQuitter([this](int code) { quits.push_back(code); });
  }
  // The destructor body runs before any member is destroyed, so reset happens while rt and quits
  // still exist.
  ~AppExitTest() override { exit.reset(); }

  // Declared before exit, so the runtime is built first and destroyed last.
  test::FakeRuntime rt;
  AppExit exit;
  std::vector<int> quits;
};

TEST_F(AppExitTest, WithoutAQuitHandlerTheDesktopsRequestQuitsWithZeroAtOnce) {
  exit.notifyQuitRequested();
  EXPECT_EQ(quits, std::vector<int>{0});
  EXPECT_EQ(exit.requestedExitCode(), 0);
}

TEST_F(AppExitTest, TheQuitHandlerRunsFirstAndTheProcessEndsWhenItAsksToQuit) {
  int handled = 0;
  exit.setOnQuitRequested([&] { ++handled; });
  exit.notifyQuitRequested();
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(quits.empty()) << "nothing ends before the handler asks to";
  // A logout sends more than one signal: the handler is already at work.
  exit.notifyQuitRequested();
  // The second signal is ignored while the handler is still at work; it is not called again.
  EXPECT_EQ(handled, 1);

  // Later, once the state is stored and the icon removed.
  rt.elapse(300ms);
  exit.requestQuit(0);
  EXPECT_EQ(quits, std::vector<int>{0});
  // The grace timer is cancelled by the handler's quit: no second 0 arrives after 5 s.
  rt.elapse(10s);
  EXPECT_EQ(quits, std::vector<int>{0}) << "the grace period ended with the quit";
}

TEST_F(AppExitTest, OnlyTheFirstRequestCountsAndOneMadeBeforeTheHostRunsIsCarriedOutThen) {
  // With no quitter, requests are held instead of carried out.
  exit.setQuitter(nullptr);
  exit.requestQuit(3);
  // Dropped: the pending 3 was the first request.
  exit.requestQuit(0);
  EXPECT_TRUE(quits.empty());
  // Installing a quitter carries out the held request at once, with its code 3.
  exit.setQuitter([this](int code) { quits.push_back(code); });
  EXPECT_EQ(quits, std::vector<int>{3});
  exit.requestQuit(0);
  // Neither a later request nor a desktop signal quits a second time.
  exit.notifyQuitRequested();
  EXPECT_EQ(quits, std::vector<int>{3});
}

TEST_F(AppExitTest, AHandlerThatNeverQuitsIsGivenFiveSecondsThenTheProcessQuitsWithZero) {
  DebugLogCapture log;
  exit.setOnQuitRequested([] {});
  exit.notifyQuitRequested();
  // One millisecond short of the grace period nothing has happened yet.
  rt.elapse(AppExit::kQuitHandlerGrace - 1ms);
  EXPECT_TRUE(quits.empty());
  rt.elapse(1ms);
  EXPECT_EQ(quits, std::vector<int>{0});
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "AppExit: the quit handler did not quit within 5 s; quitting"});
}

TEST_F(AppExitTest, AHandlerThatThrowsIsLoggedAndTheProcessQuitsWithZero) {
  DebugLogCapture log;
  exit.setOnQuitRequested([] { throw StateError("no store"); });
  exit.notifyQuitRequested();
  // A throwing handler ends the process at once, inside notifyQuitRequested, without waiting for
  // the grace period.
  EXPECT_EQ(quits, std::vector<int>{0});
  ASSERT_EQ(log.lines().size(), 1u);
  // The logged line goes on past the newline, so only its start is compared.
  EXPECT_THAT(log.lines()[0],
              ::testing::StartsWith("AppExit: the quit handler failed: Bad state: no store\n"));
}

TEST_F(AppExitTest, ARemovedHandlerIsNotCalled) {
  int handled = 0;
  exit.setOnQuitRequested([&] { ++handled; });
  EXPECT_TRUE(exit.hasQuitHandler());
  exit.setOnQuitRequested(nullptr);
  EXPECT_FALSE(exit.hasQuitHandler());
  exit.notifyQuitRequested();
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(quits, std::vector<int>{0});
}

}  // namespace

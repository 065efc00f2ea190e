#include "runner/quit_signals.h"

#include <gmock/gmock.h>
#include <signal.h>

#include <QCoreApplication>
#include <cstdlib>
#include <map>
#include <memory>

#include "engine/core/app_exit.h"
#include "engine/core/debug_log.h"
#include "engine/testing/fake_runtime.h"

using namespace tuvo;

namespace {

// The route with the engine's exit recording what it was asked; the signals are raised in this
// process, whose handler has written to the route's pipe by the time `raise` returns.
class QuitSignalRouteTest : public ::testing::Test {
 protected:
  // Each test starts from the default dispositions, whatever the test runner inherited.
  QuitSignalRouteTest() {
    exit.reset();
    exit.setQuitter([this](int code) { quits.push_back(code); });
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (const int signal : kSignals) sigaction(signal, &defaults, &_inherited[signal]);
  }
  ~QuitSignalRouteTest() override {
    exit.reset();
    for (const int signal : kSignals) sigaction(signal, &_inherited[signal], nullptr);
  }

  static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

  // Lets the UI thread read the pipe: a few passes of Qt's event loop, none of which waits.
  void deliver() {
    for (int i = 0; i < 10 && quits.empty() && handled == 0; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
  }

  engine::test::FakeRuntime rt;
  engine::AppExit exit;
  std::vector<int> quits;
  int handled = 0;

 private:
  std::map<int, struct sigaction> _inherited;
};

TEST_F(QuitSignalRouteTest, EachQuitSignalReachesAppsQuitHandlerOnTheUiThread) {
  for (const int signal : kSignals) {
    SCOPED_TRACE(signal);
    exit.reset();
    exit.setQuitter([this](int code) { quits.push_back(code); });
    quits.clear();
    handled = 0;
    bool microtaskRan = false;
    exit.setOnQuitRequested([&] {
      ++handled;
      // What the handler queues runs right after it, as after any task of the loop.
      engine::scheduleMicrotask([&] {
        microtaskRan = true;
        exit.requestQuit(0);
      });
    });
    engine::DebugLogCapture log;
    QuitSignalRoute route(exit);
    ASSERT_EQ(raise(signal), 0);
    EXPECT_EQ(handled, 0) << "nothing runs inside the signal handler";
    deliver();
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(microtaskRan);
    EXPECT_EQ(quits, std::vector<int>{0});
    EXPECT_THAT(log.lines(),
                ::testing::Contains(::testing::EndsWith(" asks the application to quit")));
  }
}

TEST_F(QuitSignalRouteTest, WithoutAQuitHandlerASignalQuitsWithZero) {
  engine::DebugLogCapture log;
  QuitSignalRoute route(exit);
  ASSERT_EQ(raise(SIGTERM), 0);
  deliver();
  EXPECT_EQ(quits, std::vector<int>{0});
}

TEST_F(QuitSignalRouteTest, AHangUpIgnoredAtStartStaysIgnoredAndThePreviousHandlersComeBack) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGHUP, &ignore, nullptr), 0);
  {
    QuitSignalRoute route(exit);
    EXPECT_EQ(route.routedSignals(), (std::vector<int>{SIGTERM, SIGINT}));
    ASSERT_EQ(raise(SIGHUP), 0);
    deliver();
    EXPECT_TRUE(quits.empty());
  }
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

// Before Qt and the engine exist nothing has started that would need an orderly end: the
// process ends with 0 instead of being killed by the signal's default action.
TEST_F(QuitSignalRouteTest, WhileStartingAQuitSignalEndsTheProcessAtOnceWithZero) {
  struct Case {
    int signal;
    const char* line;
  };
  for (const Case& c : {Case{SIGTERM, "Desktop Tuvo: SIGTERM while starting; quitting"},
                        Case{SIGINT, "Desktop Tuvo: SIGINT while starting; quitting"},
                        Case{SIGHUP, "Desktop Tuvo: SIGHUP while starting; quitting"}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EXIT(
        {
          QuitSignalCatcher catcher(QuitSignalCatcher::Mode::exitAtOnce);
          raise(c.signal);
          std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), c.line);
  }
}

// Once the host has handed start-up on to Qt, a signal waits for the loop, whether it came
// before the route existed or after.
TEST_F(QuitSignalRouteTest, ASignalCaughtWhileQtStartsReachesTheEngineOnceTheLoopRuns) {
  engine::DebugLogCapture log;
  auto catcher = std::make_unique<QuitSignalCatcher>(QuitSignalCatcher::Mode::exitAtOnce);
  catcher->setMode(QuitSignalCatcher::Mode::record);
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_TRUE(quits.empty());
  {
    QuitSignalRoute route(std::move(catcher), exit);
    deliver();
    EXPECT_EQ(quits, std::vector<int>{0});
  }

  // A catcher still in its start-up mode is switched by the route that takes it.
  exit.reset();
  exit.setQuitter([this](int code) { quits.push_back(code); });
  quits.clear();
  QuitSignalRoute route(std::make_unique<QuitSignalCatcher>(QuitSignalCatcher::Mode::exitAtOnce),
                        exit);
  ASSERT_EQ(raise(SIGHUP), 0);
  deliver();
  EXPECT_EQ(quits, std::vector<int>{0});
  EXPECT_TRUE(log.contains("Desktop Tuvo: SIGHUP asks the application to quit"));
}

TEST_F(QuitSignalRouteTest, OnlyOneRouteAtATime) {
  QuitSignalRoute route(exit);
  EXPECT_THROW(QuitSignalRoute second(exit), engine::StateError);
  EXPECT_EQ(route.routedSignals().size(), 3u);
}

}  // namespace

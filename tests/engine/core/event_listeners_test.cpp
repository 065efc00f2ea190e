#include "engine/core/event_listeners.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/debug_log.h"
#include "engine/core/errors.h"

using namespace engine;

namespace {

// What a failing listener throws, and the log line that reports it.
struct Failure {
  std::string name;
  std::function<void()> raise;
  std::string line;
};

class EventListenersFailureTest : public ::testing::TestWithParam<Failure> {};

// One listener that fails neither silences the others nor unwinds into the code that
// dispatched the event; the failure is logged as a failing task of the loop is.
TEST_P(EventListenersFailureTest, AFailingListenerIsLoggedAndTheOthersStillHearEveryEvent) {
  DebugLogCapture capture;
  EventListeners<int> listeners;
  std::vector<std::string> heard;
  listeners.add([&](int e) { heard.push_back("first " + std::to_string(e)); });
  listeners.add([&](int) { GetParam().raise(); });
  listeners.add([&](int e) { heard.push_back("last " + std::to_string(e)); });

  EXPECT_NO_THROW(listeners.dispatch(1));
  EXPECT_NO_THROW(listeners.dispatch(2));
  EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "last 1", "first 2", "last 2"}));
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{GetParam().line, GetParam().line}));
}

INSTANTIATE_TEST_SUITE_P(
    EventListenersTest, EventListenersFailureTest,
    ::testing::Values(Failure{"EngineError", [] { throw StateError("window gone"); },
                              "Unhandled error: Bad state: window gone"},
                      Failure{"StdException", [] { throw std::runtime_error("plain"); },
                              "Unhandled error: plain"}),
    [](const ::testing::TestParamInfo<Failure>& info) { return info.param.name; });

TEST(EventListenersTest, AListenerRemovedWhileAnEventIsDeliveredIsSkippedForTheRestOfIt) {
  EventListeners<int> listeners;
  std::vector<std::string> heard;
  EventListeners<int>::ListenerId second = 0;
  listeners.add([&](int) {
    heard.push_back("first");
    listeners.remove(second);
  });
  second = listeners.add([&](int) { heard.push_back("second"); });
  listeners.dispatch(0);
  EXPECT_EQ(heard, std::vector<std::string>{"first"});
}

}  // namespace

/*
 * Tests how MainOverlayWindow answers method calls, using a FakeNativeWindow that records each
 * native call and the input region it ends up with. The same file also tests X11's conversion of a
 * rectangle into an input rectangle, and AppDelegate's answer on the last window closing. Each
 * call goes through handleMethodCall with a RecordingReply that fills an Outcome, and the
 * fixture's call() requires exactly one answer. Tests clear the fake's call list before acting, so
 * they can compare only what that action sent to the window.
 */
#include <gtest/gtest.h>

#include <QRect>
#include <cmath>
#include <functional>
#include <limits>

#include "runner/app_delegate.h"
#include "runner/main_overlay_window.h"
#include "runner/native/fake_native_window.h"
#include "runner/native/x11_native_window.h"

using namespace tuvo;
using engine::EncodableMap;
using engine::EncodableValue;
using native::FakeNativeWindow;
using Calls = std::vector<std::string>;

namespace {

// What one call was answered with.
struct Outcome {
  // kind starts at none, so a handler that never answers is told apart from any real answer.
  // replies counts every answer, so answering twice fails call()'s check as surely as not
  // answering.
  enum Kind { none, success, error, notImplemented } kind = none;
  int replies = 0;
  EncodableValue value;
  std::string code;
  std::optional<std::string> message;
  EncodableValue details;
};

// Writes each answer into an Outcome the caller owns. call() reads that Outcome as soon as
// handleMethodCall returns, so these tests expect the answer to arrive before the call returns.
class RecordingReply : public engine::MethodReply {
 public:
  explicit RecordingReply(Outcome& out) : _out(out) {}
  void success(const EncodableValue& result) override {
    _out.kind = Outcome::success;
    _out.value = result;
    ++_out.replies;
  }
  void error(const std::string& code, const std::optional<std::string>& message,
             const EncodableValue& details) override {
    _out.kind = Outcome::error;
    _out.code = code;
    _out.message = message;
    _out.details = details;
    ++_out.replies;
  }
  void notImplemented() override {
    _out.kind = Outcome::notImplemented;
    ++_out.replies;
  }

 private:
  Outcome& _out;
};

// Builds the map setInteractiveRect expects: the four keys, each given as a double.
EncodableMap rect(double left, double top, double width, double height) {
  return EncodableMap{{"left", left}, {"top", top}, {"width", width}, {"height", height}};
}

EncodableMap companionRect() {
  return rect(101, 153, 98, 147);
}

// The native rectangle the companion's map should become, with the same origin and size and no
// conversion.
const native::Rect kCompanion{101, 153, 98, 147};
// The "nothing takes mouse events" region, which the fake records as "setInputRegion 0,0 -1x-1".
const native::Rect kNothing = native::kNoInput;

class OverlayWindowTest : public ::testing::Test {
 protected:
  // The content view is present and has height 300. The two nullptr arguments give no controller
  // factory and no plug-in registration, and this fixture never calls setUp.
  OverlayWindowTest() {
    auto fake = std::make_unique<FakeNativeWindow>();
    // A raw view of the fake after ownership moves into the window. It is only read while window
    // is still alive.
    native = fake.get();
    native->setContentPresent(true);
    native->setContentHeight(300);
    window = std::make_shared<MainOverlayWindow>(std::move(fake), nullptr, nullptr);
  }

  // Runs one method on the shared window and tags a missing or repeated answer with the method's
  // name.
  Outcome call(const std::string& method, EncodableValue arguments = {}) {
    Outcome out;
    MainOverlayWindow::handleMethodCall(window, engine::MethodCall{method, std::move(arguments)},
                                        std::make_unique<RecordingReply>(out));
    EXPECT_EQ(out.replies, 1) << method;
    return out;
  }

  FakeNativeWindow* native;
  std::shared_ptr<MainOverlayWindow> window;
};

// Click-through is the window's input region: the interactive rectangle while on (nothing
// before a rectangle is known), the whole window while off. Only changes reach the window.
TEST_F(OverlayWindowTest, TheInputRegionIsTheRectangleExactlyWhileClickThroughIsOn) {
  using Region = std::optional<native::Rect>;
  // region is what the fake holds after the step, and calls is what the step alone sent, since
  // calls are cleared first.
  struct Step {
    const char* name;
    std::function<Outcome()> act;
    Outcome::Kind reply;
    Region region;
    Calls calls;
  };
  // The steps share one window and run in order, so each expectation depends on the steps before
  // it. For example, "on again" uses the rectangle stored while click-through was off.
  const std::vector<Step> steps = {
      {"off at first: a second off changes nothing",
       [&] { return call("disableClickThrough"); },
       Outcome::success,
       {},
       {}},
      {"on before any rectangle: nothing takes mouse events",
       [&] { return call("enableClickThrough"); },
       Outcome::success,
       kNothing,
       {"setInputRegion 0,0 -1x-1"}},
      {"a second on", [&] { return call("enableClickThrough"); }, Outcome::success, kNothing, {}},
      {"the companion's rectangle, as sent (top-left origin, y down)",
       [&] { return call("setInteractiveRect", companionRect()); },
       Outcome::success,
       kCompanion,
       {"setInputRegion 101,153 98x147"}},
      {"the same rectangle again",
       [&] { return call("setInteractiveRect", companionRect()); },
       Outcome::success,
       kCompanion,
       {}},
      {"a bad rectangle keeps the last one",
       [&] { return call("setInteractiveRect", EncodableMap{}); },
       Outcome::error,
       kCompanion,
       {}},
      {"off: the whole window takes mouse events",
       [&] { return call("disableClickThrough"); },
       Outcome::success,
       {},
       {"setInputRegion none"}},
      {"a rectangle while off is only stored",
       [&] { return call("setInteractiveRect", rect(0, 100, 300, 200)); },
       Outcome::success,
       {},
       {}},
      {"on again uses it at once",
       [&] { return call("enableClickThrough"); },
       Outcome::success,
       native::Rect{0, 100, 300, 200},
       {"setInputRegion 0,100 300x200"}},
  };
  // Clearing first means an empty calls list proves that a repeated or unchanged request sent
  // nothing to the window.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    native->clearCalls();
    const Outcome out = step.act();
    EXPECT_EQ(out.kind, step.reply);
    if (out.kind == Outcome::success) {
      // Every successful answer here carries a null value.
      EXPECT_TRUE(out.value.isNull());
    }
    EXPECT_EQ(native->inputRegion(), step.region);
    EXPECT_EQ(native->calls(), step.calls);
  }
  // The last step leaves click-through on.
  EXPECT_TRUE(window->clickThroughEnabled());
}

// Without a content view, a known rectangle is not used: the region stays kNoInput even after the
// rectangle is set.
TEST_F(OverlayWindowTest, WithoutAContentViewClickThroughLetsEveryMouseEventPass) {
  native->setContentPresent(false);
  call("setInteractiveRect", companionRect());
  call("enableClickThrough");
  EXPECT_EQ(native->inputRegion(), kNothing);
}

// Click-through is on with the companion's rectangle applied before calls are cleared, so any
// region change from a bad case would show up.
TEST_F(OverlayWindowTest, BadRectangleArgumentsAnswerBadArgsAndKeepThePreviousRectangle) {
  call("enableClickThrough");
  call("setInteractiveRect", companionRect());
  native->clearCalls();

  EncodableMap missingHeight = companionRect();
  missingHeight.erase("height");
  EncodableMap topAsText = companionRect();
  topAsText["top"] = "153";
  // Each case breaks the arguments differently: no value, no keys, a missing key, a string value,
  // a list instead of a map, and a null value.
  const std::vector<std::pair<const char*, EncodableValue>> cases = {
      {"no argument", EncodableValue()},
      {"empty map", EncodableMap{}},
      {"height missing", missingHeight},
      {"top as text", topAsText},
      {"a list", engine::EncodableList{101.0, 153.0, 98.0, 147.0}},
      {"null width", EncodableMap{{"left", 1.0}, {"top", 1.0}, {"width", {}}, {"height", 1.0}}},
  };
  for (const auto& [name, arguments] : cases) {
    const Outcome out = call("setInteractiveRect", arguments);
    EXPECT_EQ(out.kind, Outcome::error) << name;
    EXPECT_EQ(out.code, "bad_args") << name;
    EXPECT_EQ(out.message, "setInteractiveRect requires left/top/width/height") << name;
    EXPECT_TRUE(out.details.isNull()) << name;
  }
  // No bad case reached the window, and the stored rectangle and region are still the companion's.
  EXPECT_TRUE(native->calls().empty());
  EXPECT_TRUE(window->clickThroughEnabled());
  ASSERT_TRUE(window->interactiveRect());
  EXPECT_EQ(window->interactiveRect()->x, 101);
  EXPECT_EQ(window->interactiveRect()->height, 147);
  EXPECT_EQ(native->inputRegion(), kCompanion);
}

// The extra "right" key is ignored. left given as the int 101 is still accepted and stored as
// 101.0.
TEST_F(OverlayWindowTest, ExtraKeysAreIgnoredAndWholeNumbersAreTakenAsDoubles) {
  EncodableMap arguments = companionRect();
  arguments["right"] = 199.0;
  arguments["left"] = 101;
  EXPECT_EQ(call("setInteractiveRect", arguments).kind, Outcome::success);
  EXPECT_EQ(window->interactiveRect()->x, 101.0);
}

// Any set bit counts as down, including 1u << 5 on its own; only 0 reads as up.
TEST_F(OverlayWindowTest, IsMouseButtonDownIsTrueForAnyButtonIncludingRightOrMiddleOnly) {
  const std::vector<std::pair<unsigned, bool>> cases = {
      {0, false},
      {native::kLeftButtonBit, true},
      {native::kRightButtonBit, true},
      {native::kMiddleButtonBit, true},
      {1u << 5, true},
  };
  for (const auto& [buttons, down] : cases) {
    native->setPressedButtons(buttons);
    const Outcome out = call("isMouseButtonDown");
    EXPECT_EQ(out.kind, Outcome::success);
    ASSERT_TRUE(out.value.is<bool>());
    EXPECT_EQ(out.value.as<bool>(), down) << buttons;
  }
}

// Method names are matched exactly. A different case or a longer name answers notImplemented and
// changes neither click-through nor the rectangle.
TEST_F(OverlayWindowTest, ShowInactiveOrdersTheWindowFrontAndUnknownMethodsChangeNothing) {
  EXPECT_EQ(call("showInactive").kind, Outcome::success);
  EXPECT_EQ(native->calls(), (Calls{"orderFrontRegardless"}));
  EXPECT_TRUE(native->visible());

  native->clearCalls();
  EXPECT_EQ(call("EnableClickThrough").kind, Outcome::notImplemented);
  EXPECT_EQ(call("setInteractiveRectangle", companionRect()).kind, Outcome::notImplemented);
  EXPECT_TRUE(native->calls().empty());
  EXPECT_FALSE(window->clickThroughEnabled());
  EXPECT_FALSE(window->interactiveRect());
}

// Once the window is destroyed, every method answers notImplemented exactly once, even those whose
// arguments would otherwise be bad_args.
TEST_F(OverlayWindowTest, AfterTheWindowIsGoneEveryCallIsNotImplemented) {
  call("enableClickThrough");
  // The weak pointer is taken before the reset. expired() then proves that nothing else was
  // keeping the window alive.
  const std::weak_ptr<MainOverlayWindow> weak = window;
  window.reset();
  ASSERT_TRUE(weak.expired());

  for (const auto& [method, arguments] :
       std::vector<std::pair<std::string, EncodableValue>>{{"enableClickThrough", {}},
                                                           {"disableClickThrough", {}},
                                                           {"isMouseButtonDown", {}},
                                                           {"showInactive", {}},
                                                           {"setInteractiveRect", companionRect()},
                                                           {"setInteractiveRect", EncodableMap{}},
                                                           {"setInteractiveRect", {}}}) {
    Outcome out;
    // This calls handleMethodCall with the weak pointer directly, because the fixture's call()
    // uses window, which is now empty.
    MainOverlayWindow::handleMethodCall(weak, engine::MethodCall{method, arguments},
                                        std::make_unique<RecordingReply>(out));
    EXPECT_EQ(out.kind, Outcome::notImplemented) << method;
    EXPECT_EQ(out.replies, 1);
  }
}

// On X11 the region is the device pixels the pointer can be on while it is over the rectangle,
// every edge included.
TEST(X11InputRegionTest, TheInputRectangleHoldsExactlyThePixelsOnTheRectangle) {
  // Edges are included and converted to device pixels. For the companion at scale 1, the right
  // edge is 101+98=199, giving width 199-101+1=99; the bottom is 153+147=300, giving height 148.
  // At scale 2, left 202 to right 398 gives width 197, and top 306 to bottom 600 gives height 295.
  // For {100.5, 0.2, 10, 10}, the left edge moves in to 101 and the right edge 110.5 moves in to
  // 110, giving width 10. For {5.2, 5, 0.5, 1}, the left edge becomes 6 and the right edge becomes
  // 5, so no pixel is left.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    native::Rect region;
    double scale;
    QRect expected;
  };
  const std::vector<Case> cases = {
      {"the companion's rectangle", {101, 153, 98, 147}, 1, QRect(101, 153, 99, 148)},
      {"at two device pixels a point", {101, 153, 98, 147}, 2, QRect(202, 306, 197, 295)},
      {"fractional edges take the pixels inside", {100.5, 0.2, 10, 10}, 1, QRect(101, 1, 10, 10)},
      {"a point", {5, 5, 0, 0}, 1, QRect(5, 5, 1, 1)},
      {"a single pixel", {0, 0, 0, 0}, 1, QRect(0, 0, 1, 1)},
      {"no input", native::kNoInput, 1, QRect()},
      {"a negative width", {101, 153, -98, 147}, 1, QRect()},
      {"a negative height", {101, 153, 98, -147}, 1, QRect()},
      {"no pixel between the edges", {5.2, 5, 0.5, 1}, 1, QRect()},
      {"a width that is not a number", {101, 153, nan, 147}, 1, QRect()},
      {"a left edge that is not a number", {nan, 0, 300, 300}, 1, QRect()},
      {"an endless rectangle stops where X coordinates end",
       {0, 0, inf, 300},
       1,
       QRect(QPoint(0, 0), QPoint(32767, 300))},
  };
  for (const Case& c : cases) {
    // inputRectangle is static, so no X11 window is needed.
    EXPECT_EQ(native::X11NativeWindow::inputRectangle(c.region, c.scale), c.expected) << c.name;
  }
}

// Closing the last window must not end the process.
TEST(AppDelegateTest, KeepsTheProcessRunningAfterTheLastWindowClosed) {
  const AppDelegate delegate;
  EXPECT_FALSE(delegate.applicationShouldTerminateAfterLastWindowClosed());
}

}  // namespace

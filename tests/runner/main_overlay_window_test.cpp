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
using native::EventType;
using native::FakeNativeWindow;
using Calls = std::vector<std::string>;

namespace {

// What one call was answered with.
struct Outcome {
  enum Kind { none, success, error, notImplemented } kind = none;
  int replies = 0;
  EncodableValue value;
  std::string code;
  std::optional<std::string> message;
  EncodableValue details;
};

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

const std::string kMask = std::to_string(MainOverlayWindow::kMonitorMask);

EncodableMap rect(double left, double top, double width, double height) {
  return EncodableMap{{"left", left}, {"top", top}, {"width", width}, {"height", height}};
}

EncodableMap companionRect() {
  return rect(101, 153, 98, 147);
}

class OverlayWindowTest : public ::testing::Test {
 protected:
  OverlayWindowTest() {
    auto fake = std::make_unique<FakeNativeWindow>();
    native = fake.get();
    native->setContentPresent(true);
    native->setContentHeight(300);
    window = std::make_shared<MainOverlayWindow>(std::move(fake), nullptr, nullptr);
  }

  Outcome call(const std::string& method, EncodableValue arguments = {}) {
    Outcome out;
    MainOverlayWindow::handleMethodCall(window, engine::MethodCall{method, std::move(arguments)},
                                        std::make_unique<RecordingReply>(out));
    EXPECT_EQ(out.replies, 1) << method;
    return out;
  }
  void pointerAt(double x, double y) { native->movePointerInWindow({x, y}); }
  // Window on with the companion's rectangle and the pointer outside it; calls cleared.
  void enableWithCompanionRect() {
    pointerAt(10, 10);
    call("enableClickThrough");
    call("setInteractiveRect", companionRect());
    native->clearCalls();
  }

  FakeNativeWindow* native;
  std::shared_ptr<MainOverlayWindow> window;
};

TEST_F(OverlayWindowTest, EnableTurnsOnAcceptsMovesInstallsBothMonitorsAndFollowsThePointerAtOnce) {
  const Outcome out = call("enableClickThrough");
  EXPECT_EQ(out.kind, Outcome::success);
  EXPECT_TRUE(out.value.isNull());
  EXPECT_TRUE(window->clickThroughEnabled());
  // No rectangle yet: the pointer counts as outside, so everything passes through.
  EXPECT_EQ(native->calls(), (Calls{"setAcceptsMouseMovedEvents true", "addGlobalMonitor " + kMask,
                                    "addLocalMonitor " + kMask, "setIgnoresMouseEvents true"}));
  EXPECT_TRUE(window->globalMouseMonitor().has_value());
  EXPECT_TRUE(window->localMouseMonitor().has_value());
}

TEST_F(OverlayWindowTest, SecondEnableInstallsNoFurtherMonitorsAndRepliesSuccess) {
  call("enableClickThrough");
  native->clearCalls();
  EXPECT_EQ(call("enableClickThrough").kind, Outcome::success);
  EXPECT_TRUE(native->calls().empty());
  EXPECT_EQ(native->installedMonitorCount(), 2u);
}

TEST_F(OverlayWindowTest, DisableAfterEnableRemovesGlobalThenLocalAndTakesMouseEventsAgain) {
  enableWithCompanionRect();
  EXPECT_EQ(call("disableClickThrough").kind, Outcome::success);
  EXPECT_EQ(native->calls(), (Calls{"removeMonitor global", "removeMonitor local",
                                    "setClickThroughRegion none", "setIgnoresMouseEvents false"}));
  EXPECT_FALSE(window->clickThroughEnabled());
  EXPECT_FALSE(window->globalMouseMonitor());
  EXPECT_FALSE(window->localMouseMonitor());
  EXPECT_EQ(native->installedMonitorCount(), 0u);

  // Off: movements change nothing. A later enable installs two new monitors.
  native->clearCalls();
  native->sendGlobalEvent(EventType::mouseMoved);
  EXPECT_TRUE(native->calls().empty());
  call("enableClickThrough");
  EXPECT_EQ(native->count("addGlobalMonitor " + kMask), 1);
  EXPECT_EQ(native->count("addLocalMonitor " + kMask), 1);
  EXPECT_EQ(native->installedMonitorCount(), 2u);
}

TEST_F(OverlayWindowTest, DisableWhileOffRepliesSuccessAndLeavesThePropertyUntouched) {
  native->setIgnoresMouseEvents(true);
  native->clearCalls();
  EXPECT_EQ(call("disableClickThrough").kind, Outcome::success);
  EXPECT_TRUE(native->calls().empty());
  EXPECT_TRUE(native->ignoresMouseEvents());
}

TEST_F(OverlayWindowTest, RectangleWhileOffIsStoredWithoutTouchingTheWindowAndUsedByALaterEnable) {
  native->setIgnoresMouseEvents(true);
  native->clearCalls();
  pointerAt(150, 100);
  EXPECT_EQ(call("setInteractiveRect", companionRect()).kind, Outcome::success);
  EXPECT_TRUE(native->calls().empty());
  ASSERT_TRUE(window->interactiveRect());
  EXPECT_EQ(window->interactiveRect()->y, 153);

  call("enableClickThrough");
  EXPECT_EQ(native->calls().back(), "setIgnoresMouseEvents false");
  EXPECT_FALSE(native->ignoresMouseEvents());
}

TEST_F(OverlayWindowTest,
       MovementsSeenByEitherMonitorSwitchTheWindowAtTheFirstEventInsideOrOutside) {
  enableWithCompanionRect();
  EXPECT_TRUE(native->ignoresMouseEvents());

  pointerAt(150, 100);
  native->sendGlobalEvent(EventType::mouseMoved);
  EXPECT_EQ(native->calls(), (Calls{"setIgnoresMouseEvents false"}));

  // Inside and still inside: the property is read, not written again.
  native->sendLocalEvent(EventType::leftMouseDragged);
  EXPECT_EQ(native->calls().size(), 1u);

  pointerAt(250, 100);
  const auto handedBack = native->sendLocalEvent(EventType::mouseMoved);
  ASSERT_TRUE(handedBack);
  EXPECT_EQ(handedBack->type, EventType::mouseMoved);
  EXPECT_EQ(native->calls().back(), "setIgnoresMouseEvents true");

  // Drags with the right button are not among the monitored kinds.
  native->clearCalls();
  pointerAt(150, 100);
  native->sendGlobalEvent(EventType::rightMouseDragged);
  EXPECT_TRUE(native->calls().empty());
  native->sendGlobalEvent(EventType::leftMouseDragged);
  EXPECT_EQ(native->calls(), (Calls{"setIgnoresMouseEvents false"}));
}

TEST_F(OverlayWindowTest, BadRectangleArgumentsAnswerBadArgsAndKeepThePreviousRectangle) {
  enableWithCompanionRect();
  pointerAt(150, 100);
  native->sendGlobalEvent(EventType::mouseMoved);
  native->clearCalls();

  EncodableMap missingHeight = companionRect();
  missingHeight.erase("height");
  EncodableMap topAsText = companionRect();
  topAsText["top"] = "153";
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
  EXPECT_TRUE(native->calls().empty());
  EXPECT_TRUE(window->clickThroughEnabled());
  ASSERT_TRUE(window->interactiveRect());
  EXPECT_EQ(window->interactiveRect()->x, 101);
  EXPECT_EQ(window->interactiveRect()->height, 147);
  EXPECT_TRUE(window->cursorOverInteractiveRect());
}

TEST_F(OverlayWindowTest, ExtraKeysAreIgnoredAndWholeNumbersAreTakenAsDoubles) {
  EncodableMap arguments = companionRect();
  arguments["right"] = 199.0;
  arguments["left"] = 101;
  EXPECT_EQ(call("setInteractiveRect", arguments).kind, Outcome::success);
  EXPECT_EQ(window->interactiveRect()->x, 101.0);
}

struct PointCase {
  double px, py;
  bool over;
};
void PrintTo(const PointCase& c, std::ostream* out) {
  *out << "(" << c.px << ", " << c.py << ") " << (c.over ? "inside" : "outside");
}

class InteractiveRectPointTest : public OverlayWindowTest,
                                 public ::testing::WithParamInterface<PointCase> {};

TEST_P(InteractiveRectPointTest, PointerIsOverTheRectangleExactlyWithinItsFlippedEdges) {
  enableWithCompanionRect();
  const PointCase c = GetParam();
  pointerAt(c.px, c.py);
  native->sendGlobalEvent(EventType::mouseMoved);
  EXPECT_EQ(window->cursorOverInteractiveRect(), c.over);
  EXPECT_EQ(native->ignoresMouseEvents(), !c.over);
}

// Content 300 high, rectangle left 101, top 153, width 98, height 147: x in [101, 199] and
// y (up from the bottom edge) in [0, 147].
INSTANTIATE_TEST_SUITE_P(CompanionRectangle, InteractiveRectPointTest,
                         ::testing::Values(PointCase{101, 0, true}, PointCase{199, 147, true},
                                           PointCase{150, 100, true}, PointCase{100.9, 50, false},
                                           PointCase{150, 147.5, false},
                                           PointCase{200, 10, false}));

TEST_F(OverlayWindowTest, RectanglesWithNegativeOrNaNSizesNeverHoldThePointer) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  enableWithCompanionRect();
  for (const auto& r : {rect(101, 153, -98, 147), rect(101, 153, 98, -147),
                        rect(101, 153, nan, 147), rect(nan, 0, 300, 300)}) {
    ASSERT_EQ(call("setInteractiveRect", r).kind, Outcome::success);
    for (const auto& p : {native::Point{101, 0}, native::Point{100, 10}, native::Point{3, 147},
                          native::Point{101, 147}}) {
      pointerAt(p.x, p.y);
      native->sendGlobalEvent(EventType::mouseMoved);
      EXPECT_TRUE(native->ignoresMouseEvents()) << p.x << "," << p.y;
    }
  }
}

TEST_F(OverlayWindowTest, WithoutAContentViewThePointerCountsAsOutside) {
  native->setContentPresent(false);
  pointerAt(150, 100);
  call("setInteractiveRect", companionRect());
  call("enableClickThrough");
  EXPECT_FALSE(window->cursorOverInteractiveRect());
  EXPECT_TRUE(native->ignoresMouseEvents());
}

// The window walks or is moved while the pointer stays still: the rectangle moves with the
// window, away from under the pointer or onto it.
struct MoveCase {
  const char* name;
  native::Point pointer;  // in the window before the move
  double dx;              // how far the window moves to the right
  bool clickThrough;
  bool ignoresAfter;
  Calls calls;
};

TEST_F(OverlayWindowTest, AWindowMovingUnderAStillPointerIsSwitchedAtOnce) {
  const std::vector<MoveCase> cases = {
      {"the character walks away from under the pointer",
       {150, 100},
       100,
       true,
       true,
       {"setIgnoresMouseEvents true"}},
      {"the character walks in under the pointer",
       {50, 100},
       -100,
       true,
       false,
       {"setIgnoresMouseEvents false"}},
      {"a step that keeps the pointer on the character", {150, 100}, 10, true, false, {}},
      {"click-through off: the window is left alone", {150, 100}, 100, false, false, {}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    native->setInitialFrame({100, 400, 300, 300});
    call("setInteractiveRect", companionRect());
    call(c.clickThrough ? "enableClickThrough" : "disableClickThrough");
    native->setIgnoresMouseEvents(false);
    pointerAt(c.pointer.x, c.pointer.y);
    native->sendGlobalEvent(EventType::mouseMoved);
    native->clearCalls();

    native->moveWindowTo({100 + c.dx, 400});
    EXPECT_EQ(native->calls(), c.calls);
    EXPECT_EQ(native->ignoresMouseEvents(), c.ignoresAfter);
    call("disableClickThrough");
  }
}

TEST_F(OverlayWindowTest, TheRectangleIsTheWindowsInputRegionExactlyWhileClickThroughIsOn) {
  using Region = std::optional<native::Rect>;
  const auto is = [](const Region& got, const Region& want) {
    if (!got || !want) return got.has_value() == want.has_value();
    return got->x == want->x && got->y == want->y && got->width == want->width &&
           got->height == want->height;
  };
  const native::Rect companion{101, 0, 98, 147};  // up from the bottom edge of 300
  struct Step {
    const char* name;
    std::function<void()> act;
    Region region;
    Calls calls;
  };
  const std::vector<Step> steps = {
      {"a rectangle while off", [&] { call("setInteractiveRect", companionRect()); }, {}, {}},
      {"on",
       [&] { call("enableClickThrough"); },
       companion,
       {"setAcceptsMouseMovedEvents true", "addGlobalMonitor " + kMask, "addLocalMonitor " + kMask,
        "setClickThroughRegion 101,0 98x147", "setIgnoresMouseEvents true"}},
      {"a new rectangle",
       [&] { call("setInteractiveRect", rect(0, 100, 300, 200)); },
       native::Rect{0, 0, 300, 200},
       // and it now holds the pointer
       {"setClickThroughRegion 0,0 300x200", "setIgnoresMouseEvents false"}},
      {"the same rectangle again",
       [&] { call("setInteractiveRect", rect(0, 100, 300, 200)); },
       native::Rect{0, 0, 300, 200},
       {}},
      {"a bad rectangle",
       [&] { call("setInteractiveRect", EncodableMap{}); },
       native::Rect{0, 0, 300, 200},
       {}},
      {"off",
       [&] { call("disableClickThrough"); },
       {},
       {"removeMonitor global", "removeMonitor local", "setClickThroughRegion none",
        "setIgnoresMouseEvents false"}},
  };
  pointerAt(10, 10);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    native->clearCalls();
    step.act();
    EXPECT_TRUE(is(native->clickThroughRegion(), step.region));
    EXPECT_EQ(native->calls(), step.calls);
  }
}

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

TEST_F(OverlayWindowTest, MonitorsWithoutTokensLeaveTheFieldsAbsentAndTheWindowStillFollows) {
  native->setMonitorsGiveNoToken(true);
  pointerAt(150, 100);
  call("setInteractiveRect", companionRect());
  call("enableClickThrough");
  EXPECT_FALSE(window->globalMouseMonitor());
  EXPECT_FALSE(window->localMouseMonitor());
  native->clearCalls();
  EXPECT_EQ(call("disableClickThrough").kind, Outcome::success);
  EXPECT_EQ(native->calls(), (Calls{"setClickThroughRegion none", "setIgnoresMouseEvents false"}));
}

TEST_F(OverlayWindowTest, AfterTheWindowIsGoneEveryCallIsNotImplementedAndMonitorsDoNothing) {
  enableWithCompanionRect();
  auto handlers = native->handlersEverInstalled();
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
    MainOverlayWindow::handleMethodCall(weak, engine::MethodCall{method, arguments},
                                        std::make_unique<RecordingReply>(out));
    EXPECT_EQ(out.kind, Outcome::notImplemented) << method;
    EXPECT_EQ(out.replies, 1);
  }
  ASSERT_EQ(handlers->global.size(), 1u);
  handlers->global[0](native::MouseEvent{EventType::mouseMoved});
  const auto handedBack = handlers->local[0](native::MouseEvent{EventType::leftMouseDragged});
  ASSERT_TRUE(handedBack);
  EXPECT_EQ(handedBack->type, EventType::leftMouseDragged);
}

TEST(OverlayWindowLifetime, GoingAwayRemovesTheGlobalThenTheLocalMonitor) {
  auto calls = std::make_shared<Calls>();
  auto window = std::make_shared<MainOverlayWindow>(std::make_unique<FakeNativeWindow>(calls),
                                                    nullptr, nullptr);
  window->enableClickThrough();
  calls->clear();
  window.reset();
  EXPECT_EQ(*calls, (Calls{"removeMonitor global", "removeMonitor local"}));
}

// On X11 the region is the device pixels the pointer can be on while it is over the rectangle,
// every edge included, in rows counted down from the window's top.
TEST(X11InputRegionTest, TheInputRectangleHoldsExactlyThePixelsOnTheRectangle) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    native::Rect region;
    double height, scale;
    QRect expected;
  };
  const std::vector<Case> cases = {
      {"the companion's rectangle", {101, 0, 98, 147}, 300, 1, QRect(101, 153, 99, 148)},
      {"at two device pixels a point", {101, 0, 98, 147}, 300, 2, QRect(202, 306, 197, 295)},
      {"fractional edges take the pixels inside",
       {100.5, 0.2, 10, 10},
       300,
       1,
       QRect(101, 290, 10, 10)},
      {"a point", {5, 5, 0, 0}, 300, 1, QRect(5, 295, 1, 1)},
      {"a negative width", {101, 0, -98, 147}, 300, 1, QRect()},
      {"a negative height", {101, 0, 98, -147}, 300, 1, QRect()},
      {"no pixel between the edges", {5.2, 5, 0.5, 1}, 300, 1, QRect()},
      {"a width that is not a number", {101, 0, nan, 147}, 300, 1, QRect()},
      {"a left edge that is not a number", {nan, 0, 300, 300}, 300, 1, QRect()},
      {"an endless rectangle stops where X coordinates end",
       {0, 0, inf, 300},
       300,
       1,
       QRect(QPoint(0, 0), QPoint(32767, 300))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(native::X11NativeWindow::inputRectangle(c.region, c.height, c.scale), c.expected)
        << c.name;
  }
}

TEST(AppDelegateTest, KeepsTheProcessRunningAfterTheLastWindowClosed) {
  const AppDelegate delegate;
  EXPECT_FALSE(delegate.applicationShouldTerminateAfterLastWindowClosed());
  EXPECT_TRUE(delegate.applicationSupportsSecureRestorableState());
}

}  // namespace

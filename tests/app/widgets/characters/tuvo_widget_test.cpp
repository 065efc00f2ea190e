/*
 * Drives TuvoWidget through the ViewFixture's runtime, asset directory and log. Each test writes a
 * sprite sheet and frame list, makes a view with a flow machine, settles it until loading is over,
 * then pumps time with rt and inspects the controller, log lines, atlas reference counts and
 * rendered pixels. The fixture's props send each flow state the view reports into `states`, so
 * tests can assert the order in which states were entered. Scopes placed above the view supply the
 * lifecycle, theme, page route, ticker switch or other services, and show how the view follows
 * each one.
 */
#include "app/widgets/characters/tuvo_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <cmath>
#include <limits>
#include <set>

#include "app/core/widgets/theme.h"
#include "engine/widgets/page_route.h"
#include "engine/widgets/ticker_mode_scope.h"
#include "tests/app/widgets/characters/view_fixture.h"

namespace tuvo {
namespace {

using namespace std::chrono_literals;
using test::clipTable;
using test::loopMachine;
using test::span;

// Opaque ARGB colours; the checker sheet draws frame 0 in red and blue and frame 1 in green and
// yellow.
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kYellow = 0xFFFFFF00;

const char* kImage = "assets/test/sheet.png";
const char* kJson = "assets/test/sheet.json";

// A sheet of two 100 × 200 frames, each a one-pixel checkerboard of two colours: any
// smoothing while scaling would blend them.
QImage checkerSheet() {
  QImage image(200, 200, QImage::Format_ARGB32);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      const bool odd = (x + y) % 2;
      // Sheet columns below 100 form frame 0 and the rest form frame 1; the parity of x + y flips
      // at every pixel in both directions.
      image.setPixel(x, y, x < 100 ? (odd ? kBlue : kRed) : (odd ? kYellow : kGreen));
    }
  }
  return image;
}

class TuvoWidgetTest : public test::ViewFixture {
 protected:
  TuvoWidgetTest() {
    writeImage(kImage, checkerSheet());
    // Two sprites side by side, matching the two halves of checkerSheet.
    writeAsset(kJson, R"({"sprites": [{"x": 0, "y": 0, "width": 100, "height": 200},
                                       {"x": 100, "y": 0, "width": 100, "height": 200}]})");
  }

  TuvoWidget::Props props(std::shared_ptr<const FlowMachine> machine) {
    TuvoWidget::Props p;
    p.spec = spec;
    p.displayName = "Dravit";
    p.height = 210;
    p.speed = 1.0;
    p.flowMachine = std::move(machine);
    // Appends each entered state's name in order, so `states` records the whole run of the flow.
    p.onFlowState = [this](const std::string& name) { states.push_back(name); };
    return p;
  }

  // A view made and loaded in `parent` (the window by default).
  TuvoWidget* readyView(std::shared_ptr<const FlowMachine> machine, QWidget* parent = nullptr) {
    auto* view = new TuvoWidget(props(std::move(machine)), parent ? parent : &window);
    settle();
    // ASSERT_* cannot be used in a function that returns a value, so a missing controller is only
    // recorded and the view is still returned.
    EXPECT_TRUE(view->controller());
    return view;
  }

  // Clip "a" alternates frames 0 and 1, two steps each; clip "b" holds frame 1 alone.
  ClipTableRef clips = clipTable({
      {"a", SpriteClip{std::nullopt, span({0, 1}, {2, 2}), std::nullopt}},
      {"b", SpriteClip{std::nullopt, span({1}, {2}), std::nullopt}},
  });
  // Tests may replace spec.clips before making a view, because props() copies spec at that moment.
  TuvoSpec spec{kImage, kJson, clips};
  std::vector<std::string> states;
};

TEST_F(TuvoWidgetTest,
       TheFirstViewShowsTheIndicatorWhileLoadingAndASecondViewOfTheSheetStartsAtOnce) {
  // The first view of the sheet has to read the assets, so it starts out loading.
  auto* first = new TuvoWidget(props(loopMachine("play", "a")), &window);
  EXPECT_TRUE(first->loading());
  // Built before the load's continuation ran: the progress indicator.
  engine::Component::flushBuilds();
  EXPECT_TRUE(first->showsProgressIndicator());
  settle();
  EXPECT_FALSE(first->loading());
  EXPECT_FALSE(first->showsProgressIndicator());
  ASSERT_NE(first->frameView(), nullptr);
  EXPECT_EQ(states, std::vector<std::string>{"play"});

  log.clear();
  auto* second = new TuvoWidget(props(loopMachine("play", "a")), &window);
  // Set up synchronously, without reading the assets and without a loading frame.
  EXPECT_TRUE(log.contains("TuvoWidget: Ready!"));
  EXPECT_FALSE(second->loading());
  // The second view shares the first one's atlas: the cache now holds two references but has
  // decoded only one image.
  EXPECT_EQ(second->controller()->atlas(), first->controller()->atlas());
  EXPECT_EQ(atlases().refCount(kImage), 2);
  EXPECT_EQ(atlases().liveImageCount(), 1u);
  rt.pumpFrame();
  EXPECT_FALSE(second->showsProgressIndicator());
  EXPECT_NE(second->frameView(), nullptr);
  // The synchronous setup starts the flow and resumes playback before it reports ready, all
  // without a loading step.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "TuvoWidget: Starting flow machine",
                             "🎬 TuvoWidget: RESUMING (manuallyPaused=false, routeActive=true)",
                             "TuvoWidget: Ready!",
                         }));

  // Each deletion gives back exactly one reference; the count reaches zero only when both views
  // are gone.
  delete first;
  EXPECT_EQ(atlases().refCount(kImage), 1);
  delete second;
  EXPECT_EQ(atlases().refCount(kImage), 0);
}

TEST_F(TuvoWidgetTest, TheViewPaintsTheFrameContainFittedAndUnsmoothed) {
  TuvoWidget* view = readyView(loopMachine("play", "a"));
  ASSERT_EQ(view->size(), QSize(140, 210));
  const QImage image = test::renderTransparent(view);

  // A 100 × 200 frame in 140 × 210: scale 1.05, drawn 105 × 210 from left 17.5.
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  }
  // Frame 0 has only red and blue, and 0 is the transparent margin; any other colour would mean
  // the scaling blended pixels.
  EXPECT_EQ(colours, (std::set<QRgb>{0u, kRed, kBlue})) << "only the sheet's own colours";
  // The drawn frame spans x from 17.5 to 122.5, so columns 17 and 122 are only partly covered; the
  // checks sit one pixel outside each edge.
  for (int y : {0, 105, 209}) {
    EXPECT_EQ(qAlpha(image.pixel(16, y)), 0) << y;
    EXPECT_EQ(qAlpha(image.pixel(18, y)), 255) << y;
    EXPECT_EQ(qAlpha(image.pixel(121, y)), 255) << y;
    EXPECT_EQ(qAlpha(image.pixel(123, y)), 0) << y;
  }
}

TEST(TuvoWidgetFitRect, ScalesToFitCentredAndTakesTheHeightRatioOnTiesAndNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    QSizeF box, frame;
    QRectF expected;
  };
  // Each rect is the frame scaled by the smaller of the width and height ratios, then centred. For
  // example, 200 × 100 in 140 × 210 takes 0.7 rather than 2.1, giving 140 × 70 placed at top (210
  // − 70) / 2 = 70.
  const Case cases[] = {
      {{140, 210}, {100, 200}, QRectF(17.5, 0, 105, 210)},
      {{140, 210}, {200, 100}, QRectF(0, 70, 140, 70)},
      {{140, 210}, {70, 105}, QRectF(0, 0, 140, 210)},  // equal ratios
      {{140, 210}, {140, 210}, QRectF(0, 0, 140, 210)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TuvoWidget::_fitRect(c.box, c.frame), c.expected)
        << c.frame.width() << "x" << c.frame.height();
  }
  // 0 / 0 in the width: the height ratio (2) decides.
  const QRectF zeroWidth = TuvoWidget::_fitRect({0, 200}, {0, 100});
  EXPECT_DOUBLE_EQ(zeroWidth.height(), 200);
  EXPECT_DOUBLE_EQ(zeroWidth.top(), 0);
  // 0 / 0 in the height: the NaN height ratio is taken.
  EXPECT_TRUE(std::isnan(TuvoWidget::_fitRect({200, 0}, {100, 0}).width()));
  // With a NaN box width the left edge is NaN whichever ratio is chosen, as in the cases above it
  // is (box width − drawn width) / 2.
  EXPECT_TRUE(std::isnan(TuvoWidget::_fitRect({nan, 10}, {1, 1}).left()));
}

TEST_F(TuvoWidgetTest, ABadFrameListShowsTheFailureTextInTheErrorColourAndRunsNoFlow) {
  // An empty sprite list counts as a failed load, not as a sheet with no frames.
  writeAsset(kJson, R"({"sprites": []})");
  TuvoWidget::Props fennu = props(loopMachine("play", "a"));
  fennu.displayName = "Fennu";
  auto* view = new TuvoWidget(fennu, &window);
  settle();
  EXPECT_FALSE(view->loading());
  EXPECT_TRUE(view->error());
  EXPECT_FALSE(view->controller());
  EXPECT_TRUE(states.empty());
  auto* label = view->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Failed to load Fennu");
  // Plain text format makes any markup in the display name show literally.
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), 0xFFB00020u);
  const QImage image = test::renderTransparent(view);
  bool errorPixel = false;
  // The scan stops at the first pixel in the exact error colour, which shows the label really
  // painted its text.
  for (int y = 0; y < image.height() && !errorPixel; ++y) {
    for (int x = 0; x < image.width() && !errorPixel; ++x) {
      errorPixel = image.pixel(x, y) == 0xFFB00020u;
    }
  }
  EXPECT_TRUE(errorPixel);
  // No flow, no frames: nothing is left to do.
  EXPECT_EQ(rt.pump(1s), 0u);
}

TEST_F(TuvoWidgetTest, TheFailureTextTakesTheErrorColourOfTheThemeAboveIt) {
  // Precondition: the window's default theme has the error colour that the previous test expects.
  EXPECT_EQ(Theme::of(&window).colorScheme.error.rgba(), 0xFFB00020u);
  Theme theme;
  theme.colorScheme.error = QColor::fromRgba(0xFF123456);
  auto* scope = new ThemeScope({theme}, &window);
  writeAsset(kJson, "not json");
  auto* view = new TuvoWidget(props(loopMachine("play", "a")), scope);
  settle();
  EXPECT_EQ(Theme::of(view).colorScheme.error.rgba(), 0xFF123456u);
  auto* label = view->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Failed to load Dravit");
  EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), 0xFF123456u);

  // A new theme reaches the text with the next frame.
  theme.colorScheme.error = QColor::fromRgba(0xFF654321);
  // Only the scope's props change; the label keeps its text and takes the new colour once the next
  // frame is settled.
  scope->setProps({theme});
  settle();
  EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), 0xFF654321u);
}

TEST_F(TuvoWidgetTest, TheLifecyclePausesAndResumesTheAnimationAndLogsEachChange) {
  TuvoWidget* view = readyView(loopMachine("play", "a"));
  auto& lifecycle = own.lifecycle;
  log.clear();

  // Neither of these states pauses the view or writes a log line.
  for (auto state : {engine::AppLifecycleState::inactive, engine::AppLifecycleState::hidden}) {
    lifecycle.setState(state);
  }
  EXPECT_TRUE(log.lines().empty());

  lifecycle.setState(engine::AppLifecycleState::paused);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "🎬 TuvoWidget: lifecycle paused (app backgrounded)",
                             "🎬 TuvoWidget: PAUSING (manuallyPaused=false, routeActive=false)",
                         }));
  // A paused lifecycle makes the route count as inactive, and that inactive route is what freezes
  // the frame and the repaints below.
  EXPECT_FALSE(view->routeActive());
  const int frame = view->controller()->currentFrameIndex();
  const int repaints = view->frameRepaints();
  rt.pump(1s);
  EXPECT_EQ(view->controller()->currentFrameIndex(), frame);
  EXPECT_EQ(view->frameRepaints(), repaints);

  log.clear();
  lifecycle.setState(engine::AppLifecycleState::resumed);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "🎬 TuvoWidget: lifecycle resumed (app foregrounded)",
                             "🎬 TuvoWidget: RESUMING (manuallyPaused=false, routeActive=true)",
                         }));
  rt.pump(1s);
  EXPECT_GT(view->frameRepaints(), repaints);
  // Resuming continues the running flow instead of starting it again, so no second "play" is
  // reported.
  EXPECT_EQ(states, std::vector<std::string>{"play"});
}

TEST_F(TuvoWidgetTest, ANewMachineWhilePausedStopsTheOldFlowAndStartsOnResume) {
  TuvoWidget* view = readyView(loopMachine("play", "a"));
  own.lifecycle.setState(engine::AppLifecycleState::paused);
  log.clear();

  // A new machine arriving while the route is inactive stops the old flow at once but postpones
  // the new one.
  view->setProps(props(loopMachine("other", "b")));
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"TuvoWidget: Route not active; deferring playback."});
  EXPECT_FALSE(view->flowController());
  EXPECT_FALSE(view->controller()->isActive());
  EXPECT_EQ(states, std::vector<std::string>{"play"});

  // The postponed machine starts on resume and reports its first state after the old one.
  own.lifecycle.setState(engine::AppLifecycleState::resumed);
  EXPECT_TRUE(log.contains("TuvoWidget: Starting flow machine"));
  EXPECT_EQ(states, (std::vector<std::string>{"play", "other"}));
  EXPECT_EQ(view->flowMachine(), view->props().flowMachine);

  // The same machine again: the running flow is left alone.
  const auto running = view->flowController();
  // Identical props keep the same flow controller object, so the run is not restarted.
  view->setProps(view->props());
  EXPECT_EQ(view->flowController(), running);
}

// The timed state's exit is the animator's to make at its instant; with the view gone it is
// dropped with the controller, and no timer is left at the instant.
TEST_F(TuvoWidgetTest, DisposingDuringATimedStateCancelsItsExitAndGivesTheSheetBack) {
  auto machine = std::make_shared<const FlowMachine>(
      "wait", std::vector<std::pair<std::string, StateDef>>{
                  {"wait", StateDef{std::make_shared<PlayForDurationFinishFrame>(
                                        "a", [](FlowContext&) { return engine::Duration(5s); }),
                                    "after",
                                    {}}},
                  {"after", StateDef{std::make_shared<PlayLoop>("b"), {}, {}}},
              });
  TuvoWidget* view = readyView(machine);
  rt.pump(1s);
  // One second of the five has passed, so the exit would fall 4,000,000 µs after now.
  const std::int64_t exitAt = rt.loop().nowMicros() + 4'000'000;
  ASSERT_EQ(states, std::vector<std::string>{"wait"});

  delete view;
  EXPECT_EQ(atlases().refCount(kImage), 0);
  // A 20 ms tolerance around the exit instant; timers due at other times are allowed.
  for (std::int64_t t : rt.loop().pendingTimerDueTimes()) EXPECT_GT(std::llabs(t - exitAt), 20'000);
  rt.pump(10s);
  // Had the exit fired, "after" would have been appended.
  EXPECT_EQ(states, std::vector<std::string>{"wait"});
}

TEST_F(TuvoWidgetTest, AMachineThatEndsLeavesTheControllerIdleAndTheNextBuildShowsFrameZero) {
  auto machine = std::make_shared<const FlowMachine>(
      "once", std::vector<std::pair<std::string, StateDef>>{
                  {"once", StateDef{std::make_shared<PlayOneLoop>("b"), {}, {}}}});
  TuvoWidget* view = readyView(machine);
  // Clip "b" shows frame 1. The box centre maps to sheet pixel (150, 100), whose even x + y gives
  // green; the OR forces the alpha to opaque for the comparison.
  EXPECT_EQ(test::renderTransparent(view).pixel(70, 105) | 0xFF000000, kGreen | 0xFF000000);
  rt.pump(1s);
  // PlayOneLoop has no next state, so after its single pass the machine ends and the controller
  // goes idle.
  EXPECT_FALSE(view->controller()->isActive());
  // A stop tells nobody: the frame changes with the next build.
  view->markNeedsBuild();
  rt.pumpFrame();
  const QRgb shown = test::renderTransparent(view).pixel(70, 105);
  // Either checker colour of frame 0 is accepted, so the check does not depend on the exact pixel
  // that gets sampled.
  EXPECT_TRUE(shown == kRed || shown == kBlue);
}

TEST_F(TuvoWidgetTest, AFrameBeyondTheSheetKeepsTheLastFrameShownAndIsLoggedOnce) {
  // The sheet has frames 0 and 1; the clip goes on to a frame 7 that it does not have.
  spec.clips =
      clipTable({{"beyond", SpriteClip{std::nullopt, span({1, 7, 0}, {2, 2, 2}), std::nullopt}}});
  TuvoWidget* view = readyView(loopMachine("play", "beyond"));
  // Pumps 16 ms at a time, up to 200 times, until the controller reports `frame`.
  auto advanceTo = [&](int frame) {
    for (int i = 0; i < 200 && view->controller()->currentFrameIndex() != frame; ++i) {
      rt.pump(16ms);
    }
    ASSERT_EQ(view->controller()->currentFrameIndex(), frame);
  };
  // The box centre is green on frame 1 and red on frame 0, so one pixel tells the two frames
  // apart.
  auto shown = [&] { return test::renderTransparent(view).pixel(70, 105) | 0xFF000000; };
  const std::vector<std::string> once = {
      "TuvoWidget: clip \"beyond\" of Dravit names frame 7, which is not on its sheet (Frame "
      "index 7 is out of range (0-1)); the last frame stays"};

  EXPECT_EQ(shown(), kGreen | 0xFF000000) << "frame 1";
  // The controller reports index 7 even though the sheet cannot draw it.
  advanceTo(7);
  EXPECT_EQ(shown(), kGreen | 0xFF000000) << "still frame 1";
  EXPECT_EQ(linesWith("names frame"), once);
  advanceTo(0);
  EXPECT_EQ(shown(), kRed | 0xFF000000);
  // The next rounds of the loop log nothing more.
  for (int round = 0; round < 3; ++round) {
    advanceTo(1);
    advanceTo(7);
    EXPECT_EQ(shown(), kGreen | 0xFF000000) << round;
  }
  EXPECT_EQ(linesWith("names frame"), once);
}

TEST_F(TuvoWidgetTest, AHandOverRunsTheNewMachineAndReportsItsFirstStateBeforeTheSwitch) {
  // `next` is copied into the lambda by value, and the lambda returns a copy of it on each
  // request.
  FlowMachine next("second", {{"second", StateDef{std::make_shared<PlayLoop>("b"), {}, {}}}});
  auto machine = std::make_shared<const FlowMachine>(
      "first",
      std::vector<std::pair<std::string, StateDef>>{
          {"first", StateDef{std::make_shared<PlayOneLoop>("a"), "switch", {}}},
          {"switch", StateDef{std::make_shared<RequestFlow>([next] { return next; }), {}, {}}},
      });
  TuvoWidget* view = readyView(machine);
  rt.pump(1s);
  // The new machine's first state is reported before "switch", the state that asked for the
  // hand-over.
  EXPECT_EQ(states, (std::vector<std::string>{"first", "second", "switch"}));
  EXPECT_EQ(view->flowMachine()->initial(), "second");
  // The props keep the machine they were given, while flowMachine() reports the one now running.
  EXPECT_EQ(view->props().flowMachine, machine);
  EXPECT_EQ(view->controller()->animator().currentClip(), "b");
}

TEST_F(TuvoWidgetTest, AHandOverFromTheFirstStateKeepsTheNewRunNotTheStoppedOne) {
  FlowMachine next("second", {{"second", StateDef{std::make_shared<PlayLoop>("b"), {}, {}}}});
  auto machine = std::make_shared<const FlowMachine>(
      "switch",
      std::vector<std::pair<std::string, StateDef>>{
          {"switch", StateDef{std::make_shared<RequestFlow>([next] { return next; }), {}, {}}}});
  TuvoWidget* view = readyView(machine);
  // Starting in the hand-over state still ends with the new machine's run kept as the flow
  // controller.
  EXPECT_EQ(states, (std::vector<std::string>{"second", "switch"}));
  ASSERT_TRUE(view->flowController());
  EXPECT_EQ(view->flowController()->machine().initial(), "second");
  // The kept run is the one that can be stopped: a new machine stops the loop.
  view->setProps(props(loopMachine("third", "a")));
  EXPECT_EQ(states.back(), "third");
  EXPECT_EQ(view->controller()->animator().currentClip(), "a");
}

TEST_F(TuvoWidgetTest, AViewUnderAPageRouteSubscribesWhenPlacedAndUnsubscribesWhenDisposed) {
  engine::PageRoute route(&window);
  // The view is placed directly under the route, which subscribes it once it is built.
  TuvoWidget* view = readyView(loopMachine("play", "a"), &route);
  EXPECT_TRUE(route.isSubscribed(view));
  EXPECT_EQ(linesWith("didPush"),
            std::vector<std::string>{"🎬 TuvoWidget: didPush (this route is now top)"});
  delete view;
  // Deletion removes the subscription; the pointer is only compared, never dereferenced.
  EXPECT_FALSE(route.isSubscribed(view));

  // Without a page route above, nothing subscribes and the route counts as active.
  TuvoWidget* alone = readyView(loopMachine("play", "a"));
  EXPECT_EQ(alone->subscribedRoute(), nullptr);
  EXPECT_TRUE(alone->routeActive());
}

// Views under services of another application (another engine in the process) share neither
// its sheets nor its lifecycle.
TEST_F(TuvoWidgetTest, AViewUnderOtherServicesLoadsIntoTheirCacheAndFollowsTheirLifecycle) {
  test::TestServices other(rt.messenger(), dir.path().toStdString());
  // Set to resumed first, so the pause below is a real change of state for the view there.
  other.lifecycle.setState(engine::AppLifecycleState::resumed);
  AppServicesScope otherWindow(other.services());
  TuvoWidget* here = readyView(loopMachine("play", "a"));
  TuvoWidget* there = readyView(loopMachine("play", "a"), &otherWindow);
  EXPECT_EQ(atlases().refCount(kImage), 1);
  EXPECT_EQ(other.atlases->refCount(kImage), 1);
  EXPECT_NE(here->controller()->atlas(), there->controller()->atlas());
  // Each cache decoded the same file once, giving separate atlases.
  EXPECT_EQ(atlases().liveImageCount(), 1u);  // each cache decoded the sheet once
  EXPECT_EQ(other.atlases->liveImageCount(), 1u);

  other.lifecycle.setState(engine::AppLifecycleState::paused);
  EXPECT_FALSE(there->routeActive());
  EXPECT_TRUE(here->routeActive());

  delete there;
  // The view there held only the other cache's sheet, so deleting it empties that cache and leaves
  // the main one untouched.
  EXPECT_EQ(other.atlases->heldCount(), 0u);
  EXPECT_EQ(atlases().refCount(kImage), 1);
}

TEST_F(TuvoWidgetTest, AViewRemovedWhileLoadingGivesTheSheetBackAndDropsALateError) {
  auto* view = new TuvoWidget(props(loopMachine("play", "a")), &window);
  // Deleted before settle(), so the load's continuation runs after the view is gone.
  delete view;
  settle();
  EXPECT_EQ(atlases().refCount(kImage), 0);
  EXPECT_TRUE(states.empty());

  writeAsset(kJson, "not json");
  int reported = 0;
  // Counts errors that reach the engine's unhandled-error hook; the late parse failure must not
  // reach it.
  engine::setUnhandledErrorHandler([&](std::exception_ptr) { ++reported; });
  auto* failing = new TuvoWidget(props(loopMachine("play", "a")), &window);
  delete failing;
  settle();
  // Cleared because the handler captures the local `reported` by reference, which is destroyed at
  // the end of this test.
  engine::setUnhandledErrorHandler(nullptr);
  EXPECT_EQ(reported, 0);
  EXPECT_TRUE(states.empty());
}

TEST_F(TuvoWidgetTest, TheAnimationStandsStillWhileTheEnclosingTickerSwitchIsOff) {
  auto* scope = new engine::TickerModeScope(&window);
  TuvoWidget* view = readyView(loopMachine("play", "a"), scope);
  const int repaints = view->frameRepaints();
  scope->setTickersEnabled(false);
  // A disabled ticker leaves the runtime nothing to run, so the pump returns 0 and no frame is
  // painted.
  EXPECT_EQ(rt.pump(2s), 0u);
  EXPECT_EQ(view->frameRepaints(), repaints);
  scope->setTickersEnabled(true);
  rt.pump(1s);
  EXPECT_GT(view->frameRepaints(), repaints);
}

// Records the areas a widget was asked to paint.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
  std::vector<QRegion> regions;
};

TEST_F(TuvoWidgetTest, AFrameChangeRepaintsOnlyThePixelsThatChanged) {
  // Three 100 × 200 frames: the second has a 10 × 10 patch at (20, 30), the third is the
  // first again.
  QImage sheet(300, 200, QImage::Format_ARGB32);
  sheet.fill(kBlue);
  // The patch is at sheet columns 120 to 129, which is (20, 30) inside frame 1.
  for (int y = 30; y < 40; ++y) {
    for (int x = 120; x < 130; ++x) sheet.setPixel(x, y, kRed);
  }
  writeImage(kImage, sheet);
  writeAsset(kJson, R"({"sprites": [{"x": 0, "y": 0, "width": 100, "height": 200},
                                     {"x": 100, "y": 0, "width": 100, "height": 200},
                                     {"x": 200, "y": 0, "width": 100, "height": 200}]})");
  spec.clips =
      clipTable({{"c", SpriteClip{std::nullopt, span({0, 1, 2}, {2, 2, 2}), std::nullopt}}});
  TuvoWidget* view = readyView(loopMachine("play", "c"));
  window.show();
  QApplication::processEvents();
  // Installed after the window is shown and events are processed, so the first full paint is not
  // recorded.
  PaintRecorder painted(view->frameView());

  auto advanceTo = [&](int frame) {
    for (int i = 0; i < 200 && view->controller()->currentFrameIndex() != frame; ++i) {
      rt.pump(16ms);
    }
    ASSERT_EQ(view->controller()->currentFrameIndex(), frame);
    // Delivers the queued paint event before the test reads the recorded regions.
    QApplication::processEvents();
  };
  // Scale 1.05 from left 17.5: the patch lands on (38.5, 31.5) 10.5 × 10.5.
  const QRect patch = QRectF(38.5, 31.5, 10.5, 10.5).toAlignedRect();
  for (int frame : {1, 2}) {
    painted.regions.clear();
    advanceTo(frame);
    ASSERT_EQ(painted.regions.size(), 1u) << frame;
    const QRect area = painted.regions[0].boundingRect();
    EXPECT_TRUE(area.contains(patch)) << frame;
    // The repainted area may reach up to two pixels beyond the patch on each side, and no further.
    EXPECT_TRUE(patch.adjusted(-2, -2, 2, 2).contains(area)) << frame;
  }
  // Back to the first frame: the same pixels as the third, nothing to repaint.
  const int repaints = view->frameRepaints();
  painted.regions.clear();
  advanceTo(0);
  // Frames 2 and 0 have identical pixels, so the change is found to be empty and nothing is
  // painted.
  EXPECT_TRUE(painted.regions.empty());
  EXPECT_EQ(view->frameRepaints(), repaints);
  // (40, 33) lies inside the patch area, so blue there confirms that frame 0 is shown even without
  // a repaint.
  EXPECT_EQ(test::renderTransparent(view).pixel(40, 33), kBlue);
}

}  // namespace
}  // namespace tuvo

/*
 * Tests the overlay window's set-up, placement, slide, step and visibility functions against the
 * shell fixture's fake window service, fake display service and recorded host channel. Each test
 * runs one asynchronous call on the fake runtime and then compares the ordered call logs the fakes
 * kept, so the order of requests is part of what is tested. Set-up tests compare the whole
 * sequence: a shared prefix followed by either centring or a placement tail. The geometry helpers
 * for overlap, overhang and rescue are checked directly with plain rectangles. The slide is driven
 * through virtual time in 16 ms steps.
 */
#include "app/tuvo_zizoz/tuvo_zizoz_window.h"

#include <gmock/gmock.h>

#include "engine/core/debug_log.h"
#include "tests/app/tuvo_zizoz/shell_fixture.h"

using namespace engine;
using namespace tuvo;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace {

using Strings = std::vector<std::string>;
// The character's rectangle inside the 300 × 300 window, as left, top, right, bottom: x 80 to 220
// and y 90 to 300. At window x = -120 the character's left edge is at -40.
const Rect kCharacterRect{80, 90, 220, 300};

// Replaces the fixture's default displays with ones built from visible rectangles. Each display's
// full size equals its visible size.
class TuvoZizozWindowTest : public fixtures::ShellFixture {
 protected:
  // Displays side by side; the first is primary. Each: visible origin and size.
  void setDisplays(std::vector<Rect> visible) {
    // Drops the fixture's default displays so that only the given ones exist.
    displays->displays.clear();
    // Displays are named "1", "2", … in the order given.
    int n = 0;
    for (const Rect& r : visible) {
      displays->displays.push_back(engine::test::FakeDisplayService::makeDisplay(
          std::to_string(++n), {r.width(), r.height()}, r.topLeft(), Size{r.width(), r.height()}));
    }
    // An empty list leaves the previous primary in place. The visible-frame test depends on this
    // fallback.
    if (!displays->displays.empty()) displays->primary = displays->displays.front();
  }
};

// The requests every set-up makes before placing the window, when the fake window reports that it
// is not full screen, maximised or minimised. Tests compare whole logs, so any change to this
// order or to a repeated entry must be made here as well.
const Strings kSetUpBeforePlacement = {
    "ensureInitialized",
    "setTitleBarStyle(hidden, buttons: true)",
    "isFullScreen",
    "isMaximized",
    "isMinimized",
    "setSize(300x300)",
    "setBackgroundColor(0x00000000)",
    "setSkipTaskbar(false)",
    "whenReadyToShow",
    "setAsFrameless",
    "setAlwaysOnTop(true)",
    "setVisibleOnAllWorkspaces(true, fullScreen: true)",
    "setHasShadow(false)",
    "setBackgroundColor(0x00000000)",
    "setMinimumSize(300x300)",
    "setMaximumSize(300x300)",
    "setResizable(false)",
    "setSkipTaskbar(true)",
};

// Takes the first list by value and appends the second list to that copy, so shared constants such
// as kSetUpBeforePlacement stay unchanged.
Strings plus(Strings a, const Strings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// With no stored position the window is centred without asking for displays, then shown inactive
// through the host with no arguments.
TEST_F(TuvoZizozWindowTest, SetUpWithoutAStoredPositionCentresAndShowsInactiveWithoutRescue) {
  run(initTuvoZizozWindow(services(), std::nullopt, std::nullopt));
  EXPECT_EQ(window->calls, plus(kSetUpBeforePlacement, {"center"}));
  EXPECT_TRUE(displays->calls.empty());
  EXPECT_EQ(host.methods(), Strings{"showInactive"});
  EXPECT_TRUE(host.calls[0].arguments.isNull());
}

// A single stored coordinate is treated the same as no position.
TEST_F(TuvoZizozWindowTest, SetUpWithOnlyOneCoordinateCentres) {
  run(initTuvoZizozWindow(services(), 120.0, std::nullopt));
  EXPECT_EQ(window->calls.back(), "center");
}

// A stored position is applied first and then checked: getBounds reads the window back, and the
// display service is asked for all displays and the primary one to decide whether a rescue is
// needed.
TEST_F(TuvoZizozWindowTest, SetUpWithAStoredPositionPlacesThenChecksItIsOnAScreen) {
  run(initTuvoZizozWindow(services(), 100.0, 200.5));
  EXPECT_EQ(window->calls, plus(kSetUpBeforePlacement, {"setPosition(100, 200.5)", "getBounds"}));
  EXPECT_EQ(displays->calls, (Strings{"getAllDisplays", "getPrimaryDisplay"}));
  EXPECT_EQ(host.methods(), Strings{"showInactive"});
}

// 5000 lies beyond every display, so a second setPosition moves the window to the primary centre
// less half its size: 720 - 150 = 570 and 462.5 - 150 = 312.5.
TEST_F(TuvoZizozWindowTest, AStoredPositionOnNoDisplayIsReplacedByThePrimaryCentre) {
  run(initTuvoZizozWindow(services(), 5000.0, 40.0));
  // Primary visible area (0, 25) 1440 × 875: centre (720, 462.5).
  EXPECT_EQ(window->callsStartingWith("setPosition"),
            (Strings{"setPosition(5000, 40)", "setPosition(570, 312.5)"}));
  EXPECT_EQ(window->position, (Point{570, 312.5}));
}

TEST_F(TuvoZizozWindowTest, SetUpLeavesFullScreenMaximisedAndMinimisedEachAfterItsQuery) {
  window->fullScreen = window->maximized = window->minimized = true;
  run(initTuvoZizozWindow(services(), std::nullopt, std::nullopt));
  // The log slice from index 2 to 8 skips ensureInitialized and setTitleBarStyle. It shows that
  // each state is undone right after its own query and before the resize.
  const Strings head(window->calls.begin() + 2, window->calls.begin() + 9);
  EXPECT_EQ(head, (Strings{"isFullScreen", "setFullScreen(false)", "isMaximized", "unmaximize",
                           "isMinimized", "restore", "setSize(300x300)"}));
}

// A failed request aborts the rest of the set-up. The error message names that request, and the
// host is never asked to show the window.
TEST_F(TuvoZizozWindowTest, AFailingRequestEndsTheSetUpWithItsError) {
  window->failOn("setAlwaysOnTop");
  auto done = settle(initTuvoZizozWindow(services(), std::nullopt, std::nullopt));
  done.ignore();
  ASSERT_TRUE(done.isFailed());
  EXPECT_EQ(describeException(done.errorOrNull()), "Bad state: setAlwaysOnTop(true) failed");
  EXPECT_EQ(window->calls.back(), "setAlwaysOnTop(true)");
  EXPECT_TRUE(host.calls.empty());
}

// A rejected showInactive is not passed on to the caller. It produces exactly one debug line built
// from the platform error's code and message.
TEST_F(TuvoZizozWindowTest, AFailedShowIsLoggedOnceAndTheSetUpStillCompletes) {
  host.answers["showInactive"] = [](const MethodCall&, MethodReply& reply) {
    reply.error("no_window", std::string("gone"));
  };
  DebugLogCapture log;
  auto done = settle(initTuvoZizozWindow(services(), std::nullopt, std::nullopt));
  EXPECT_FALSE(done.isFailed());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_THAT(log.lines()[0],
              ::testing::StartsWith("TuvoZizozOverlayChannel.showInactive failed: "
                                    "PlatformException(no_window, gone, null, null)\n"));
}

// The character starts 40 px off the left edge. The target, window x = -80, puts its left edge at
// 0, so x = -120 + 40 × eased(t). For example, step 1 gives -113.58, an eased value of about 0.16.
TEST_F(TuvoZizozWindowTest, TheSlideMovesTheCharacterBackInTenEasedStepsSixteenMsApart) {
  setDisplays({Rect{0, 0, 1440, 900}});
  window->position = {-120, 300};
  auto slide = slideTuvoZizozOnScreen(services(), kCharacterRect);
  // Elapsing zero time lets the first move happen at once, before any 16 ms tick.
  rt.elapse(0ms);
  std::vector<std::size_t> movesSoFar;
  for (int i = 0; i < 10; ++i) {
    movesSoFar.push_back(window->callsStartingWith("setPosition").size());
    rt.elapse(16ms);
  }
  // Exactly one more move for every 16 ms, so ten steps take 144 ms after the first move.
  EXPECT_EQ(movesSoFar, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  ASSERT_TRUE(slide.isCompleted());

  // The ease-out curve cubic-bezier(0, 0, 0.58, 1) at 0.1 … 0.9, then exactly the target.
  const double expected[] = {-113.5771, -107.6654, -102.1926, -97.1648, -92.6143,
                             -88.5944,  -85.1831,  -82.4913,  -80.6811, -80};
  const auto moves = window->callsStartingWith("setPosition");
  ASSERT_EQ(moves.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    double x = 0, y = 0;
    // Reads the coordinates back from the logged text. Only x moves; y must stay at 300
    // throughout.
    ASSERT_EQ(std::sscanf(moves[i].c_str(), "setPosition(%lf, %lf)", &x, &y), 2) << moves[i];
    EXPECT_NEAR(x, expected[i], 0.01) << "step " << i + 1;
    EXPECT_EQ(y, 300);
  }
  EXPECT_EQ(window->position, (Point{-80, 300}));
  // The result is the overhang left after the slide: the window sticks out 80 px past the left
  // edge while the character is fully inside.
  EXPECT_EQ(slide.state()->slot().get(), (TuvoZizozOverhang{80, 0}));
}

// No case moves the window. Where the character is inside, only the window's overhang is reported:
// at x = -60 the character starts at 20. At x = 1200 the window ends at 1500, which is 60 px past
// 1440. At y = -90 the character top is 0 and the window is 90 px above it. At x = -400 the
// character spans -320 to -180 and touches no screen, so the overhang is zero.
TEST_F(TuvoZizozWindowTest, NoSlideWhenTheCharacterIsInsideOrOnNoScreen) {
  setDisplays({Rect{0, 0, 1440, 900}});
  const struct {
    Point at;
    TuvoZizozOverhang overhang;
  } cases[] = {
      {{-60, 300}, {60, 0}},     // character inside, window sticking out on the left
      {{1200, 300}, {0, 60}},    // and on the right
      {{500, -90}, {0, 0, 90}},  // and above the top
      {{-400, 300}, {0, 0}},     // character on no screen
  };
  for (const auto& c : cases) {
    // Clears the log so that each case is checked for moves on its own.
    window->calls.clear();
    window->position = c.at;
    EXPECT_EQ(run(slideTuvoZizozOnScreen(services(), kCharacterRect)), c.overhang)
        << toString(c.at);
    EXPECT_TRUE(window->callsStartingWith("setPosition").empty()) << toString(c.at);
  }
}

TEST(TuvoZizozPlacementTest, PositionInsideFavoursTheLeftAndTopEdgesAndTheFirstOfEqualScreens) {
  // Two side-by-side screens as left, top, right, bottom: 0 to 1000 and 1000 to 3000.
  const std::vector<Rect> two = {{0, 0, 1000, 800}, {1000, 0, 2000, 800}};
  // Over the seam: 70 px on each screen, the first one wins.
  EXPECT_EQ(tuvoZizozPositionInside({850, 100}, kCharacterRect, two), (Point{780, 100}));
  // The overhang is measured against the same first screen: the window's right edge at 1150 is 150
  // px past 1000.
  EXPECT_EQ(tuvoZizozOverhang({850, 100}, kCharacterRect, two), (TuvoZizozOverhang{0, 150}));
  // Below the bottom edge.
  EXPECT_EQ(tuvoZizozPositionInside({100, 600}, kCharacterRect, two), (Point{100, 500}));
  // A rectangle larger than its screen that starts before it is aligned with its left and top
  // edges.
  const std::vector<Rect> small = {{10, 20, 110, 120}};
  // The 100 × 100 screen is smaller than the 140 × 210 character. The result puts the character's
  // left edge at -70 + 80 = 10 and its top at -70 + 90 = 20, the screen's own left and top.
  EXPECT_EQ(tuvoZizozPositionInside({-100, -100}, kCharacterRect, small), (Point{-70, -70}));
  // Touching a frame is no overlap.
  EXPECT_EQ(tuvoZizozPositionInside({-220, 0}, kCharacterRect, two), std::nullopt);
}

// The window centre is the position plus 150. Left and top edges count as inside, and right and
// bottom edges count as outside. An empty frame list always gives the primary centre.
TEST(TuvoZizozPlacementTest, RescueCountsTheRightAndBottomEdgesAsOutside) {
  const std::vector<Rect> frames = {{0, 25, 1440, 900}};
  const Rect primary = frames[0];
  const Point centred{570, 312.5};
  // Centre x = 1290 + 150 = 1440, which is on the right edge and so off screen.
  EXPECT_EQ(rescuedTuvoZizozWindowPosition({1290, 300}, frames, primary), centred);  // x = 1440
  // Centre x = 1439.5 is inside, so no rescue is needed.
  EXPECT_EQ(rescuedTuvoZizozWindowPosition({1289.5, 300}, frames, primary), std::nullopt);
  EXPECT_EQ(rescuedTuvoZizozWindowPosition({300, 750}, frames, primary), centred);  // y = 900
  // Centre (0, 25) is the visible area's top-left corner, which counts as inside.
  EXPECT_EQ(rescuedTuvoZizozWindowPosition({-150, -125}, frames, primary), std::nullopt);
  // Centre x = -0.5 is just left of the screen.
  EXPECT_EQ(rescuedTuvoZizozWindowPosition({-150.5, 300}, frames, primary), centred);
  EXPECT_EQ(rescuedTuvoZizozWindowPosition({0, 0}, {}, primary), centred);
}

// Without displays nothing is checked or moved; the window is never even read.
TEST_F(TuvoZizozWindowTest, KeepOnScreenDoesNothingWithoutDisplays) {
  displays->displays.clear();
  window->position = {9000, 9000};
  run(keepTuvoZizozWindowOnScreen(services()));
  EXPECT_EQ(displays->calls, Strings{"getAllDisplays"});
  EXPECT_TRUE(window->calls.empty());
}

// The frame returned is the display containing the window centre; a centre on no display falls
// back to the primary.
TEST_F(TuvoZizozWindowTest, VisibleFrameIsTheDisplayUnderTheCentreElseThePrimary) {
  auto frame = [&] { return run(tuvoZizozVisibleScreenFrame(services())); };
  setDisplays({Rect{0, 0, 1000, 800}, Rect{1000, 100, 2000, 800}});
  window->position = {1000, 200};  // centre (1150, 350)
  EXPECT_EQ(frame(), (Rect{1000, 100, 2000, 800}));
  // Centre (1150, 50) is above the second display's top edge at 100 and right of the first
  // display, so the primary is chosen.
  window->position = {1000, -100};  // centre above the second display
  EXPECT_EQ(frame(), (Rect{0, 0, 1000, 800}));
  displays->displays.clear();
  window->calls.clear();
  // With no displays the primary kept from setDisplays is returned without reading the window's
  // bounds.
  EXPECT_EQ(frame(), (Rect{0, 0, 1000, 800}));
  EXPECT_TRUE(window->calls.empty());
}

// Missing visible-area fields fall back to the display itself: a missing origin becomes (0, 0) and
// a missing visible size becomes the full size.
TEST_F(TuvoZizozWindowTest, ADisplayWithoutVisibleAreaCountsFromTheOriginAtFullSize) {
  displays->displays = {
      engine::test::FakeDisplayService::makeDisplay("a", {800, 600}, std::nullopt, std::nullopt),
      engine::test::FakeDisplayService::makeDisplay("b", {800, 600}, Point{800, 0}, std::nullopt),
      engine::test::FakeDisplayService::makeDisplay("c", {800, 600}, std::nullopt, Size{800, 560})};
  EXPECT_THAT(run(tuvoZizozScreens(services())),
              ElementsAre(Rect{0, 0, 800, 600}, Rect{800, 0, 1600, 600}, Rect{0, 0, 800, 560}));
}

// Each step reads the bounds again instead of reusing its own last target: 10 + 2.8 = 12.8, then,
// after an outside move, 100 - 2.8 = 97.2 and 20 + 1 = 21.
TEST_F(TuvoZizozWindowTest, AStepReadsThePositionAfreshEachTimeAndTheStepsEndWhenTold) {
  window->position = {10, 20};
  run(stepTuvoZizozWindowBy(services(), {2.8, 0}));
  window->position = {100, 20};  // moved by someone else meanwhile
  run(stepTuvoZizozWindowBy(services(), {-2.8, 1}));
  // Steps stay pending until endTuvoZizozWindowSteps sends endSteps.
  EXPECT_TRUE(window->stepsPending);
  run(endTuvoZizozWindowSteps(services()));
  EXPECT_FALSE(window->stepsPending);
  EXPECT_EQ(window->calls, (Strings{"getBounds", "stepTo(12.8, 20)", "getBounds",
                                    "stepTo(97.2, 21)", "endSteps"}));
}

// Hiding goes through the window service; showing goes only through the host, as showInactive.
TEST_F(TuvoZizozWindowTest, HidingAsksTheWindowServiceAndShowingGoesThroughTheHost) {
  run(setTuvoZizozWindowVisible(services(), false));
  run(setTuvoZizozWindowVisible(services(), true));
  EXPECT_EQ(window->calls, Strings{"hide"});
  EXPECT_EQ(host.methods(), Strings{"showInactive"});
}

}  // namespace

/*
 * Tests WindowPlacement's delayed on-screen check over the moving fake window. A request arms a
 * 200 ms timer. The timer asks the button hook and re-arms while a button is held. Once the button
 * is released, unless a walk is moving the window, the check slides the character back, or brings
 * a window whose centre is on no screen to the primary centre. Results are reported through the
 * slide-ended, overhang-changed and placed hooks. positionToStore is checked on its own.
 */
#include "app/tuvo_zizoz/window_placement.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "tests/app/tuvo_zizoz/shell_fixture.h"

using namespace engine;
using namespace tuvo;
using namespace std::chrono_literals;

namespace {

const Rect kCharacterRect{80, 90, 220, 300};

// The placement on the fake window and displays (the primary display's visible area is (0, 25)
// 1440 × 875); the window tells its listeners of every move, its own included. The hooks record
// what the placement asks and tells.
class WindowPlacementTest : public fixtures::ShellFixture {
 protected:
  WindowPlacementTest() {
    // Replaces the fixture's window with one that broadcasts every move to its listeners, so moves
    // made during a slide can be observed.
    window = std::make_shared<fixtures::MovingWindowService>();
    window->addListener([this](WindowEvent event) {
      // Records, for each move, whether the placement considered itself sliding at that moment.
      if (event == WindowEvent::moved) movesWhileSliding.push_back(placement->sliding());
    });
    placement = std::make_unique<WindowPlacement>(
        services(), kCharacterRect,
        WindowPlacement::Hooks{.isMouseButtonDown =
                                   [this] {
                                     ++buttonQueries;
                                     // A set buttonAnswer lets a test keep the check waiting on a
                                     // future it completes later.
                                     return buttonAnswer ? *buttonAnswer
                                                         : Future<bool>::value(buttonDown);
                                   },
                               .walkMovesWindow = [this] { return walking; },
                               .onSlideEnded = [this] { ++slideEnds; },
                               .onOverhangChanged = [this] { ++overhangChanges; },
                               .onPlaced =
                                   [this] {
                                     ++placed;
                                     return Future<void>::completed();
                                   }});
  }

  // Counts the setPosition requests logged so far.
  std::size_t moves() const { return window->callsStartingWith("setPosition").size(); }

  bool buttonDown = false;
  // When set, the answer to every button query.
  std::optional<Future<bool>> buttonAnswer;
  bool walking = false;
  int buttonQueries = 0, slideEnds = 0, overhangChanges = 0, placed = 0;
  std::vector<bool> movesWhileSliding;
  std::unique_ptr<WindowPlacement> placement;
};

// Timings: the first query comes 200 ms after the request. While the button is held the timer
// re-arms every 200 ms, so one more second gives 1 + 5 = 6 queries and no move.
TEST_F(WindowPlacementTest, WhileAButtonIsHeldTheCheckWaitsThenSlidesTheCharacterBack) {
  window->position = {-120, 300};  // dragged half off the left edge
  buttonDown = true;
  placement->scheduleCheck();
  ASSERT_TRUE(placement->checkPending());
  rt.elapse(199ms);
  EXPECT_EQ(buttonQueries, 0) << "200 ms after the request";
  rt.elapse(1ms);
  EXPECT_EQ(buttonQueries, 1);
  EXPECT_TRUE(placement->checkPending()) << "armed again while the button is held";
  rt.elapse(1s);
  EXPECT_EQ(buttonQueries, 6);
  EXPECT_EQ(moves(), 0u);
  EXPECT_EQ(placed, 0);

  buttonDown = false;
  // The query after release starts the slide; its ten 16 ms steps finish within the next 200 ms.
  rt.elapse(200ms);
  EXPECT_TRUE(placement->sliding());
  rt.elapse(200ms);
  EXPECT_EQ(window->position, (Point{-80, 300}));
  EXPECT_EQ(moves(), 10u);
  EXPECT_EQ(movesWhileSliding, std::vector<bool>(10, true)) << "the slide's moves are its own";
  EXPECT_FALSE(placement->sliding());
  EXPECT_EQ(placement->overhang(), (TuvoZizozOverhang{80, 0}));
  EXPECT_EQ(overhangChanges, 1);
  EXPECT_EQ(slideEnds, 1);
  EXPECT_EQ(placed, 1);
  EXPECT_FALSE(placement->checkPending());

  // A later check that finds the same overhang tells no change; each check still ends placed.
  window->simulateMove({-120, 300});
  // Calls check directly, without the timer. The overhang is the same as before, so only the
  // placed hook fires again.
  run(placement->check());
  EXPECT_EQ(window->position, (Point{-80, 300}));
  EXPECT_EQ(overhangChanges, 1);
  EXPECT_EQ(placed, 2);
}

// A second request at 150 ms restarts the wait, so the first query comes at 350 ms. Because the
// walk moves the window, no slide or placed call follows.
TEST_F(WindowPlacementTest, ARequestRearmsTheCheckAndAWalkThatMovesTheWindowIsLeftAlone) {
  window->position = {-120, 300};
  walking = true;
  placement->scheduleCheck();
  rt.elapse(150ms);
  placement->scheduleCheck();
  rt.elapse(150ms);
  EXPECT_EQ(buttonQueries, 0) << "the second request started the 200 ms afresh";
  rt.elapse(50ms);
  EXPECT_EQ(buttonQueries, 1);
  rt.elapse(1s);
  EXPECT_EQ(moves(), 0u);
  EXPECT_EQ(slideEnds, 0);
  EXPECT_EQ(placed, 0);
}

// The rescue puts the window at the primary centre, where nothing sticks out. The overhang hook
// stays silent because the empty overhang is unchanged.
TEST_F(WindowPlacementTest, AWindowWhoseCentreIsOnNoScreenComesToThePrimaryCentre) {
  window->position = {5000, 5000};
  run(placement->check());
  EXPECT_EQ(window->position, (Point{570, 312.5}));
  EXPECT_EQ(placement->overhang(), (TuvoZizozOverhang{}));
  EXPECT_EQ(overhangChanges, 0);
  EXPECT_EQ(placed, 1);
}

// The first slide step fails. Sliding is cleared and the slide-ended hook still fires, but the
// check fails without calling placed.
TEST_F(WindowPlacementTest, AFailingSlideEndsTheSlideAndFailsTheCheckUnplaced) {
  window->position = {-120, 300};
  window->failOn("setPosition");
  auto check = placement->check();
  check.ignore();
  check = settle(check);
  ASSERT_TRUE(check.isFailed());
  EXPECT_FALSE(placement->sliding());
  EXPECT_EQ(slideEnds, 1);
  EXPECT_EQ(placed, 0);
}

// Destroying the placement while the button query is pending makes the late answer do nothing: no
// move and no hooks.
TEST_F(WindowPlacementTest, APlacementThatGoesWhileItsCheckWaitsEndsTheCheckThere) {
  Completer<bool> answer;
  buttonAnswer = answer.future();
  window->position = {-120, 300};
  auto check = placement->check();
  placement.reset();
  answer.complete(false);
  settle(check).ignore();
  EXPECT_EQ(moves(), 0u);
  EXPECT_EQ(slideEnds, 0);
  EXPECT_EQ(placed, 0);
}

// A window is 300 × 300, so its centre is the position plus 150. (-149.5, -124.5) gives (0.5,
// 25.5), just inside, and 1289.5 gives 1439.5, still inside.
TEST_F(WindowPlacementTest, APositionIsStoredOnlyWhileTheWindowsCentreIsOnAScreen) {
  const struct {
    Point at;
    bool stored;
  } cases[] = {
      {{400, 300}, true},    {{-149.5, -124.5}, true},  // centre (0.5, 25.5)
      {{1289.5, 300}, true}, {{1290, 300}, false},  // centre on the right edge, which is outside
      {{300, 750}, false},                          // centre on the bottom edge
      {{5000, 5000}, false},
  };
  for (const auto& c : cases) {
    window->position = c.at;
    EXPECT_EQ(run(WindowPlacement::positionToStore(services())),
              c.stored ? std::optional(c.at) : std::nullopt)
        << toString(c.at);
  }
}

}  // namespace

#include "app/tuvo_zizoz/tuvo_zizoz_walk_controller.h"

#include <gmock/gmock.h>

#include <optional>

#include "engine/core/debug_log.h"
#include "tests/app/core/test_support.h"
#include "tests/app/tuvo_zizoz/shell_fixture.h"

using namespace engine;
using namespace tuvo;
using namespace std::chrono_literals;

namespace {

struct WalkStart {
  bool facingLeft = false;
  bool running = false;
  bool operator==(const WalkStart&) const = default;
};

std::ostream& operator<<(std::ostream& out, const WalkStart& s) {
  return out << "{facingLeft: " << s.facingLeft << ", running: " << s.running << "}";
}

// The controller on the fake window and display services, moving the window through the
// companion's own placement functions, as the screen makes it; every move it asks for is
// recorded.
class TuvoZizozWalkControllerTest : public fixtures::ShellFixture {
 protected:
  void SetUp() override { setFrame(Rect{0, 0, 1440, 900}); }

  // One display whose visible area is `visible`.
  void setFrame(const Rect& visible) {
    displays->primary = engine::test::FakeDisplayService::makeDisplay(
        "1", {visible.width(), visible.height()}, visible.topLeft(),
        Size{visible.width(), visible.height()});
    displays->displays = {displays->primary};
  }

  void make(std::vector<double> draws) {
    random = std::make_shared<tuvo::test::ScriptedRandom>(std::move(draws));
    TuvoZizozWalkWindow functions = TuvoZizozWalkWindow::of(services());
    functions.moveWindowBy = [this, step = functions.moveWindowBy](Point delta) {
      moves.push_back(delta.x);
      return step(delta);
    };
    walker = std::make_unique<TuvoZizozWalkController>(
        [this](bool facingLeft, bool running) {
          starts.push_back({facingLeft, running});
        },
        [this] { ++ends; }, [this] { return allowed; }, functions, random);
  }

  // Places the window at x (y 300), makes the controller and asks it to start a walk.
  void startAt(double x, std::vector<double> draws) {
    window->position = {x, 300};
    make(std::move(draws));
    run(walker->maybeStartWalk());
  }

  double x() const { return window->position.x; }

  std::shared_ptr<tuvo::test::ScriptedRandom> random;
  std::unique_ptr<TuvoZizozWalkController> walker;
  std::vector<WalkStart> starts;
  std::vector<double> moves;
  int ends = 0;
  bool allowed = true;
};

struct StartCase {
  const char* name;
  Rect frame;
  double x;
  std::vector<double> draws;
  std::optional<WalkStart> start;  // none: no walk
  double target = 0;
  double stepLength = 0;
};

TEST_F(TuvoZizozWalkControllerTest, RoomDirectionRunAndDistanceFollowTheWindowsPlaceOnTheFrame) {
  const Rect wide{0, 0, 1440, 900};
  const std::vector<StartCase> cases = {
      // Room only on the left: a walk left of 360 + 0.5 × 360, nothing drawn for a run.
      {"at the right edge", wide, 1140, {0.5}, WalkStart{true, false}, 600, 2.8},
      // Room for a run on the right: 0.2 < 0.35 runs 720 + 0.5 × (1140 − 720).
      {"at the left edge, running", wide, 0, {0.2, 0.5}, WalkStart{false, true}, 930, 5.6},
      // 0.35 is not below 0.35: a walk of 360 + 0.5 × 360.
      {"at the left edge, walking", wide, 0, {0.35, 0.5}, WalkStart{false, false}, 540, 2.8},
      // 570 on each side goes right; 570 is short of half the width, so nothing is drawn for a
      // run.
      {"with equal rooms", wide, 570, {0.0}, WalkStart{false, false}, 930, 2.8},
      // A walk is cut to the room: 360 + 0.99 × (600 − 360) to the left.
      {"with little room", wide, 600, {0.99}, WalkStart{true, false}, 2.4, 2.8},
      // The frame's own left edge counts, not the screen's origin.
      {"on a display to the right",
       Rect{1440, 0, 2880, 900},
       2580,
       {0.5},
       WalkStart{true, false},
       2040,
       2.8},
      // 100 on each side of a 500-wide frame is below 125: no walk, nothing drawn.
      {"without room", Rect{0, 0, 500, 900}, 100, {}, std::nullopt, 100, 0},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    setFrame(c.frame);
    starts.clear();
    moves.clear();
    ends = 0;
    startAt(c.x, c.draws);
    EXPECT_EQ(random->doublesDrawn, static_cast<int>(c.draws.size()));
    if (!c.start) {
      EXPECT_TRUE(starts.empty());
      EXPECT_FALSE(walker->walking());
      rt.elapse(1s);
      EXPECT_TRUE(moves.empty());
      continue;
    }
    ASSERT_EQ(starts, std::vector<WalkStart>{*c.start});
    EXPECT_TRUE(walker->walking());
    rt.elapse(40ms);
    ASSERT_EQ(moves.size(), 1u) << "the first step comes 40 ms after the start";
    rt.elapse(30s);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(walker->walking());
    const double direction = c.start->facingLeft ? -1 : 1;
    for (std::size_t i = 0; i + 1 < moves.size(); ++i) {
      ASSERT_NEAR(moves[i], direction * c.stepLength, 1e-9) << "step " << i;
    }
    // Ends within half a pixel short of the target, never past it.
    EXPECT_GE((c.target - x()) * direction, -1e-9);
    EXPECT_LE((c.target - x()) * direction, 0.5);
  }
}

TEST_F(TuvoZizozWalkControllerTest, TheLastFractionOfAPixelIsNotWalked) {
  startAt(1140, {0.5});  // left, towards 600
  walker->suspend();
  window->position.x = 603;  // 3 pixels before the target
  run(walker->resume());
  rt.elapse(1s);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_NEAR(moves[0], -2.8, 1e-9);
  EXPECT_NEAR(x(), 600.2, 1e-9);
  EXPECT_EQ(ends, 1);
}

TEST_F(TuvoZizozWalkControllerTest, AWalkThatMayNoLongerGoEndsAtTheNextTickWithTheEndCallback) {
  startAt(1140, {0.5});
  rt.elapse(400ms);
  const std::size_t walked = moves.size();
  EXPECT_EQ(walked, 10u);
  allowed = false;
  rt.elapse(40ms);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(walker->walking());
  rt.elapse(1s);
  EXPECT_EQ(moves.size(), walked);
}

TEST_F(TuvoZizozWalkControllerTest, APressAndReleaseWithoutMovingGoesOnToTheSameTarget) {
  startAt(1140, {0.5});
  rt.elapse(400ms);
  walker->suspend();
  const std::size_t walked = moves.size();
  rt.elapse(2s);
  EXPECT_EQ(moves.size(), walked);
  EXPECT_TRUE(walker->walking());
  EXPECT_TRUE(walker->suspended());
  run(walker->resume());
  EXPECT_FALSE(walker->suspended());
  rt.elapse(30s);
  EXPECT_EQ(ends, 1);
  EXPECT_NEAR(x(), 600, 0.5);
  EXPECT_GE(x(), 600 - 1e-9);
}

TEST_F(TuvoZizozWalkControllerTest, ADragToOrPastTheTargetEndsTheWalkOnRelease) {
  for (const double droppedAt : {550.0, 600.0, 600.5}) {
    SCOPED_TRACE(droppedAt);
    ends = 0;
    startAt(1140, {0.5});  // towards 600
    rt.elapse(200ms);
    walker->suspend();
    window->position.x = droppedAt;
    const std::size_t walked = moves.size();
    run(walker->resume());
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(walker->walking());
    rt.elapse(1s);
    EXPECT_EQ(moves.size(), walked);
  }
}

TEST_F(TuvoZizozWalkControllerTest, AReleaseGoesTowardsTheTargetKeptInsideTheVisibleFrame) {
  startAt(0, {0.2, 0.5});  // a run right, towards 930
  rt.elapse(400ms);
  walker->suspend();
  setFrame(Rect{0, 0, 1000, 900});  // the target now lies beyond 1000 − 300
  run(walker->resume());
  rt.elapse(30s);
  EXPECT_EQ(ends, 1);
  EXPECT_NEAR(x(), 700, 0.5);
  EXPECT_LE(x(), 700 + 1e-9);
}

TEST_F(TuvoZizozWalkControllerTest, TicksThatComeWhileAMoveIsPendingAreDroppedNotQueued) {
  startAt(1140, {0.5});
  window->holdReplies(true);
  rt.elapse(200ms);  // five ticks
  EXPECT_EQ(moves.size(), 1u);
  // The move reads the position, then sets it: each answer arrives late.
  while (window->heldReplyCount() > 0) {
    window->releaseReplies();
    rt.loop().flushMicrotasks();
  }
  window->holdReplies(false);
  EXPECT_EQ(moves.size(), 1u) << "no burst of missed steps";
  rt.elapse(40ms);
  EXPECT_EQ(moves.size(), 2u);
  EXPECT_NEAR(x(), 1140 - 2 * 2.8, 1e-9);
}

TEST_F(TuvoZizozWalkControllerTest, AFailingMoveIsLoggedAndEndsTheWalk) {
  startAt(1140, {0.5});
  window->failOn("stepTo");
  DebugLogCapture log;
  rt.elapse(40ms);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(walker->walking());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_THAT(log.lines()[0], ::testing::StartsWith("TuvoZizozWalkController step failed: "
                                                    "Bad state: stepTo(1137.2, 300) failed\n"));
  rt.elapse(1s);
  EXPECT_EQ(moves.size(), 1u);
}

TEST_F(TuvoZizozWalkControllerTest, StopCallsTheEndOnceAndDisposeEndsWithoutIt) {
  startAt(1140, {0.5, 0.5});
  rt.elapse(80ms);
  walker->stop();
  walker->stop();
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(walker->walking());

  run(walker->maybeStartWalk());
  ASSERT_EQ(starts.size(), 2u);
  rt.elapse(80ms);
  const std::size_t walked = moves.size();
  walker->dispose();
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(walker->walking());
  rt.elapse(1s);
  EXPECT_EQ(moves.size(), walked);
}

TEST_F(TuvoZizozWalkControllerTest, AStartAlreadyUnderWayWhenTheControllerIsDisposedStartsNothing) {
  window->position = {1140, 300};
  make({0.5});
  window->holdReplies(true);
  auto start = walker->maybeStartWalk();
  walker->dispose();
  window->holdReplies(false);
  window->releaseReplies();
  // The start ends where it waited: its future settles, as abandoned.
  settle(start).ignore();
  EXPECT_TRUE(starts.empty());
  rt.elapse(1s);
  EXPECT_TRUE(moves.empty());
}

TEST_F(TuvoZizozWalkControllerTest, AControllerDestroyedWhileAStepWaitsIsLetGoQuietly) {
  startAt(1140, {0.5});
  window->holdReplies(true);
  rt.elapse(40ms);
  walker.reset();
  window->holdReplies(false);
  while (window->releaseReplies() > 0) rt.loop().flushMicrotasks();
  rt.elapse(1s);
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(moves.size(), 1u);
}

TEST_F(TuvoZizozWalkControllerTest, NoWalkStartsWhileHeldWhileWalkingOrWhenWalkingIsNotAllowed) {
  window->position = {1140, 300};
  make({0.5});
  walker->suspend();
  run(walker->maybeStartWalk());
  allowed = false;
  run(walker->resume());  // pressed while idle: only lets go of the hold
  EXPECT_FALSE(walker->suspended());
  run(walker->maybeStartWalk());
  EXPECT_TRUE(starts.empty());
  EXPECT_EQ(random->doublesDrawn, 0);

  // Two starts in one turn: the second finds the first under way after its reads.
  allowed = true;
  auto first = walker->maybeStartWalk();
  auto second = walker->maybeStartWalk();
  run(first);
  run(second);
  EXPECT_EQ(starts.size(), 1u);
  EXPECT_EQ(random->doublesDrawn, 1);
  run(walker->maybeStartWalk());
  EXPECT_EQ(starts.size(), 1u);
}

TEST_F(TuvoZizozWalkControllerTest, ARoomExactlyAsLargeAsTheShortestDistanceStartsNoWalk) {
  // Frame 1200 wide, window at 300: 600 to the right, exactly the shortest run.
  setFrame(Rect{0, 0, 1200, 900});
  window->position = {300, 300};
  make({0.1});
  auto start = walker->maybeStartWalk();
  start.ignore();
  start = settle(start);
  ASSERT_TRUE(start.isFailed());
  EXPECT_EQ(describeException(start.errorOrNull()),
            "Invalid argument(s): min must be less than max. Got min: 600.0, max: 600.0");
  EXPECT_TRUE(starts.empty());
  EXPECT_FALSE(walker->walking());
  rt.elapse(1s);
  EXPECT_TRUE(moves.empty());
}

}  // namespace

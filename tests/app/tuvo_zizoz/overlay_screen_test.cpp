#include "app/tuvo_zizoz/overlay_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tuvo_zizoz/tuvo_zizoz_app.h"
#include "app/tuvo_zizoz/tuvo_zizoz_bootstrap.h"
#include "engine/core/app_exit.h"
#include "engine/core/app_lifecycle.h"
#include "engine/core/debug_log.h"
#include "tests/app/tuvo_zizoz/shell_fixture.h"
#include "tests/app/utils/zone_clock.h"

using namespace engine;
using namespace tuvo;
using namespace std::chrono_literals;

namespace {

LocalDateTime at(int hour, int minute = 0, int second = 0, int millisecond = 0) {
  return makeLocalDateTime(2026, 6, 15, hour, minute, second, millisecond * 1000);
}

using fixtures::contains;
using fixtures::MovingWindowService;

// The screen under the real root view, on the fake services. By default the character is the
// empty one: it shows nothing and reports no flow states, so every natural moment in these
// tests is one the test makes.
class OverlayScreenTest : public fixtures::ShellFixture {
 protected:
  OverlayScreenTest() { window = std::make_shared<MovingWindowService>(); }
  ~OverlayScreenTest() override {
    app.reset();
    rt.loop().flushMicrotasks();
  }

  // The root view with the screen, before its first frame.
  void create(LocalDateTime now, TuvoCharacterType type = TuvoCharacterType::empty,
              Point position = {400, 300}) {
    rt.clock().setLocalNow(now);
    window->position = position;
    window->visible = true;
    app = std::make_unique<TuvoZizozApp>(
        TuvoZizozApp::Props{TuvoZizozState(type, CharacterVariant::defaultt, std::string("Ana"),
                                           position.x, position.y)},
        services(), nullptr);
    app->resize(300, 300);
  }

  void start(LocalDateTime now, TuvoCharacterType type = TuvoCharacterType::empty,
             Point position = {400, 300}) {
    create(now, type, position);
    rt.pumpFrame();
    // The first frame's calls to the host have their answers.
    rt.elapse(0ms);
  }

  OverlayScreen& screen() { return *app->screen(); }
  TuvoZizozCharacterLayer& layer() { return *screen().layer(); }
  DialogueSequenceController& dialogue() { return screen().dialogue(); }
  RestPosePolicy& policy() { return screen().restPolicy(); }
  // The lines of the character shown.
  const DialoguePools& pools() { return dialoguePoolsFor(screen().state().characterType()); }

  // A tap on the character, as the character reports it to the layer.
  void tap() { layer().props().onTap(); }
  // The character's idle picker drew the walk branch.
  void requestWalk() { layer().props().onWalkRequested(); }

  // Chooses the entry with `key` in the tray icon's menu.
  void choose(const std::string& key) {
    const auto item = tray->itemWithKey(key);
    ASSERT_TRUE(item.has_value()) << "no entry " << key;
    tray->simulateMenuItemClick(item->id);
  }

  // Runs virtual time a millisecond at a time until `done` holds (at most `limit`).
  void pumpUntil(const std::function<bool()>& done, Duration limit = 10s) {
    for (Duration spent{0}; !done() && spent < limit; spent += 1ms) rt.pump(1ms);
    ASSERT_TRUE(done()) << "did not happen within " << limit.count() << " us";
  }
  std::size_t menusSet() const { return tray->callsStartingWith("setContextMenu").size(); }
  bool exitRequested() const { return own.exit.requestedExitCode().has_value(); }

  // Runs virtual time up to the local time `t`.
  void runUntil(LocalDateTime t) { rt.pump(std::chrono::duration_cast<Duration>(t - now())); }
  LocalDateTime now() const { return const_cast<OverlayScreenTest*>(this)->rt.clock().localNow(); }

  // Ends whatever the companion says and lets the tap guard pass.
  void silence() {
    dialogue().end();
    rt.pump(200ms);
  }

  // A natural moment as the layer reports one: the character's machine stepped out of a rest
  // state.
  void naturalMoment() {
    layer().props().onPlainPoseEnded();
    rt.loop().flushMicrotasks();
  }

  std::optional<std::string> storedString(const std::string& key) const {
    return store->getString(key);
  }
  std::optional<double> storedDouble(const std::string& key) const { return store->getDouble(key); }

  // The host answers whether a mouse button is down with `buttonDown`.
  void hostReportsButtons() {
    host.answers["isMouseButtonDown"] = [this](const MethodCall&, MethodReply& reply) {
      reply.success(EncodableValue(buttonDown));
    };
  }

  std::size_t savesOfX() const {
    return store->callsStartingWith(std::string("setDouble(") + TuvoZizozBootstrap::kWindowXKey)
        .size();
  }

  // Pumps until the walk has ended (at most `limit`).
  void walkToTheEnd(Duration limit = 60s) {
    for (Duration spent{0}; screen().walkController().walking() && spent < limit; spent += 40ms) {
      rt.pump(40ms);
    }
    ASSERT_FALSE(screen().walkController().walking());
  }

  // Starts a walk from a window at x = 100 on the 1440-wide display: there is room to the right.
  void startWalking() {
    silence();
    rt.pump(300ms);  // the first keep-on-screen check is over
    requestWalk();
    rt.pump(100ms);
    ASSERT_TRUE(screen().walkController().walking());
  }

  void mouse(QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    QWidget* target = screen().layer();
    const QPointF global = target->mapToGlobal(QPointF(local));
    QMouseEvent event(type, QPointF(local), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }

  // The visible frames of the displays the fake service lists now.
  std::vector<Rect> screens() const {
    std::vector<Rect> frames;
    for (const engine::Display& d : displays->displays) frames.push_back(visibleFrameOf(d));
    return frames;
  }

  // Runs `d` of virtual time a millisecond at a time, and checks every window position stored
  // meanwhile: its centre must be on one of the displays.
  void pumpCheckingStoredPositions(Duration d) {
    auto stored = [this] {
      return std::pair(storedDouble(TuvoZizozBootstrap::kWindowXKey),
                       storedDouble(TuvoZizozBootstrap::kWindowYKey));
    };
    auto before = stored();
    for (Duration spent{0}; spent < d; spent += 1ms) {
      rt.pump(1ms);
      const auto now = stored();
      if (now != before && now.first && now.second) {
        EXPECT_TRUE(tuvoZizozCentreOnScreen({*now.first, *now.second}, screens()))
            << "stored " << toString(Point{*now.first, *now.second});
      }
      before = now;
    }
  }

  // Every position the window takes from now on, until the returned listener is removed.
  WindowService::ListenerId recordMoves(std::vector<Point>& moves) {
    return window->addListener([this, &moves](WindowEvent event) {
      if (event == WindowEvent::moved) moves.push_back(window->position);
    });
  }

  bool buttonDown = false;
  std::unique_ptr<TuvoZizozApp> app;
};

TEST_F(OverlayScreenTest,
       StartsListeningInterceptsClosingAndAfterTheFirstFrameGreetsAndTurnsClickThroughOn) {
  start(at(10));
  EXPECT_TRUE(window->preventClose);
  EXPECT_EQ(tray->iconAssetPath, std::string("assets/icon/tray_dravit_squint.png"));
  EXPECT_EQ(tray->menu.front().label, "Hide Desktop Tuvo");
  EXPECT_TRUE(policy().restRule().isWatching());
  ASSERT_TRUE(dialogue().isShowing()) << "a greeting by day";
  EXPECT_TRUE(contains(pools().greetings, dialogue().lines()));
  rt.pump(10ms);
  ASSERT_EQ(host.methods(), (std::vector<std::string>{"enableClickThrough", "setInteractiveRect"}));
  const auto& rect = host.calls[1].arguments;
  EXPECT_EQ(rect, EncodableValue(EncodableMap{
                      {"left", 101.0}, {"top", 153.0}, {"width", 98.0}, {"height", 147.0}}));
  // The first keep-on-screen check runs 200 ms after the first frame and saves.
  rt.pump(250ms);
  EXPECT_EQ(host.methods().back(), "isMouseButtonDown");
  EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowXKey), 400);

  app.reset();
  // The screen's end lets go: its rule went with it, and a return to the foreground reaches
  // nothing that has gone.
  own.lifecycle.setState(AppLifecycleState::paused);
  own.lifecycle.setState(AppLifecycleState::resumed);
  rt.pump(1s);
}

TEST_F(OverlayScreenTest, AScreenThatGoesWhileClickThroughIsTurnedOnReportsNoInteractiveRect) {
  create(at(10));
  rt.pumpFrame();  // asks the host to turn click-through on
  app.reset();     // before the host has answered
  rt.pump(300ms);
  EXPECT_EQ(host.methods(), std::vector<std::string>{"enableClickThrough"});
}

TEST_F(OverlayScreenTest, TheIntroFitsTheTimeOfDay) {
  start(at(21));
  EXPECT_EQ(layer().flowType(), TuvoFlowType::sleepyYawn);
  ASSERT_TRUE(dialogue().isShowing());
  EXPECT_TRUE(contains(pools().tired, dialogue().lines()));
  app.reset();
  start(at(23));
  EXPECT_EQ(layer().flowType(), TuvoFlowType::asleep);
  EXPECT_FALSE(dialogue().isShowing()) << "asleep and silent";
}

// What a tap keeps for the night wake is the rest-pose policy's (see its tests); here, what the
// character and the companion do.
TEST_F(OverlayScreenTest, ATapDoesWhatTheCharacterAndTheTimeOfDayCallFor) {
  enum class Line { none, tired, greeting };
  const struct {
    TuvoFlowType shows;
    int hour;
    TuvoFlowType then;
    bool startsNightWake;
    Line line;
  } cases[] = {
      {TuvoFlowType::asleep, 23, TuvoFlowType::wakingUp, true, Line::none},
      {TuvoFlowType::asleep, 10, TuvoFlowType::wakingUp, false, Line::none},
      {TuvoFlowType::asleep, 21, TuvoFlowType::wakingUp, false, Line::none},
      {TuvoFlowType::sleepyYawn, 2, TuvoFlowType::sleepyYawn, false, Line::tired},
      {TuvoFlowType::sleepyYawn, 10, TuvoFlowType::sleepyYawn, false, Line::tired},
      {TuvoFlowType::sleepyYawn, 21, TuvoFlowType::sleepyYawn, false, Line::tired},
      {TuvoFlowType::defaultIdleZizoz, 10, TuvoFlowType::happyIdleZizoz, false, Line::greeting},
      {TuvoFlowType::walking, 15, TuvoFlowType::happyIdleZizoz, false, Line::greeting},
      {TuvoFlowType::defaultIdleZizoz, 21, TuvoFlowType::defaultIdleZizoz, false, Line::tired},
      {TuvoFlowType::defaultIdleZizoz, 23, TuvoFlowType::defaultIdleZizoz, true, Line::tired},
      {TuvoFlowType::wakingUp, 4, TuvoFlowType::wakingUp, true, Line::tired},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.shows) + " at " + std::to_string(c.hour));
    start(at(c.hour));
    silence();
    layer().resetFlow(c.shows);

    tap();

    EXPECT_EQ(layer().flowType(), c.then);
    // The screen tells its policy of every tap.
    EXPECT_EQ(policy().wokeAt(), c.startsNightWake ? std::optional(now()) : std::nullopt);
    switch (c.line) {
      case Line::none:
        EXPECT_FALSE(dialogue().isShowing());
        break;
      case Line::tired:
        ASSERT_TRUE(dialogue().isShowing());
        EXPECT_TRUE(contains(pools().tired, dialogue().lines()));
        break;
      case Line::greeting:
        ASSERT_TRUE(dialogue().isShowing());
        EXPECT_TRUE(contains(pools().greetings, dialogue().lines()));
        break;
    }
    app.reset();
  }
}

TEST_F(OverlayScreenTest, ATapIsIgnoredUntilOneHundredWholeMillisecondsAfterADialogueEnded) {
  start(at(10));
  dialogue().end();

  rt.elapse(99ms);
  tap();
  rt.elapse(999us);  // 99.999 ms: still 99 whole milliseconds
  tap();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::defaultIdleZizoz);
  EXPECT_FALSE(dialogue().isShowing());

  rt.elapse(1us);
  tap();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::happyIdleZizoz);
  EXPECT_TRUE(dialogue().isShowing());
}

TEST_F(OverlayScreenTest,
       TheTapThatEndsTheLastLineGoesToTheBubbleAndTheNextTapSoonAfterDoesNothing) {
  start(at(10));
  rt.pump(50ms);
  ASSERT_NE(screen().bubbleSlot(), nullptr);
  SpeechBubble* bubble = screen().bubbleSlot()->bubble();
  ASSERT_NE(bubble, nullptr);
  tap();  // shows the whole line at once
  EXPECT_TRUE(bubble->isComplete());
  EXPECT_TRUE(dialogue().isShowing());
  tap();  // ends it
  EXPECT_FALSE(dialogue().isShowing());
  rt.pump(50ms);
  EXPECT_EQ(screen().bubbleSlot(), nullptr) << "the bubble goes with the dialogue";
  tap();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::defaultIdleZizoz);
  EXPECT_FALSE(dialogue().isShowing());
}

TEST_F(OverlayScreenTest, ADueChangeWaitsForANaturalMomentOrOneHundredTwentySeconds) {
  // The screen starts at 19:59:30, so its rest checks tick at :30 of every minute.
  start(at(19, 59, 30));
  silence();
  runUntil(at(19, 59, 59));
  dialogue().play({{"one"}, {"two"}, {"three"}, {"four"}});
  runUntil(at(20, 0, 5));
  EXPECT_EQ(policy().poseDueSince(), std::nullopt) << "a line shows: no settling";
  runUntil(at(20, 0, 10));
  dialogue().end();
  EXPECT_EQ(policy().poseDueSince(), at(20, 0, 10));

  runUntil(at(20, 1, 30));  // due for 80 s
  EXPECT_EQ(layer().flowType(), TuvoFlowType::defaultIdleZizoz);
  EXPECT_EQ(policy().poseDueSince(), at(20, 0, 10));
  runUntil(at(20, 2, 29, 999));
  EXPECT_EQ(layer().flowType(), TuvoFlowType::defaultIdleZizoz);
  runUntil(at(20, 2, 30));  // due for 140 s
  EXPECT_EQ(layer().flowType(), TuvoFlowType::sleepyYawn);
  EXPECT_EQ(policy().poseDueSince(), std::nullopt);
}

// A change that stops being due forgetting when it was first seen is the policy's (see its
// tests).
TEST_F(OverlayScreenTest, ANaturalMomentMakesADueChangeAtOnce) {
  start(at(19, 59, 50));
  silence();
  runUntil(at(20, 0, 1));
  ASSERT_EQ(policy().poseDueSince(), at(20));
  naturalMoment();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::sleepyYawn);
  EXPECT_EQ(policy().poseDueSince(), std::nullopt);
}

TEST_F(OverlayScreenTest, AChangeHeldBackByADialogueIsMadeWhenTheDialogueEnds) {
  start(at(19, 57));
  silence();
  runUntil(at(20, 0, 1));
  ASSERT_EQ(policy().poseDueSince(), at(20));
  // Forty lines of about four seconds each.
  dialogue().play(DialogueSequence(40, DialogueLine{"zzz"}));
  runUntil(at(20, 2, 31));
  ASSERT_TRUE(dialogue().isShowing());
  EXPECT_EQ(layer().flowType(), TuvoFlowType::defaultIdleZizoz);
  dialogue().end();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::sleepyYawn);
}

TEST_F(OverlayScreenTest, ANightWakeKeepsTheCharacterAwakeThenSleepyThenAsleepAgain) {
  start(at(1, 59));
  ASSERT_EQ(layer().flowType(), TuvoFlowType::asleep);
  runUntil(at(2, 0));
  tap();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::wakingUp);
  EXPECT_EQ(policy().wokeAt(), at(2, 0));
  EXPECT_FALSE(dialogue().isShowing());

  runUntil(at(2, 4, 59));
  naturalMoment();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::wakingUp) << "awake for five minutes";
  runUntil(at(2, 5, 10));
  naturalMoment();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::sleepyYawn);

  runUntil(at(2, 8));
  tap();
  EXPECT_EQ(policy().sleepyClickAt(), at(2, 8));
  ASSERT_TRUE(dialogue().isShowing());
  EXPECT_TRUE(contains(pools().tired, dialogue().lines()));
  runUntil(at(2, 12, 59));
  naturalMoment();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::sleepyYawn) << "sleepy until 2:13";
  EXPECT_FALSE(policy().poseChangeDue(layer().flowType()));

  runUntil(at(2, 13));
  naturalMoment();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::asleep);
  EXPECT_EQ(policy().wokeAt(), std::nullopt);
  EXPECT_EQ(policy().sleepyClickAt(), std::nullopt);
}

// The companion in Berlin on the two nights of 2026 on which the clocks change: on 29 March
// they go forward from 2:00 to 3:00 winter time (1:00 universal time), on 25 October back from
// 3:00 to 2:00 summer time (also 1:00 universal time). Its times are counted in real time.
class OverlayScreenClockChangeTest : public OverlayScreenTest {
 protected:
  const std::time_t springForward = tuvo::test::utc(2026, 3, 29, 1);
  const std::time_t fallBack = tuvo::test::utc(2026, 10, 25, 1);

  // Starts the companion at the universal instant `instant` plus `offset`.
  void startAt(std::time_t instant, Duration offset = {}) {
    zoneClock.emplace(rt, instant);
    rt.elapse(offset);
    start(getTuvoTime());
  }
  void runTo(std::time_t instant, Duration offset = {}) { zoneClock->runTo(instant, offset); }

  tuvo::test::ScopedTimeZone berlin{"Europe/Berlin"};
  std::optional<tuvo::test::ZoneClock> zoneClock;
};

// The night wake and the forced change across a change of the clocks are the rest-pose policy's
// (see its tests); the tap guard is the screen's.
TEST_F(OverlayScreenClockChangeTest,
       TheTapGuardHoldsOneHundredRealMillisecondsWhenTheClocksChange) {
  for (const std::time_t change : {springForward, fallBack}) {
    SCOPED_TRACE(change == springForward ? "forward" : "back");
    startAt(change - 60);
    runTo(change, -1s);
    dialogue().play({{"zzz"}});
    runTo(change, -50ms);  // 1:59:59.950 winter time or 2:59:59.950 summer time
    ASSERT_TRUE(dialogue().isShowing());
    dialogue().end();

    runTo(change, 49ms);  // 99 ms later, at 3:00:00.049 or 2:00:00.049
    tap();
    EXPECT_EQ(layer().flowType(), TuvoFlowType::asleep) << "at " << zoneClock->face();
    runTo(change, 50ms);
    tap();
    EXPECT_EQ(layer().flowType(), TuvoFlowType::wakingUp) << "at " << zoneClock->face();
    app.reset();
    zoneClock.reset();
  }
}

TEST_F(OverlayScreenTest, AWalkStepsTheWindowSavesNothingOnTheWayAndEndsWithOneSaveOfWhereItIs) {
  start(at(10), TuvoCharacterType::empty, {100, 300});
  startWalking();
  const auto flow = layer().flowType();
  EXPECT_TRUE(flow == TuvoFlowType::walking || flow == TuvoFlowType::running) << toString(flow);
  const std::size_t before = savesOfX();
  rt.pump(1s);
  EXPECT_GT(window->position.x, 100);
  EXPECT_TRUE(window->callsStartingWith("setPosition").empty()) << "steps, not toolkit moves";
  EXPECT_TRUE(window->stepsPending);
  EXPECT_EQ(savesOfX(), before) << "no save while the walk moves the window";
  EXPECT_FALSE(screen().placement().checkPending());

  walkToTheEnd();
  EXPECT_FALSE(window->stepsPending) << "the toolkit knows where the walk left the window";
  EXPECT_EQ(layer().flowType(), TuvoFlowType::defaultIdleZizoz);
  // The keep-on-screen check the end asked for saves, once, and nothing after it.
  rt.pump(5s);
  EXPECT_EQ(savesOfX(), before + 1);
  EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowXKey), window->position.x);
  EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowYKey), window->position.y);
}

TEST_F(OverlayScreenTest, HidingDuringAWalkEndsTheWalkFirstAndMutesTheCharacter) {
  start(at(10), TuvoCharacterType::empty, {100, 300});
  startWalking();
  rt.pump(500ms);
  // The walk's end saves, and so does the hide when it is done.
  const std::size_t saves = savesOfX();
  choose("toggle_visibility");
  pumpUntil([&] { return savesOfX() == saves + 2; });

  EXPECT_FALSE(screen().walkController().walking());
  EXPECT_EQ(layer().flowType(), TuvoFlowType::defaultIdleZizoz) << "the walk's end returned";
  EXPECT_FALSE(window->visible);
  const auto& calls = window->calls;
  const auto hide = std::find(calls.begin(), calls.end(), "hide");
  ASSERT_NE(hide, calls.end());
  EXPECT_TRUE(std::none_of(hide, calls.end(),
                           [](const std::string& c) { return c.starts_with("setPosition"); }));
  EXPECT_EQ(tray->menu.front().label, "Show Desktop Tuvo");
  EXPECT_FALSE(screen().tickerScope().tickersEnabled());
  EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowXKey), window->position.x);
  requestWalk();
  rt.pump(100ms);
  EXPECT_FALSE(screen().walkController().walking()) << "no walk while hidden";

  // A close request hides too; showing a window whose centre is on no display rescues it.
  window->position = {5000, 5000};
  choose("toggle_visibility");
  pumpUntil([&] { return tray->menu.front().label == "Hide Desktop Tuvo"; });
  EXPECT_EQ(window->position, (Point{570, 312.5}));
  EXPECT_EQ(host.methods().back(), "showInactive");
  EXPECT_EQ(tray->menu.front().label, "Hide Desktop Tuvo");
  rt.pump(20ms);
  EXPECT_TRUE(screen().tickerScope().tickersEnabled());
  window->simulateCloseRequest();
  rt.pump(10ms);
  EXPECT_FALSE(window->visible);
  EXPECT_EQ(tray->menu.front().label, "Show Desktop Tuvo");
}

TEST_F(OverlayScreenTest, WhileAButtonIsHeldTheKeepOnScreenCheckWaitsAndSlidesAfterTheRelease) {
  hostReportsButtons();
  start(at(10));
  silence();
  rt.pump(300ms);
  buttonDown = true;
  window->simulateMove({-120, 300});  // the user drags the window half off the screen
  rt.pump(1s);
  EXPECT_TRUE(window->callsStartingWith("setPosition").empty());
  const auto methods = host.methods();
  EXPECT_GE(std::count(methods.begin(), methods.end(), "isMouseButtonDown"), 5);

  buttonDown = false;
  rt.pump(500ms);
  EXPECT_EQ(window->position, (Point{-80, 300}));
  EXPECT_EQ(screen().placement().overhang(), (TuvoZizozOverhang{80, 0}));
  EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowXKey), -80);

  // The bubble keeps clear of the part that hangs off the screen.
  tap();
  ASSERT_TRUE(dialogue().isShowing()) << "a greeting";
  rt.pump(20ms);
  ASSERT_NE(screen().bubbleSlot(), nullptr);
  EXPECT_EQ(screen().bubbleSlot()->props().leftInset, 88);
  EXPECT_EQ(screen().bubbleSlot()->props().rightInset, 8);
}

TEST_F(OverlayScreenTest, AWindowPushedUpOffTheTopKeepsItsBubblesTopOnTheScreen) {
  start(at(10));
  silence();
  rt.pump(300ms);
  window->simulateMove({400, -200});
  rt.pump(500ms);
  // The character's box is back on the visible area, which starts below a 25 px menu bar.
  ASSERT_EQ(window->position, (Point{400, 25 - 90}));
  EXPECT_EQ(screen().placement().overhang(), (TuvoZizozOverhang{0, 0, 90}));

  // A line long enough to want the room above the window's visible part.
  dialogue().play(
      {{"Velmora and I counted starfish on the pier. Forty-two! One waved. I'm "
        "almost sure it waved. Then it waved again, slower."}});
  rt.pump(20ms);
  ASSERT_NE(screen().bubbleSlot(), nullptr);
  SpeechBubble* bubble = screen().bubbleSlot()->bubble();
  const int top = bubble->pos().y() + bubble->boxRect().top();
  EXPECT_GE(window->position.y + top, 25 + OverlayScreen::kBubbleEdgeMargin);
}

TEST_F(OverlayScreenTest, AWindowLeftWithItsCentreOnNoScreenComesBackAndIsNeverStoredThere) {
  using engine::test::FakeDisplayService;
  const engine::Display large =
      FakeDisplayService::makeDisplay("1", {3840, 2160}, Point{0, 0}, std::nullopt);
  const engine::Display small =
      FakeDisplayService::makeDisplay("1", {1280, 800}, Point{0, 0}, std::nullopt);
  const struct {
    const char* what;
    Point at;
    bool shrinks;                  // the screen goes from 3840 × 2160 to 1280 × 800
    std::optional<Point> movedTo;  // where the window manager or the user moves the window
    Point comesTo;
  } cases[] = {
      {"shrinks; the window manager moves the window off it",
       {3000, 1700},
       true,
       Point{1250, 770},
       {490, 250}},
      {"shrinks under a window that stays where it was",
       {3000, 1700},
       true,
       std::nullopt,
       {490, 250}},
      {"shrinks; the window stays on it", {200, 100}, true, std::nullopt, {200, 100}},
      {"a move far off every screen", {400, 300}, false, Point{5000, 5000}, {1770, 930}},
      {"a move that leaves part of the character on the screen slides back",
       {400, 300},
       false,
       Point{3650, 300},
       {3620, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    displays->primary = large;
    displays->displays = {large};
    start(at(10), TuvoCharacterType::empty, c.at);
    silence();
    rt.pump(300ms);
    if (c.shrinks) {
      displays->primary = small;
      displays->displays = {small};
    }
    if (c.movedTo) window->simulateMove(*c.movedTo);
    if (c.shrinks) displays->simulateScreensChanged();
    pumpCheckingStoredPositions(1s);
    EXPECT_EQ(window->position, c.comesTo) << toString(window->position);
    EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowXKey), c.comesTo.x);
    EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowYKey), c.comesTo.y);
    app.reset();
  }
}

TEST_F(OverlayScreenTest, ADropHalfOffTheBottomSlidesBackBeforeAWalkItHeldGoesOn) {
  hostReportsButtons();
  for (const bool walking : {true, false}) {
    SCOPED_TRACE(walking ? "walking" : "standing");
    start(at(10), TuvoCharacterType::empty, {100, 300});
    if (walking) {
      startWalking();
    } else {
      silence();
      rt.pump(300ms);
    }
    // Grabbed and dragged down until the feet are below the screen (the visible area ends at
    // 900); the window manager keeps the release for itself.
    buttonDown = true;
    mouse(QEvent::MouseButtonPress, {70, 180}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {100, 190}, Qt::LeftButton);
    window->simulateMove({300, 750});
    rt.pump(300ms);
    std::vector<Point> moves;
    const auto listener = recordMoves(moves);
    buttonDown = false;
    rt.pump(1s);
    window->removeListener(listener);

    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().y, 600) << "the character is back on the screen";
    // No walk step (a move sideways) while the feet are below the screen.
    Point before{300, 750};
    std::optional<Point> stepOffScreen;
    for (const Point& p : moves) {
      if (p.x != before.x && before.y + 300 > 900 && !stepOffScreen) stepOffScreen = before;
      before = p;
    }
    EXPECT_EQ(stepOffScreen, std::nullopt)
        << "a walk step at " << toString(stepOffScreen.value_or(Point{}));
    EXPECT_EQ(screen().walkController().walking(), walking);
    if (walking) {
      EXPECT_GT(window->position.x, 300) << "the walk goes on";
    }
    app.reset();
  }
}

TEST_F(OverlayScreenTest, ADragKeepsTheOffsetAtWhichTheCharacterWasGrabbed) {
  start(at(10));
  silence();
  mouse(QEvent::MouseButtonPress, {70, 180}, Qt::LeftButton);
  mouse(QEvent::MouseMove, {80, 185}, Qt::LeftButton);
  mouse(QEvent::MouseMove, {90, 195}, Qt::LeftButton);  // past the slop
  mouse(QEvent::MouseMove, {120, 215}, Qt::LeftButton);
  const QPointF pressed = layer().mapToGlobal(QPointF(70, 180));
  EXPECT_EQ(window->callsStartingWith("startDragging"),
            std::vector<std::string>{"startDragging" + toString(Point{pressed.x(), pressed.y()})});
}

TEST_F(OverlayScreenTest, ASlideThatFindsTheSameOverhangDoesNotRebuildTheScreen) {
  // On its own, without a root view that rebuilds it with every saved state: only the services
  // are handed to it from above.
  rt.clock().setLocalNow(at(10));
  window->position = {-120, 300};
  AppServicesScope home(services());
  OverlayScreen screen({TuvoZizozState(TuvoCharacterType::empty, CharacterVariant::defaultt,
                                       std::nullopt, -120.0, 300.0),
                        [](const TuvoZizozState&) {}},
                       &home);
  rt.pump(500ms);
  ASSERT_EQ(screen.placement().overhang(), (TuvoZizozOverhang{80, 0}));
  screen.dialogue().end();
  rt.pump(500ms);
  const int builds = screen.buildCount();
  window->simulateMove({-120, 300});
  rt.pump(500ms);
  EXPECT_EQ(window->position, (Point{-80, 300}));
  EXPECT_EQ(screen.buildCount(), builds);
}

TEST_F(OverlayScreenTest, APressHoldsTheWalkAndANativeDragThatSwallowsTheReleaseStillEndsIt) {
  hostReportsButtons();
  start(at(10), TuvoCharacterType::empty, {100, 300});
  startWalking();
  buttonDown = true;
  mouse(QEvent::MouseButtonPress, {70, 180}, Qt::LeftButton);
  EXPECT_TRUE(screen().walkController().suspended());
  mouse(QEvent::MouseMove, {75, 182}, Qt::LeftButton);
  EXPECT_TRUE(window->callsStartingWith("startDragging").empty()) << "within the tap slop";
  mouse(QEvent::MouseMove, {100, 190}, Qt::LeftButton);
  EXPECT_EQ(window->callsStartingWith("startDragging").size(), 1u);

  // The window manager moves the window and keeps the release for itself.
  window->simulateMove({300, 400});
  rt.pump(1s);
  EXPECT_TRUE(screen().walkController().suspended());
  EXPECT_TRUE(screen().pointerListener().isDown());
  buttonDown = false;
  rt.pump(300ms);
  EXPECT_FALSE(screen().pointerListener().isDown());
  EXPECT_FALSE(screen().walkController().suspended()) << "the walk goes on from where it is";
  walkToTheEnd();
}

TEST_F(OverlayScreenTest, ADragAfterANativeDragThatSwallowedTheReleaseStartsAnotherOne) {
  hostReportsButtons();
  start(at(10));
  silence();
  for (int drag = 1; drag <= 2; ++drag) {
    SCOPED_TRACE(drag);
    // Grabbed at another point each time; the window manager keeps every release for itself.
    const QPoint grab(60 + 10 * drag, 180);
    buttonDown = true;
    mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    mouse(QEvent::MouseMove, grab + QPoint(30, 10), Qt::LeftButton);
    ASSERT_EQ(window->callsStartingWith("startDragging").size(), static_cast<std::size_t>(drag));
    const QPointF pressed = layer().mapToGlobal(QPointF(grab));
    EXPECT_EQ(window->callsStartingWith("startDragging").back(),
              "startDragging" + toString(Point{pressed.x(), pressed.y()}));
    window->simulateMove({200.0 + 100 * drag, 300});
    buttonDown = false;
    rt.pump(1s);
  }
}

TEST_F(OverlayScreenTest, APressAndReleaseWithoutADragHoldsTheWalkThenLetsItGoOn) {
  start(at(10), TuvoCharacterType::empty, {100, 300});
  startWalking();
  mouse(QEvent::MouseButtonPress, {70, 180}, Qt::LeftButton);
  const double held = window->position.x;
  rt.pump(500ms);
  EXPECT_EQ(window->position.x, held);
  mouse(QEvent::MouseButtonRelease, {70, 180}, Qt::NoButton);
  EXPECT_TRUE(screen().placement().checkPending());
  rt.pump(500ms);
  EXPECT_GT(window->position.x, held);
  EXPECT_TRUE(window->callsStartingWith("startDragging").empty());
}

TEST_F(OverlayScreenTest,
       ChoosingAnotherCharacterEndsTheLineSavesResetsAndGreetsAfterTheNextFrame) {
  start(at(10));
  ASSERT_TRUE(dialogue().isShowing());
  layer().startWalking(false, false);
  const std::size_t menus = menusSet();

  choose("character_fennu");
  EXPECT_FALSE(dialogue().isShowing()) << "the line goes at once";
  EXPECT_EQ(app->currentState().characterType(), TuvoCharacterType::fennu);
  EXPECT_EQ(app->currentState().variant(), CharacterVariant::defaultt);
  EXPECT_EQ(app->currentState().playerName(), std::string("Ana"));
  EXPECT_EQ(app->currentState().windowX(), 400);
  // The change ends by setting the menu afresh.
  pumpUntil([&] { return menusSet() == menus + 1; });
  EXPECT_EQ(storedString(TuvoZizozBootstrap::kCharacterTypeKey), std::string("fennu"));
  EXPECT_EQ(layer().props().characterType, TuvoCharacterType::fennu);
  EXPECT_EQ(layer().flowType(), TuvoFlowType::defaultIdleZizoz);
  EXPECT_EQ(layer().flowRevision(), 0);
  EXPECT_FALSE(dialogue().isShowing());
  rt.pump(20ms);
  ASSERT_TRUE(dialogue().isShowing()) << "the new character greets after the next frame";
  EXPECT_TRUE(contains(fennuDialoguePools().greetings, dialogue().lines()));

  // The character already shown: nothing at all.
  const std::size_t storeCalls = store->calls.size();
  const auto lines = dialogue().lines();
  choose("character_fennu");
  rt.pump(100ms);
  EXPECT_EQ(store->calls.size(), storeCalls);
  EXPECT_EQ(dialogue().lines(), lines);
  EXPECT_EQ(menusSet(), menus + 1);
}

TEST_F(OverlayScreenTest, AtNightANewCharacterKeepsTheNightWake) {
  start(at(2));
  tap();
  ASSERT_EQ(layer().flowType(), TuvoFlowType::wakingUp);
  rt.pump(60s);
  const std::size_t menus = menusSet();
  choose("character_dravit");
  pumpUntil([&] { return menusSet() == menus + 1; });
  rt.pump(20ms);
  EXPECT_EQ(layer().flowType(), TuvoFlowType::defaultIdleZizoz) << "still awake from the tap";
  ASSERT_TRUE(dialogue().isShowing()) << "awake, it greets";
  EXPECT_TRUE(contains(dravitDialoguePools().greetings, dialogue().lines()));
}

TEST_F(OverlayScreenTest, TheChosenCharacterSurvivesASaveThatWasUnderWayWhenItWasChosen) {
  start(at(10));
  silence();
  rt.pump(300ms);  // the first keep-on-screen check is over
  auto characterSaves = [this] {
    return store
        ->callsStartingWith(std::string("setString(") + TuvoZizozBootstrap::kCharacterTypeKey)
        .size();
  };
  const std::size_t saves = characterSaves();
  window->holdReplies(true);
  // The user moves the window: a save starts and waits for the window's position.
  window->simulateMove(window->position);
  choose("character_dravit");
  rt.loop().flushMicrotasks();
  window->holdReplies(false);
  window->releaseReplies();
  // The change's save, then the one that was under way (before the keep-on-screen check that
  // the move armed saves again).
  pumpUntil([&] { return characterSaves() == saves + 2; });
  EXPECT_EQ(app->currentState().characterType(), TuvoCharacterType::dravit);
  EXPECT_EQ(storedString(TuvoZizozBootstrap::kCharacterTypeKey), std::string("dravit"));
}

TEST_F(OverlayScreenTest, QuitStoresThePositionThenTakesTheIconAwayThenEndsWithExitCodeZero) {
  start(at(10));
  silence();
  window->position = {321, 123};
  tray->calls.clear();
  store->calls.clear();
  choose("quit");
  pumpUntil([&] { return exitRequested(); });
  EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowXKey), 321);
  EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowYKey), 123);
  EXPECT_EQ(tray->calls, (std::vector<std::string>{"destroy"}));
  EXPECT_TRUE(tray->destroyed);
  EXPECT_EQ(own.exit.requestedExitCode(), 0);
}

TEST_F(OverlayScreenTest, TheDesktopsRequestToEndQuitsTheSameWay) {
  start(at(10));
  window->position = {50, 60};
  own.exit.notifyQuitRequested();
  rt.pump(50ms);
  EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowXKey), 50);
  EXPECT_TRUE(tray->destroyed);
  EXPECT_EQ(own.exit.requestedExitCode(), 0);
}

// Closing the window hides it, and only the tray icon's menu shows it again: without a shown
// icon the companion would be left running out of reach, so then closing quits.
TEST_F(OverlayScreenTest, ClosingTheWindowHidesItWhileTheTrayIconIsShownAndElseQuitsAndSaysSo) {
  const std::string quitLine =
      "OverlayScreen: the window was closed and no tray icon is shown to bring it back; quitting";
  struct Case {
    const char* desktop;
    bool trayAvailable;
    bool askingFails;
    bool quits;
  };
  for (const Case& c : {
           Case{"a desktop with a tray", true, false, false},
           Case{"a desktop without a tray", false, false, true},
           Case{"a tray that cannot say whether the icon shows", true, true, true},
       }) {
    SCOPED_TRACE(c.desktop);
    app.reset();
    rt.loop().flushMicrotasks();
    own.exit.reset();
    tray->destroyed = false;
    tray->clearFailures();
    tray->trayAvailable = c.trayAvailable;
    if (c.askingFails) tray->failOn("isIconShown");
    start(at(10));
    silence();
    window->position = {234, 567};
    DebugLogCapture log;
    window->simulateCloseRequest();
    rt.pump(50ms);

    if (c.quits) {
      EXPECT_EQ(own.exit.requestedExitCode(), 0);
      EXPECT_TRUE(tray->destroyed);
      EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowXKey), 234);
      EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowYKey), 567);
      EXPECT_TRUE(log.contains(quitLine));
    } else {
      EXPECT_EQ(own.exit.requestedExitCode(), std::nullopt);
      EXPECT_FALSE(window->visible);
      EXPECT_EQ(tray->menu.front().label, "Show Desktop Tuvo");
      EXPECT_FALSE(tray->destroyed);
      EXPECT_FALSE(log.contains(quitLine));
    }
  }
}

TEST_F(OverlayScreenTest, AQuitWhoseStepFailsLogsWhyAndStillEndsWithExitCodeZero) {
  const std::string file = "/home/ada/.config/DesktopTuvo/preferences.conf";
  const struct {
    const char* step;
    std::function<void()> breakIt;
    std::string logLine;
    bool iconRemoved;
    // A failure nobody foresaw comes with the stack where it was caught; a save answers for its
    // own failure in one line.
    bool withStack;
  } cases[] = {
      {"the save",
       [&] {
         store->failOn(std::string("setDouble(") + TuvoZizozBootstrap::kWindowXKey,
                       std::make_exception_ptr(PreferenceSaveError(TuvoZizozBootstrap::kWindowXKey,
                                                                   file, "Read-only file system")));
       },
       "Could not save the companion state to " + file + ": Read-only file system", true, false},
      {"the icon's removal", [this] { tray->failOn("destroy"); },
       "Quit: the tray icon was not removed: Bad state: destroy failed", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    app.reset();
    own.exit.reset();
    tray->destroyed = false;
    start(at(10));
    c.breakIt();
    DebugLogCapture log;
    choose("quit");
    pumpUntil([&] { return exitRequested(); });
    EXPECT_EQ(tray->destroyed, c.iconRemoved);
    EXPECT_EQ(own.exit.requestedExitCode(), 0);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].substr(0, log.lines()[0].find('\n')), c.logLine);
    EXPECT_EQ(log.lines()[0].find('\n') != std::string::npos, c.withStack);
    store->clearFailures();
    tray->clearFailures();
  }
}

TEST_F(OverlayScreenTest, DragsOnSettingsThatCannotBeWrittenSayWhyOnceAndQuitStillQuits) {
  const std::string file = "/home/ada/.config/DesktopTuvo/preferences.conf";
  start(at(10));
  silence();
  rt.pump(300ms);
  store->failOn(std::string("setString(") + TuvoZizozBootstrap::kCharacterTypeKey,
                std::make_exception_ptr(PreferenceSaveError(TuvoZizozBootstrap::kCharacterTypeKey,
                                                            file, "Read-only file system")));
  DebugLogCapture log;
  // Five drags, each moved by the window manager a few times and let go.
  for (int drag = 0; drag < 5; ++drag) {
    for (int step = 1; step <= 3; ++step) {
      window->simulateMove({100.0 + 40 * drag + 10 * step, 300});
      rt.pump(20ms);
    }
    rt.pump(500ms);
  }
  EXPECT_GE(store->callsStartingWith("setString(companion_character_type").size(), 10u);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Could not save the companion state to " + file +
                                                  ": Read-only file system"});

  choose("quit");
  pumpUntil([&] { return exitRequested(); });
  EXPECT_EQ(own.exit.requestedExitCode(), 0);
  EXPECT_EQ(log.lines().size(), 1u) << "the same reason is not said again at quit";
}

TEST_F(OverlayScreenTest, AHideThatTheScreensEndCutsShortEndsWhereItWaitsAndReportsNothing) {
  start(at(10));
  silence();
  rt.pump(300ms);
  window->holdReplies(true);
  DebugLogCapture log;
  window->simulateCloseRequest();  // the close becomes a hide, which waits for the window
  rt.loop().flushMicrotasks();
  ASSERT_EQ(window->calls.back(), "hide");
  app.reset();
  window->holdReplies(false);
  while (window->releaseReplies() > 0) rt.loop().flushMicrotasks();
  rt.pump(100ms);
  EXPECT_EQ(tray->menu.front().label, "Hide Desktop Tuvo") << "the hide went no further";
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(OverlayScreenTest, TheScreensEndSavesThePositionUnlessTheEngineIsGoing) {
  start(at(10));
  window->position = {7, 8};
  app.reset();
  rt.pump(10ms);
  EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowXKey), 7);

  // At shutdown the engine reports the lifecycle detached before it takes App down, and lets
  // go of the services after: there is nothing left to save to.
  start(at(10));
  rt.pump(300ms);  // the first keep-on-screen check has saved
  window->position = {9, 10};
  store->calls.clear();
  DebugLogCapture log;
  own.lifecycle.setState(AppLifecycleState::detached);
  app.reset();
  rt.pump(10ms);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  EXPECT_TRUE(store->calls.empty()) << store->calls.front();
}

}  // namespace

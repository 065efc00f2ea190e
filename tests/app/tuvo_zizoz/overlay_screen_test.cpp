#include "app/tuvo_zizoz/overlay_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tuvo_zizoz/tuvo_zizoz_app.h"
#include "app/tuvo_zizoz/tuvo_zizoz_bootstrap.h"
#include "app/utils/time_of_day_rules.h"
#include "engine/core/app_exit.h"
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
  OverlayScreenTest() {
    window = std::make_shared<MovingWindowService>();
    PluginRegistry::instance().registerService<WindowService>(kWindowServiceName, window);
    AppExit::instance().reset();
  }
  ~OverlayScreenTest() override {
    app.reset();
    rt.loop().flushMicrotasks();
    AppExit::instance().reset();
  }

  void start(LocalDateTime now, TuvoCharacterType type = TuvoCharacterType::empty,
             Point position = {400, 300}) {
    rt.clock().setLocalNow(now);
    window->position = position;
    window->visible = true;
    app = std::make_unique<TuvoZizozApp>(
        TuvoZizozApp::Props{TuvoZizozState(type, CharacterVariant::defaultt, std::string("Ana"),
                                           position.x, position.y)},
        nullptr);
    app->resize(300, 300);
    rt.pumpFrame();
    // The first frame's calls to the host have their answers.
    rt.elapse(0ms);
  }

  OverlayScreen& screen() { return *app->screen(); }
  TuvoZizozCharacterLayer& layer() { return *screen().layer(); }
  DialogueSequenceController& dialogue() { return screen().dialogue(); }

  // Runs virtual time up to the local time `t`.
  void runUntil(LocalDateTime t) { rt.pump(std::chrono::duration_cast<Duration>(t - now())); }
  LocalDateTime now() const { return const_cast<OverlayScreenTest*>(this)->rt.clock().localNow(); }

  // Ends whatever the companion says and lets the tap guard pass.
  void silence() {
    dialogue().end();
    rt.pump(200ms);
  }

  // A natural moment as the character's machine makes one: a step out of a rest state.
  void naturalMoment() {
    layer()._onFlowState("default_1");
    layer()._onFlowState("blink_1");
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
    screen()._handleWalkRequested();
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

  bool buttonDown = false;
  std::unique_ptr<TuvoZizozApp> app;
};

TEST_F(OverlayScreenTest,
       StartsListeningInterceptsClosingAndAfterTheFirstFrameGreetsAndTurnsClickThroughOn) {
  start(at(10));
  EXPECT_TRUE(window->preventClose);
  EXPECT_EQ(tray->iconAssetPath, std::string("assets/icon/tray_dravit_squint.png"));
  EXPECT_EQ(tray->menu.front().label, "Hide Desktop Tuvo");
  EXPECT_TRUE(TimeOfDayRules::companionRest().isWatching());
  ASSERT_TRUE(dialogue().isShowing()) << "a greeting by day";
  EXPECT_TRUE(contains(screen()._pools().greetings, dialogue().lines()));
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
  EXPECT_FALSE(TimeOfDayRules::companionRest().isWatching()) << "the screen's end lets go";
}

TEST_F(OverlayScreenTest, TheIntroFitsTheTimeOfDay) {
  start(at(21));
  EXPECT_EQ(layer().flowType(), TuvoFlowType::sleepyYawn);
  ASSERT_TRUE(dialogue().isShowing());
  EXPECT_TRUE(contains(screen()._pools().tired, dialogue().lines()));
  app.reset();
  start(at(23));
  EXPECT_EQ(layer().flowType(), TuvoFlowType::asleep);
  EXPECT_FALSE(dialogue().isShowing()) << "asleep and silent";
}

TEST_F(OverlayScreenTest, ATapDoesWhatTheCharacterAndTheTimeOfDayCallFor) {
  enum class Line { none, tired, greeting };
  const struct {
    TuvoFlowType shows;
    int hour;
    TuvoFlowType then;
    bool setsWokeAt;
    bool setsSleepyClickAt;
    Line line;
  } cases[] = {
      {TuvoFlowType::asleep, 23, TuvoFlowType::wakingUp, true, false, Line::none},
      {TuvoFlowType::asleep, 10, TuvoFlowType::wakingUp, false, false, Line::none},
      {TuvoFlowType::asleep, 21, TuvoFlowType::wakingUp, false, false, Line::none},
      {TuvoFlowType::sleepyYawn, 2, TuvoFlowType::sleepyYawn, false, true, Line::tired},
      {TuvoFlowType::sleepyYawn, 10, TuvoFlowType::sleepyYawn, false, false, Line::tired},
      {TuvoFlowType::sleepyYawn, 21, TuvoFlowType::sleepyYawn, false, false, Line::tired},
      {TuvoFlowType::defaultIdleZizoz, 10, TuvoFlowType::happyIdleZizoz, false, false,
       Line::greeting},
      {TuvoFlowType::walking, 15, TuvoFlowType::happyIdleZizoz, false, false, Line::greeting},
      {TuvoFlowType::defaultIdleZizoz, 21, TuvoFlowType::defaultIdleZizoz, false, false,
       Line::tired},
      {TuvoFlowType::defaultIdleZizoz, 23, TuvoFlowType::defaultIdleZizoz, true, false,
       Line::tired},
      {TuvoFlowType::wakingUp, 4, TuvoFlowType::wakingUp, true, false, Line::tired},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.shows) + " at " + std::to_string(c.hour));
    start(at(c.hour));
    silence();
    layer().resetFlow(c.shows);
    const LocalDateTime earlier = now() - 1min;
    screen().wokeAt = earlier;
    screen().sleepyClickAt = earlier;

    screen()._handleTuvoTap();

    EXPECT_EQ(layer().flowType(), c.then);
    const LocalDateTime tapped = now();
    if (c.setsWokeAt) {
      EXPECT_EQ(screen().wokeAt, tapped);
    }
    if (c.setsSleepyClickAt) {
      EXPECT_EQ(screen().sleepyClickAt, tapped);
    }
    if (c.shows == TuvoFlowType::asleep && c.hour == 23) {
      EXPECT_EQ(screen().sleepyClickAt, std::nullopt) << "a night wake starts afresh";
    }
    if (!c.setsWokeAt && !c.setsSleepyClickAt && !(c.shows == TuvoFlowType::asleep)) {
      EXPECT_EQ(screen().wokeAt, earlier);
      EXPECT_EQ(screen().sleepyClickAt, earlier);
    }
    switch (c.line) {
      case Line::none:
        EXPECT_FALSE(dialogue().isShowing());
        break;
      case Line::tired:
        ASSERT_TRUE(dialogue().isShowing());
        EXPECT_TRUE(contains(screen()._pools().tired, dialogue().lines()));
        break;
      case Line::greeting:
        ASSERT_TRUE(dialogue().isShowing());
        EXPECT_TRUE(contains(screen()._pools().greetings, dialogue().lines()));
        break;
    }
    app.reset();
  }
}

TEST_F(OverlayScreenTest, ATapIsIgnoredUntilOneHundredWholeMillisecondsAfterADialogueEnded) {
  start(at(10));
  dialogue().end();
  const LocalDateTime ended = *screen().dialogueEndedAt;
  EXPECT_EQ(ended, now());

  rt.elapse(99ms);
  screen()._handleTuvoTap();
  rt.elapse(999us);  // 99.999 ms: still 99 whole milliseconds
  screen()._handleTuvoTap();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::defaultIdleZizoz);
  EXPECT_FALSE(dialogue().isShowing());

  rt.elapse(1us);
  screen()._handleTuvoTap();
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
  screen()._handleTuvoTap();  // shows the whole line at once
  EXPECT_TRUE(bubble->isComplete());
  EXPECT_TRUE(dialogue().isShowing());
  screen()._handleTuvoTap();  // ends it
  EXPECT_FALSE(dialogue().isShowing());
  rt.pump(50ms);
  EXPECT_EQ(screen().bubbleSlot(), nullptr) << "the bubble goes with the dialogue";
  screen()._handleTuvoTap();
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
  EXPECT_EQ(screen().poseDueSince, std::nullopt) << "a line shows: no settling";
  runUntil(at(20, 0, 10));
  dialogue().end();
  EXPECT_EQ(screen().poseDueSince, at(20, 0, 10));

  runUntil(at(20, 1, 30));  // due for 80 s
  EXPECT_EQ(layer().flowType(), TuvoFlowType::defaultIdleZizoz);
  EXPECT_EQ(screen().poseDueSince, at(20, 0, 10));
  runUntil(at(20, 2, 29, 999));
  EXPECT_EQ(layer().flowType(), TuvoFlowType::defaultIdleZizoz);
  runUntil(at(20, 2, 30));  // due for 140 s
  EXPECT_EQ(layer().flowType(), TuvoFlowType::sleepyYawn);
  EXPECT_EQ(screen().poseDueSince, std::nullopt);
}

TEST_F(OverlayScreenTest, ANaturalMomentMakesADueChangeAtOnceAndANoLongerDueChangeStartsAfresh) {
  start(at(19, 59, 50));
  silence();
  runUntil(at(20, 0, 1));
  ASSERT_EQ(screen().poseDueSince, at(20));
  naturalMoment();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::sleepyYawn);

  // A change that stops being due forgets when it was first seen.
  layer().resetFlow(TuvoFlowType::defaultIdleZizoz);
  screen()._settle();
  EXPECT_EQ(screen().poseDueSince, now());
  layer().resetFlow(TuvoFlowType::sleepyYawn);
  screen()._settle();
  EXPECT_EQ(screen().poseDueSince, std::nullopt);
}

TEST_F(OverlayScreenTest, AChangeHeldBackByADialogueIsMadeWhenTheDialogueEnds) {
  start(at(19, 57));
  silence();
  runUntil(at(20, 0, 1));
  ASSERT_EQ(screen().poseDueSince, at(20));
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
  screen()._handleTuvoTap();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::wakingUp);
  EXPECT_EQ(screen().wokeAt, at(2, 0));
  EXPECT_FALSE(dialogue().isShowing());

  runUntil(at(2, 4, 59));
  naturalMoment();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::wakingUp) << "awake for five minutes";
  runUntil(at(2, 5, 10));
  naturalMoment();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::sleepyYawn);

  runUntil(at(2, 8));
  screen()._handleTuvoTap();
  EXPECT_EQ(screen().sleepyClickAt, at(2, 8));
  ASSERT_TRUE(dialogue().isShowing());
  EXPECT_TRUE(contains(screen()._pools().tired, dialogue().lines()));
  runUntil(at(2, 12, 59));
  naturalMoment();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::sleepyYawn) << "sleepy until 2:13";
  EXPECT_FALSE(screen()._poseChangeDue());

  runUntil(at(2, 13));
  naturalMoment();
  EXPECT_EQ(layer().flowType(), TuvoFlowType::asleep);
  EXPECT_EQ(screen().wokeAt, std::nullopt);
  EXPECT_EQ(screen().sleepyClickAt, std::nullopt);
}

TEST_F(OverlayScreenTest, ByDayTheNightWakeTimesAreForgotten) {
  start(at(7, 30));
  screen().wokeAt = at(2);
  screen().sleepyClickAt = at(2, 8);
  EXPECT_EQ(screen()._restPose(), TuvoFlowType::defaultIdleZizoz);
  EXPECT_EQ(screen().wokeAt, std::nullopt);
  EXPECT_EQ(screen().sleepyClickAt, std::nullopt);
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
  // The local clock now, as "HH:MM:SS".
  static std::string clockFace() {
    const LocalFields f = fieldsOf(getTuvoTime());
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", f.hour, f.minute, f.second);
    return text;
  }

  tuvo::test::ScopedTimeZone berlin{"Europe/Berlin"};
  std::optional<tuvo::test::ZoneClock> zoneClock;
};

TEST_F(OverlayScreenClockChangeTest, ANightWakeLastsFiveRealMinutesWhenTheClocksChangeMeanwhile) {
  const struct {
    const char* what;
    std::time_t tap;  // the tap that wakes the sleeping character, or taps its yawn
    bool onTheYawn;
    const char* clockFiveMinutesLater;
  } cases[] = {
      {"woken at 1:58 winter time", springForward - 2 * 60, false, "03:03:00"},
      {"woken at 2:58 summer time", fallBack - 2 * 60, false, "02:03:00"},
      {"yawn tapped at 1:58 winter time", springForward - 2 * 60, true, "03:03:00"},
      {"yawn tapped at 2:58 summer time", fallBack - 2 * 60, true, "02:03:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.onTheYawn) {
      // Woken six minutes before: yawning by the tap.
      startAt(c.tap - 6 * 60);
      screen()._handleTuvoTap();
      runTo(c.tap);
      layer().resetFlow(TuvoFlowType::sleepyYawn);
      screen()._handleTuvoTap();
      ASSERT_EQ(screen().sleepyClickAt, getTuvoTime());
      silence();
    } else {
      startAt(c.tap - 60);
      runTo(c.tap);
      ASSERT_EQ(layer().flowType(), TuvoFlowType::asleep);
      screen()._handleTuvoTap();
      ASSERT_EQ(screen().wokeAt, getTuvoTime());
    }

    // What is wanted after so many real minutes past the tap.
    const struct {
      Duration after;
      TuvoFlowType woken, yawnTapped;
    } steps[] = {
        {4min + 59s, TuvoFlowType::defaultIdleZizoz, TuvoFlowType::sleepyYawn},
        {5min, TuvoFlowType::sleepyYawn, TuvoFlowType::asleep},
        {9min + 59s, TuvoFlowType::sleepyYawn, TuvoFlowType::asleep},
        {10min, TuvoFlowType::asleep, TuvoFlowType::asleep},
    };
    for (const auto& step : steps) {
      runTo(c.tap, step.after);
      if (step.after == 5min) {
        EXPECT_EQ(clockFace(), c.clockFiveMinutesLater);
      }
      EXPECT_EQ(screen()._restPose(), c.onTheYawn ? step.yawnTapped : step.woken)
          << "at " << clockFace();
    }
    app.reset();
    zoneClock.reset();
  }
}

TEST_F(OverlayScreenClockChangeTest, ADueRestPoseIsForcedAfterTwoRealMinutesWhenTheClocksChange) {
  for (const std::time_t change : {springForward, fallBack}) {
    SCOPED_TRACE(change == springForward ? "forward" : "back");
    // Woken at 1:54 winter time or 2:54 summer time: the yawn is wanted from 1:59 or 2:59.
    startAt(change - 6 * 60);
    screen()._handleTuvoTap();
    ASSERT_EQ(layer().flowType(), TuvoFlowType::wakingUp);
    runTo(change, -1min);
    screen()._settle();
    ASSERT_EQ(screen().poseDueSince, getTuvoTime());

    runTo(change, 59s);  // two minutes less a second later, at 3:00:59 or 2:00:59
    screen()._settle();
    EXPECT_EQ(layer().flowType(), TuvoFlowType::wakingUp) << "at " << clockFace();
    runTo(change, 1min);
    screen()._settle();
    EXPECT_EQ(layer().flowType(), TuvoFlowType::sleepyYawn) << "at " << clockFace();
    app.reset();
    zoneClock.reset();
  }
}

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
    screen()._handleTuvoTap();
    EXPECT_EQ(layer().flowType(), TuvoFlowType::asleep) << "at " << clockFace();
    runTo(change, 50ms);
    screen()._handleTuvoTap();
    EXPECT_EQ(layer().flowType(), TuvoFlowType::wakingUp) << "at " << clockFace();
    app.reset();
    zoneClock.reset();
  }
}

TEST_F(OverlayScreenTest, WindowMovesOfAnUnsuspendedWalkAreTheWalksOwnAndItsEndSavesOnce) {
  start(at(10), TuvoCharacterType::empty, {100, 300});
  startWalking();
  const auto flow = layer().flowType();
  EXPECT_TRUE(flow == TuvoFlowType::walking || flow == TuvoFlowType::running) << toString(flow);
  const std::size_t before = savesOfX();
  rt.pump(1s);
  EXPECT_GT(window->position.x, 100);
  EXPECT_EQ(savesOfX(), before) << "no save while the walk moves the window";
  EXPECT_FALSE(screen().edgeCheckPending());

  walkToTheEnd();
  EXPECT_EQ(savesOfX(), before + 1);
  EXPECT_TRUE(screen().edgeCheckPending());
  EXPECT_EQ(layer().flowType(), TuvoFlowType::defaultIdleZizoz);
  EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowXKey), window->position.x);
}

TEST_F(OverlayScreenTest, HidingDuringAWalkEndsTheWalkFirstAndMutesTheCharacter) {
  start(at(10), TuvoCharacterType::empty, {100, 300});
  startWalking();
  rt.pump(500ms);
  run(screen()._hideWindow());

  EXPECT_FALSE(screen().walkController().walking());
  EXPECT_EQ(layer().flowType(), TuvoFlowType::defaultIdleZizoz) << "the walk's end returned";
  EXPECT_FALSE(window->visible);
  const auto& calls = window->calls;
  const auto hide = std::find(calls.begin(), calls.end(), "hide");
  ASSERT_NE(hide, calls.end());
  EXPECT_TRUE(std::none_of(hide, calls.end(),
                           [](const std::string& c) { return c.starts_with("setPosition"); }));
  EXPECT_EQ(tray->menu.front().label, "Show Desktop Tuvo");
  EXPECT_FALSE(screen().tickerScope().enabled());
  EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowXKey), window->position.x);
  EXPECT_FALSE(screen()._canWalk());

  // A close request hides too; showing a window whose centre is on no display rescues it.
  window->position = {5000, 5000};
  run(screen()._showWindow());
  EXPECT_EQ(window->position, (Point{570, 312.5}));
  EXPECT_EQ(host.methods().back(), "showInactive");
  EXPECT_EQ(tray->menu.front().label, "Hide Desktop Tuvo");
  rt.pump(20ms);
  EXPECT_TRUE(screen().tickerScope().enabled());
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
  EXPECT_EQ(screen().overhang, (TuvoZizozOverhang{80, 0}));
  EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowXKey), -80);

  // The bubble keeps clear of the part that hangs off the screen.
  screen()._startGreeting();
  rt.pump(20ms);
  ASSERT_NE(screen().bubbleSlot(), nullptr);
  EXPECT_EQ(screen().bubbleSlot()->props().leftInset, 88);
  EXPECT_EQ(screen().bubbleSlot()->props().rightInset, 8);
}

TEST_F(OverlayScreenTest, ASlideThatFindsTheSameOverhangDoesNotRebuildTheScreen) {
  // On its own, without a root view that rebuilds it with every saved state.
  rt.clock().setLocalNow(at(10));
  window->position = {-120, 300};
  OverlayScreen screen({TuvoZizozState(TuvoCharacterType::empty, CharacterVariant::defaultt,
                                       std::nullopt, -120.0, 300.0),
                        [](const TuvoZizozState&) {}},
                       nullptr);
  rt.pump(500ms);
  ASSERT_EQ(screen.overhang, (TuvoZizozOverhang{80, 0}));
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

TEST_F(OverlayScreenTest, APressAndReleaseWithoutADragHoldsTheWalkThenLetsItGoOn) {
  start(at(10), TuvoCharacterType::empty, {100, 300});
  startWalking();
  mouse(QEvent::MouseButtonPress, {70, 180}, Qt::LeftButton);
  const double held = window->position.x;
  rt.pump(500ms);
  EXPECT_EQ(window->position.x, held);
  mouse(QEvent::MouseButtonRelease, {70, 180}, Qt::NoButton);
  EXPECT_TRUE(screen().edgeCheckPending());
  rt.pump(500ms);
  EXPECT_GT(window->position.x, held);
  EXPECT_TRUE(window->callsStartingWith("startDragging").empty());
}

TEST_F(OverlayScreenTest,
       ChoosingAnotherCharacterEndsTheLineSavesResetsAndGreetsAfterTheNextFrame) {
  start(at(10));
  ASSERT_TRUE(dialogue().isShowing());
  layer().startWalking(false, false);
  const std::size_t menus = tray->callsStartingWith("setContextMenu").size();

  const auto change = screen()._selectCharacter(TuvoCharacterType::fennu);
  EXPECT_FALSE(dialogue().isShowing()) << "the line goes at once";
  EXPECT_EQ(app->currentState().characterType(), TuvoCharacterType::fennu);
  EXPECT_EQ(app->currentState().variant(), CharacterVariant::defaultt);
  EXPECT_EQ(app->currentState().playerName(), std::string("Ana"));
  EXPECT_EQ(app->currentState().windowX(), 400);
  run(change);
  EXPECT_EQ(storedString(TuvoZizozBootstrap::kCharacterTypeKey), std::string("fennu"));
  EXPECT_EQ(layer().props().characterType, TuvoCharacterType::fennu);
  EXPECT_EQ(layer().flowType(), TuvoFlowType::defaultIdleZizoz);
  EXPECT_EQ(layer().flowRevision(), 0);
  EXPECT_EQ(tray->callsStartingWith("setContextMenu").size(), menus + 1);
  EXPECT_FALSE(dialogue().isShowing());
  rt.pump(20ms);
  ASSERT_TRUE(dialogue().isShowing()) << "the new character greets after the next frame";
  EXPECT_TRUE(contains(fennuDialoguePools().greetings, dialogue().lines()));

  // The character already shown: nothing at all.
  const std::size_t storeCalls = store->calls.size();
  const auto lines = dialogue().lines();
  run(screen()._selectCharacter(TuvoCharacterType::fennu));
  rt.pump(100ms);
  EXPECT_EQ(store->calls.size(), storeCalls);
  EXPECT_EQ(dialogue().lines(), lines);
  EXPECT_EQ(tray->callsStartingWith("setContextMenu").size(), menus + 1);
}

TEST_F(OverlayScreenTest, AtNightANewCharacterKeepsTheNightWake) {
  start(at(2));
  screen()._handleTuvoTap();
  ASSERT_EQ(layer().flowType(), TuvoFlowType::wakingUp);
  rt.pump(60s);
  run(screen()._selectCharacter(TuvoCharacterType::dravit));
  rt.pump(20ms);
  EXPECT_EQ(layer().flowType(), TuvoFlowType::defaultIdleZizoz) << "still awake from the tap";
  ASSERT_TRUE(dialogue().isShowing()) << "awake, it greets";
  EXPECT_TRUE(contains(dravitDialoguePools().greetings, dialogue().lines()));
}

TEST_F(OverlayScreenTest, TheChosenCharacterSurvivesASaveThatWasUnderWayWhenItWasChosen) {
  start(at(10));
  silence();
  window->holdReplies(true);
  const auto save = screen()._persistCurrentState();
  const auto change = screen()._selectCharacter(TuvoCharacterType::dravit);
  rt.loop().flushMicrotasks();
  window->holdReplies(false);
  window->releaseReplies();
  run(change);
  run(save);
  EXPECT_EQ(app->currentState().characterType(), TuvoCharacterType::dravit);
  EXPECT_EQ(storedString(TuvoZizozBootstrap::kCharacterTypeKey), std::string("dravit"));
}

TEST_F(OverlayScreenTest, QuitStoresThePositionThenTakesTheIconAwayThenEndsWithExitCodeZero) {
  start(at(10));
  silence();
  window->position = {321, 123};
  tray->calls.clear();
  store->calls.clear();
  run(screen()._quit());
  EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowXKey), 321);
  EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowYKey), 123);
  EXPECT_EQ(tray->calls, (std::vector<std::string>{"destroy"}));
  EXPECT_TRUE(tray->destroyed);
  EXPECT_EQ(AppExit::instance().requestedExitCode(), 0);
}

TEST_F(OverlayScreenTest, TheDesktopsRequestToEndQuitsTheSameWay) {
  start(at(10));
  window->position = {50, 60};
  AppExit::instance().notifyQuitRequested();
  rt.pump(50ms);
  EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowXKey), 50);
  EXPECT_TRUE(tray->destroyed);
  EXPECT_EQ(AppExit::instance().requestedExitCode(), 0);
}

TEST_F(OverlayScreenTest, AQuitWhoseSaveFailsKeepsTheCompanionRunningWithItsIcon) {
  start(at(10));
  store->failOn(std::string("setDouble(") + TuvoZizozBootstrap::kWindowXKey);
  const auto quit = settle(screen()._quit());
  EXPECT_TRUE(quit.isFailed());
  quit.ignore();
  EXPECT_FALSE(tray->destroyed);
  EXPECT_EQ(AppExit::instance().requestedExitCode(), std::nullopt);
}

TEST_F(OverlayScreenTest, TheScreensEndSavesThePositionUnlessTheHostHasTakenItsServicesAway) {
  start(at(10));
  window->position = {7, 8};
  app.reset();
  rt.pump(10ms);
  EXPECT_EQ(storedDouble(TuvoZizozBootstrap::kWindowXKey), 7);
  EXPECT_FALSE(TimeOfDayRules::companionRest().isWatching());

  // At shutdown the host clears its services before it takes the window and App down.
  start(at(10));
  DebugLogCapture log;
  PluginRegistry::instance().clear();
  app.reset();
  rt.pump(10ms);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

}  // namespace

/*
 * Drives FlowMachine runs over a SpriteController on a fake runtime, where pumping time fires
 * frames, timers and microtasks. Each test builds a machine from named states, each with an
 * action, an optional successor and an optional decide callback, runs it, pumps time and checks
 * which states were reported, when, and which frames were shown. The failure cases check that an
 * error is logged once with a stack trace and leaves the run where it stopped. The last tests
 * cover pickWeighted's single draw and runs on a controller that is disposed.
 */
#include "app/core/animations/flow_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/debug_log.h"
#include "engine/testing/fake_runtime.h"
#include "tests/app/core/test_support.h"

namespace tuvo {
namespace {

using engine::Duration;
using namespace std::chrono_literals;
using test::clipTable;
using test::span;

// Wraps PlayLoop as the shared const action that a StateDef takes.
std::shared_ptr<const FlowAction> playLoop(std::string clip) {
  return std::make_shared<PlayLoop>(std::move(clip));
}

class FlowMachineTest : public ::testing::Test {
 protected:
  // Stops the run before disposing its controller, then flushes microtasks so continuations queued
  // by either still run while the fake runtime exists.
  ~FlowMachineTest() override {
    if (flow) flow->stop();
    controller->dispose();
    rt.loop().flushMicrotasks();
  }

  // Frame time of the current frame in µs, which tests compare with the moments states were
  // entered.
  std::int64_t now() { return rt.scheduler().frameTimeStamp().count(); }

  // On a hand-over the callback records "(switch)", stops the running flow and starts the
  // requested machine with no hand-over callback of its own, reporting into the same `states`.
  void run(const FlowMachine& machine) {
    flow = machine.run(
        controller, [this](const std::string& name) { states.push_back(name); },
        [this](const FlowMachine& next) {
          states.push_back("(switch)");
          if (flow) flow->stop();
          flow = next.run(
              controller, [this](const std::string& name) { states.push_back(name); }, nullptr);
        },
        1.0, random);
  }
  std::vector<std::string> statesOf() const { return states; }

  engine::test::FakeRuntime rt;
  engine::SimpleTickerProvider vsync;
  // Each span lists frame indices, then how many steps each is held, as the walk trace below
  // reads: frame 3 for 2 steps, frame 4 for 6. Only wave has spans around its loop; the outro test
  // sees them as frame 5 first and frames 8, 9 last.
  ClipTableRef clips = clipTable({
      {"blink", SpriteClip{std::nullopt, span({0, 1}, {1, 1}), std::nullopt}},
      {"default", SpriteClip{std::nullopt, span({2}, {4}), std::nullopt}},
      {"wave", SpriteClip{span({5}, {1}), span({6, 7}, {1, 1}), span({8, 9}, {1, 1})}},
      {"walk", SpriteClip{std::nullopt, span({3, 4}, {2, 6}), std::nullopt}},
  });
  std::shared_ptr<SpriteController> controller =
      std::make_shared<SpriteController>(SpriteAtlasHandle(), clips, vsync);
  std::shared_ptr<test::ScriptedRandom> random =
      std::make_shared<test::ScriptedRandom>(std::vector<double>{});
  std::shared_ptr<FlowController> flow;
  std::vector<std::string> states;
};

// The report hook reads the clip as it runs, so "default" proves the initial state's action was
// already playing before the state was reported.
TEST_F(FlowMachineTest, RunReportsTheInitialStateAfterItsActionStarted) {
  std::optional<std::string> clipWhenReported;
  flow =
      FlowMachine("default", {{"default", StateDef{playLoop("default"), {}, {}}}})
          .run(
              controller,
              [&](const std::string&) { clipWhenReported = controller->animator().currentClip(); },
              nullptr);
  EXPECT_EQ(clipWhenReported, "default");
}

// Blink shows frames 0 and 1 for one step each; wrapAt is the first frame time after 0 at which
// frame 0 shows again, and default must be entered at exactly that stamp.
TEST_F(FlowMachineTest, AfterOneBlinkLoopTheNextStateIsEnteredAtTheWrap) {
  std::vector<std::int64_t> enteredAt;
  flow = FlowMachine("blink",
                     {{"blink", StateDef{std::make_shared<PlayOneLoop>("blink"), "default", {}}},
                      {"default", StateDef{playLoop("default"), {}, {}}}})
             .run(
                 controller,
                 [&](const std::string& name) {
                   states.push_back(name);
                   enteredAt.push_back(now());
                 },
                 nullptr);
  std::int64_t wrapAt = -1;
  controller->addListener([&] {
    if (controller->currentFrameIndex() == 0 && wrapAt < 0 && now() > 0) wrapAt = now();
  });
  rt.pump(200ms);
  EXPECT_EQ(states, (std::vector<std::string>{"blink", "default"}));
  EXPECT_EQ(enteredAt[1], wrapAt);  // before the next frame's tick
  EXPECT_EQ(controller->animator().currentClip(), "default");
}

TEST_F(FlowMachineTest, PlayUntilLoopsIsDoneAtTheThirdWrapWithTheClipStillLooping) {
  int wraps = 0;
  std::vector<std::string> clipAtEntry;
  // Re-subscribes to nextLoop after each wrap, so every loop end is counted and not just the
  // first.
  std::function<void()> countWraps = [&] {
    controller->animator().nextLoop().then([&] { ++wraps, countWraps(); },
                                           [](std::exception_ptr) {});
  };
  FlowMachine machine(
      "blink", {{"blink", StateDef{std::make_shared<PlayUntilLoops>("blink", 3), "next", {}}},
                {"next", StateDef{playLoop("walk"), {}, {}}}});
  flow = machine.run(
      controller,
      [&](const std::string& name) {
        states.push_back(name);
        if (name == "next") clipAtEntry.push_back(std::to_string(wraps));
      },
      nullptr);
  countWraps();
  rt.pump(1s);
  EXPECT_EQ(states, (std::vector<std::string>{"blink", "next"}));
  // The counter of this test hears the third wrap in the same microtask round as the action.
  EXPECT_EQ(clipAtEntry, (std::vector<std::string>{"3"}));
}

// Wave shows 5, loops 6, 7 twice, then wraps to 6, where the exit is requested; that frame's hold
// ends, 8 and 9 play, and only then does rest show default's frame 2.
TEST_F(FlowMachineTest, PlayLoopsThenOutroEntersTheSuccessorOnlyAfterTheOutroEnded) {
  std::vector<int> framesSeen;
  controller->addListener([&] { framesSeen.push_back(controller->currentFrameIndex()); });
  run(FlowMachine("wave",
                  {{"wave", StateDef{std::make_shared<PlayLoopsThenOutro>("wave", 2), "rest", {}}},
                   {"rest", StateDef{playLoop("default"), {}, {}}}}));
  rt.pump(1s);
  EXPECT_EQ(states, (std::vector<std::string>{"wave", "rest"}));
  ASSERT_GE(framesSeen.size(), 9u);
  EXPECT_EQ(std::vector<int>(framesSeen.begin(), framesSeen.begin() + 9),
            (std::vector<int>{5, 6, 7, 6, 7, 6, 8, 9, 2}));
}

TEST_F(FlowMachineTest, PlayLoopsThenOutroWithoutAnOutroEndsWithTheShownFramesHold) {
  std::vector<std::pair<int, std::int64_t>> framesSeen;
  controller->addListener([&] { framesSeen.push_back({controller->currentFrameIndex(), now()}); });
  std::int64_t restAt = -1;
  flow =
      FlowMachine("walk",
                  {{"walk", StateDef{std::make_shared<PlayLoopsThenOutro>("walk", 1), "rest", {}}},
                   {"rest", StateDef{playLoop("default"), {}, {}}}})
          .run(
              controller,
              [&](const std::string& name) {
                if (name == "rest") restAt = now();
              },
              nullptr);
  // Walk has no spans around its loop, so the step after the wrap back to frame 3 goes straight to
  // rest's frame 2.
  rt.pump(2s);
  // walk: 3 (2 steps), 4 (6 steps), wrap to 3: exit requested, its 2-step hold ends, rest.
  ASSERT_GE(framesSeen.size(), 4u);
  EXPECT_EQ(framesSeen[2].first, 3);
  EXPECT_EQ(framesSeen[3].first, 2);
  EXPECT_EQ(restAt, framesSeen[3].second);
  // The gap from the wrap to frame 2 is frame 3's 2-step hold, about 83 334 µs, with 17 000 µs of
  // slack for where frames fall.
  EXPECT_NEAR(static_cast<double>(framesSeen[3].second - framesSeen[2].second), 2 * 41'667, 17'000);
}

TEST_F(FlowMachineTest, PlayForDurationRequestsTheExitAfterTheDurationAndEndsWithTheFrame) {
  std::int64_t restAt = -1;
  const std::int64_t start = rt.loop().nowMicros();
  flow =
      FlowMachine("walk", {{"walk", StateDef{std::make_shared<PlayForDurationFinishFrame>(
                                                 "walk", [](FlowContext&) { return Duration(5s); }),
                                             "rest",
                                             {}}},
                           {"rest", StateDef{playLoop("default"), {}, {}}}})
          .run(
              controller,
              [&](const std::string& name) {
                if (name == "rest") restAt = rt.loop().nowMicros() - start;
              },
              nullptr);
  // One millisecond before the 5 s timer, rest has not been entered.
  rt.pump(4999ms);
  EXPECT_EQ(restAt, -1);
  rt.pump(400ms);
  // After the timer fires, walk's shown frame first ends its hold, so rest comes between 5 s and 5
  // s plus the longest hold of 6 steps, plus slack.
  EXPECT_GE(restAt, 5'000'000);
  EXPECT_LE(restAt, 5'000'000 + 6 * 41'667 + 17'000);  // at most the longest hold later
}

TEST_F(FlowMachineTest, StoppingDuringATimedStateCancelsItsTimerAndNothingFollows) {
  int exits = 0;
  controller->addListener([&] { ++exits; });
  flow =
      FlowMachine("walk", {{"walk", StateDef{std::make_shared<PlayForDurationFinishFrame>(
                                                 "walk", [](FlowContext&) { return Duration(5s); }),
                                             "rest",
                                             {}}},
                           {"rest", StateDef{playLoop("default"), {}, {}}}})
          .run(
              controller, [&](const std::string& name) { states.push_back(name); }, nullptr);
  rt.pump(1s);
  // A second stop must do nothing, and the first must already have removed the pending 5 s timer.
  flow->stop();
  flow->stop();  // repeatable
  EXPECT_EQ(rt.loop().pendingTimerCount(), 0u);
  // Counts controller notifications from here on; none in the next 10 s means no frame changed
  // after the stop.
  exits = 0;
  rt.pump(10s);
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(states, (std::vector<std::string>{"walk"}));
  EXPECT_FALSE(controller->isActive());
}

// Returning none from decide ends the run although the StateDef names "default": decide runs once,
// at blink's end, gets this run's controller in its context, and the controller stops.
TEST_F(FlowMachineTest, DecideAloneChoosesTheSuccessorAndNoneStopsTheRun) {
  int decided = 0;
  run(FlowMachine("blink", {{"blink", StateDef{std::make_shared<PlayOneLoop>("blink"), "default",
                                               [&](FlowContext& ctx) -> std::optional<std::string> {
                                                 ++decided;
                                                 EXPECT_EQ(ctx.controller, controller);
                                                 return std::nullopt;
                                               }}},
                            {"default", StateDef{playLoop("default"), {}, {}}}}));
  rt.pump(1s);
  EXPECT_EQ(decided, 1);
  EXPECT_EQ(states, (std::vector<std::string>{"blink"}));
  EXPECT_FALSE(controller->isActive());
}

// With neither successor nor decide, the run stops playback when blink's one loop ends.
TEST_F(FlowMachineTest, AStateWithoutSuccessorStopsTheRunWhenDone) {
  run(FlowMachine("blink", {{"blink", StateDef{std::make_shared<PlayOneLoop>("blink"), {}, {}}}}));
  rt.pump(1s);
  EXPECT_EQ(states, (std::vector<std::string>{"blink"}));
  EXPECT_FALSE(controller->isActive());
}

// Blink was already playing, so the final check shows that a missing initial state also stops that
// playback, while run still returns a flow.
TEST_F(FlowMachineTest, AMissingInitialStateIsLoggedAndNeverReported) {
  engine::DebugLogCapture capture;
  controller->play("blink");
  run(FlowMachine("nowhere", {{"blink", StateDef{playLoop("blink"), {}, {}}}}));
  ASSERT_TRUE(flow);
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"FlowMachine: ERROR - State nowhere not found!"}));
  EXPECT_FALSE(controller->isActive());
}

// Plays "default" and fails its `done` at once.
class FailingAction : public FlowAction {
 public:
  // The state fails only after it has started playing default, through the error future; the
  // second callable does nothing.
  FlowHandle start(const FlowContextRef& context) const override {
    context->controller->play("default");
    return {engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("no sheet"))),
            [] {}};
  }
};

// One failing machine with the states it must report, the start of its single log line, and
// whether the controller still plays afterwards.
struct FailureCase {
  const char* name;
  FlowMachine machine;
  std::vector<std::string> states;
  // The log line up to the stack trace.
  std::string logged;
  // Whether the clip of the state it stopped in goes on.
  bool playing;
};

// Names the case in gtest's output instead of printing the whole machine.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class FlowMachineFailureTest : public FlowMachineTest,
                               public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FlowMachineFailureTest, IsLoggedOnceAndLeavesTheMachineWhereItWas) {
  engine::DebugLogCapture capture;
  run(GetParam().machine);
  rt.pump(2s);
  EXPECT_EQ(states, GetParam().states);
  ASSERT_EQ(capture.lines().size(), 1u);
  // The message is followed by a newline and the first stack frame, "#0 ", hence the four extra
  // characters compared.
  EXPECT_EQ(capture.lines()[0].substr(0, GetParam().logged.size() + 4),
            GetParam().logged + "\n#0 ");
  EXPECT_EQ(controller->isActive(), GetParam().playing);
}

// Builds a decide callback that throws `what`.
const auto kThrows = [](const char* what) {
  return [what](FlowContext&) -> std::optional<std::string> { throw std::runtime_error(what); };
};

// ActionFails reports broken and keeps its default clip playing; DecideThrows stops at blink with
// the controller still active; SuccessorStartThrows never reports bad, whose LazyAction throws
// while building, and the controller stops.
INSTANTIATE_TEST_SUITE_P(
    AFailureInAState, FlowMachineFailureTest,
    ::testing::Values(
        FailureCase{
            "ActionFails",
            FlowMachine("blink",
                        {{"blink", StateDef{std::make_shared<PlayOneLoop>("blink"), "broken", {}}},
                         {"broken", StateDef{std::make_shared<FailingAction>(), "blink", {}}}}),
            {"blink", "broken"},
            "FlowMachine: ERROR - State broken failed: no sheet",
            true},
        FailureCase{"DecideThrows",
                    FlowMachine("blink", {{"blink", StateDef{std::make_shared<PlayOneLoop>("blink"),
                                                             "default", kThrows("no choice")}},
                                          {"default", StateDef{playLoop("default"), {}, {}}}}),
                    {"blink"},
                    "FlowMachine: ERROR - State blink could not choose the next state: no choice",
                    true},
        FailureCase{
            "SuccessorStartThrows",
            FlowMachine("blink",
                        {{"blink", StateDef{std::make_shared<PlayOneLoop>("blink"), "bad", {}}},
                         {"bad",
                          StateDef{std::make_shared<LazyAction>([](FlowContext&) -> FlowActionRef {
                                     throw std::runtime_error("no action");
                                   }),
                                   "default",
                                   {}}},
                         {"default", StateDef{playLoop("default"), {}, {}}}}),
            {"blink"},
            "FlowMachine: ERROR - State bad could not be entered: no action",
            false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The switch state's RequestFlow hands idle to the run helper, which stops this run and starts
// idle, so default_1 is reported before switch itself and happy never plays blink again.
TEST_F(FlowMachineTest, AHandOverReportsTheNewMachinesFirstStateBeforeTheHandOverState) {
  const FlowMachine idle("default_1", {{"default_1", StateDef{playLoop("default"), {}, {}}}});
  run(FlowMachine(
      "happy",
      {{"happy", StateDef{std::make_shared<PlayOneLoop>("blink"), "switch", {}}},
       {"switch", StateDef{std::make_shared<RequestFlow>([idle] { return idle; }), "happy", {}}}}));
  rt.pump(1s);
  EXPECT_EQ(states, (std::vector<std::string>{"happy", "(switch)", "default_1", "switch"}));
  EXPECT_EQ(controller->animator().currentClip(),
            "default");  // the old run's successor did nothing
}

// Pick is its own successor, so each blink loop ends in a new entry; the builder runs once per
// entry, as often as states are reported, at least 5 times in 1 s.
TEST_F(FlowMachineTest, ALazyActionIsBuiltAnewAtEveryEntry) {
  int built = 0;
  run(FlowMachine("pick", {{"pick", StateDef{std::make_shared<LazyAction>([&](FlowContext&) {
                                               ++built;
                                               return std::make_shared<PlayOneLoop>("blink");
                                             }),
                                             "pick",
                                             {}}}}));
  rt.pump(1s);
  EXPECT_GE(built, 5);
  EXPECT_EQ(static_cast<int>(states.size()), built);
}

// Ghost is not in the clip table, so the state neither ends nor moves to blink, and the controller
// is left inactive.
TEST_F(FlowMachineTest, AStateWhoseClipIsMissingWaitsUntilStopped) {
  run(FlowMachine(
      "ghost", {{"ghost", StateDef{std::make_shared<PlayLoopsThenOutro>("ghost", 1), "blink", {}}},
                {"blink", StateDef{playLoop("blink"), {}, {}}}}));
  rt.pump(2s);
  EXPECT_EQ(states, (std::vector<std::string>{"ghost"}));
  EXPECT_FALSE(controller->isActive());
}

// One draw u is compared inclusively with running sums as fractions of the total: with 3 and 7,
// 0.29 is under 0.3 and picks idle, 0.31 picks blink_3, and a weight of 0 still wins at u = 0.
TEST(PickWeightedTest, DrawsOnceAndWalksTheRunningSumWithEarlierEntriesWinningTies) {
  struct Case {
    Weights weights;
    double u;
    std::string expected;
  };
  const Case cases[] = {
      {{{"sleepy", 0.5}, {"yawn_sleepy", 0.5}}, 0.5, "sleepy"},
      {{{"sleepy", 0.5}, {"yawn_sleepy", 0.5}}, 0.5000001, "yawn_sleepy"},
      {{{"a", 0.3}, {"b", 0.3}, {"c", 0.4}}, 0.61, "c"},
      {{{"idle", 0.3}, {"blink_3", 0.7}}, 0.29, "idle"},
      {{{"idle", 3}, {"blink_3", 7}}, 0.29, "idle"},
      {{{"idle", 3}, {"blink_3", 7}}, 0.31, "blink_3"},
      {{{"zero", 0}, {"one", 1}}, 0.0, "zero"},
      {{{"first", std::nan("")}, {"second", 1}}, 0.5, "first"},
  };
  for (const Case& c : cases) {
    test::ScriptedRandom random({c.u});
    EXPECT_EQ(pickWeighted(random, c.weights), c.expected) << "u = " << c.u;
    EXPECT_EQ(random.doublesDrawn, 1);
  }
}

// Even with no entries, one value is drawn before StateError "No element" is thrown.
TEST(PickWeightedTest, AnEmptyMapIsAStateErrorAfterTheDraw) {
  test::ScriptedRandom random({0.3});
  try {
    pickWeighted(random, {});
    ADD_FAILURE();
  } catch (const engine::StateError& e) {
    EXPECT_STREQ(e.what(), "No element");
  }
  EXPECT_EQ(random.doublesDrawn, 1);
}

// A flow may be started on, or outlive, a controller its view already disposed: it ends there
// instead of waiting for ever (or cycling through states that all end at once), and frees
// itself and the controller once its owner lets go.
TEST_F(FlowMachineTest, AFlowOnADisposedControllerEndsAndFreesItself) {
  const FlowMachine blinking(
      "blink",
      {{"blink", StateDef{std::make_shared<PlayOneLoop>("blink"), "default", {}}},
       {"default", StateDef{std::make_shared<PlayUntilLoops>("default", 2), "blink", {}}}});
  // Disposed before the run, nothing is reported; disposed right after it starts, only blink is
  // reported before the run ends.
  for (const bool disposedFirst : {true, false}) {
    SCOPED_TRACE(disposedFirst);
    auto sprite = std::make_shared<SpriteController>(SpriteAtlasHandle(), clips, vsync);
    std::vector<std::string> seen;
    if (disposedFirst) sprite->dispose();
    auto running = blinking.run(
        sprite, [&](const std::string& name) { seen.push_back(name); }, nullptr);
    if (!disposedFirst) sprite->dispose();
    rt.loop().flushMicrotasks();
    EXPECT_EQ(seen, disposedFirst ? std::vector<std::string>{} : std::vector<std::string>{"blink"});
    const std::weak_ptr<SpriteController> weakSprite = sprite;
    const std::weak_ptr<FlowController> weakFlow = running;
    // Once both owners let go and microtasks flush, no strong reference remains to keep either
    // object alive.
    sprite.reset();
    running.reset();
    rt.loop().flushMicrotasks();
    EXPECT_TRUE(weakSprite.expired());
    EXPECT_TRUE(weakFlow.expired());
  }
}

}  // namespace
}  // namespace tuvo

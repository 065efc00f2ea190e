// The characters' machines run on a sprite controller with the character's own clip table,
// over virtual time, with an owner that takes hand-overs the way the character view does: it
// stops the old run and runs the new machine on the same controller.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/animations/beat.h"
#include "app/core/animations/flow_machine.h"
#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/fennu_widget.h"
#include "app/widgets/characters/mirul_widget.h"
#include "engine/core/debug_log.h"
#include "engine/testing/fake_runtime.h"
#include "tests/app/core/test_support.h"

namespace tuvo {
namespace {

using namespace std::chrono_literals;

// Microseconds per animation step at Beat's step rate; the timing checks allow one step of slack.
constexpr double kStepMicros = 1'000'000.0 / static_cast<double>(Beat::kStepsPerSecond);
const double kU1 = std::exp(-0.5);  // with u2 = 0 a normal draw is mean + deviation, 0.5: minus

// Counts the steps a span plays: each hold counts as at least one step, and a missing span counts
// as zero. Holds {9, 0, 5} give 9 + 1 + 5 = 15.
int steps(const std::optional<FrameSpan>& span) {
  int total = 0;
  if (span) {
    for (int hold : span->holds) total += std::max(hold, 1);
  }
  return total;
}

// The longest single hold in any of the clip's intro, loop and outro that exist; this bounds how
// long a run waits for the shown frame to end.
int longestHold(const SpriteClip& clip) {
  int longest = 0;
  for (const auto* span :
       {clip.intro ? &*clip.intro : nullptr, &clip.loop, clip.outro ? &*clip.outro : nullptr}) {
    if (!span) continue;
    for (int hold : span->holds) longest = std::max(longest, hold);
  }
  return longest;
}

// A state the run entered, with its time relative to the start.
struct Entered {
  std::string state;
  std::int64_t at;  // µs since the run started

  bool operator==(const Entered&) const = default;
};

class CharacterFlowRunTest : public ::testing::Test {
 protected:
  // Stops the run before disposing of its controller, then flushes microtasks so queued work
  // finishes while the runtime is still alive.
  ~CharacterFlowRunTest() override {
    if (flow) flow->stop();
    if (controller) controller->dispose();
    rt.loop().flushMicrotasks();
  }

  // Virtual time since the current run started.
  std::int64_t now() { return rt.loop().nowMicros() - startedAt; }

  void start(const ClipTableRef& clips, const FlowMachine& machine,
             std::shared_ptr<RandomSource> random) {
    // Each start makes a new controller, so the cases clean up the previous one themselves.
    controller = std::make_shared<SpriteController>(SpriteAtlasHandle(), clips, vsync);
    // Taken before run, so a state entered immediately is logged at 0.
    startedAt = rt.loop().nowMicros();
    flow = machine.run(controller, record(), handOver(), 1.0, std::move(random));
  }

  FlowMachine::OnState record() {
    return [this](const std::string& name) { entered.push_back({name, now()}); };
  }

  // What the character view does with a hand-over; the new run has a generator of its own.
  FlowMachine::OnSwitch handOver() {
    // Stops the running flow before starting the next machine on the same controller, with a
    // DefaultRandom made with 7.
    return [this](const FlowMachine& next) {
      flow->stop();
      flow = next.run(controller, record(), handOver(), 1.0, std::make_shared<DefaultRandom>(7));
    };
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : entered) out.push_back(e.state);
    return out;
  }

  engine::test::FakeRuntime rt;
  engine::SimpleTickerProvider vsync;
  std::shared_ptr<SpriteController> controller;
  std::shared_ptr<FlowController> flow;
  std::int64_t startedAt = 0;
  std::vector<Entered> entered;
};

// A reaction that plays a fixed number of loops and then hands over to an idle machine.
struct HandOverCase {
  std::string name;
  const ClipTableRef& (*clips)();
  std::function<FlowMachine(std::function<void()>)> build;
  std::string first;  // the reaction's state and clip
  int loops;
  std::string idleAfterFirstRun;  // tells the zizoz idle ("blink_1") from the default idle
};

// The first four entries must be the reaction, default_1, switch, and the idle machine's first
// state. default_1 must come after the reaction's intro, loops and outro, and switch at the same
// moment.
TEST_F(CharacterFlowRunTest, AReactionPlaysOutThenTheIdleMachinesFirstStateIsReportedBeforeSwitch) {
  const HandOverCase cases[] = {
      {"Dravit happy", &DravitWidget::clips, DravitWidget::createHappyThenDefaultIdleZizozFlow,
       "happy", 3, "blink_1"},
      {"Mirul happy", &MirulWidget::clips, MirulWidget::createHappyThenDefaultIdleZizozFlow,
       "happy", 1, "blink_1"},
      {"Fennu happy", &FennuWidget::clips, FennuWidget::createHappyThenDefaultIdleZizozFlow,
       "happy", 4, "blink_1"},
      {"Dravit waking up", &DravitWidget::clips, DravitWidget::createWakingUpThenDefaultIdleFlow,
       "waking_up", 1, "blink"},
      {"Mirul waking up", &MirulWidget::clips, MirulWidget::createWakingUpThenDefaultIdleFlow,
       "wakeup", 1, "blink"},
      {"Fennu waking up", &FennuWidget::clips, FennuWidget::createWakingUpThenDefaultIdleFlow,
       "waking_up", 1, "blink"},
  };
  // Captures the log so the idle machines' roll lines stay out of the output.
  engine::DebugLogCapture quiet;  // the idle machines' rolls
  for (const HandOverCase& c : cases) {
    entered.clear();
    // The reaction's clip has the same name as its first state.
    const SpriteClip& clip = *c.clips()->find(c.first);
    start(c.clips(), c.build([] {}), std::make_shared<DefaultRandom>(1));
    rt.pump(30s);

    ASSERT_GE(entered.size(), 4u) << c.name;
    const std::vector<std::string> all = names();
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 4),
              (std::vector<std::string>{c.first, "default_1", "switch", c.idleAfterFirstRun}))
        << c.name;
    // The intro, the loops and the outro all played before the hand-over.
    const double expected =
        (steps(clip.intro) + c.loops * steps(clip.loop) + steps(clip.outro)) * kStepMicros;
    // For example, a clip with intro 10, loop 12 and outro 8 steps at 3 loops expects (10 + 36 +
    // 8) × kStepMicros, within one step.
    EXPECT_NEAR(static_cast<double>(entered[1].at), expected, kStepMicros) << c.name;
    EXPECT_EQ(entered[2].at, entered[1].at) << c.name;

    // Cleans up each case's run and controller before the next start replaces them.
    flow->stop();
    controller->dispose();
    rt.loop().flushMicrotasks();
  }
  // Resets the pointers so the fixture destructor does not stop or dispose of them a second time.
  flow.reset();
  controller.reset();
}

// A rest state whose length comes from a scripted draw of doubles and ints, followed by a fixed
// successor state.
struct TimedCase {
  std::string name;
  const ClipTableRef& (*clips)();
  FlowMachine (*build)();
  std::vector<double> doubles;
  std::vector<int> ints;
  std::string first;  // state and clip
  int seconds;
  std::string successor;
};

// The successor may not come before the drawn whole seconds end. It may come at most the longest
// hold plus one step later, while the frame being shown plays out its hold.
TEST_F(CharacterFlowRunTest, ATimedRestLastsItsDrawnWholeSecondsThenEndsWithTheShownFrame) {
  const TimedCase cases[] = {
      // 5 + 3 s, then 0.2 chooses "sleepy" over "yawn_sleepy".
      {"Dravit sleepy yawn",
       &DravitWidget::clips,
       DravitWidget::createSleepyYawnFlow,
       {0.2},
       {3},
       "default_sleepy",
       8,
       "sleepy"},
      {"Dravit asleep",
       &DravitWidget::clips,
       DravitWidget::createAsleepFlow,
       {kU1, 0.5},
       {},
       "asleep",
       10,
       "drowsing"},
      {"Mirul asleep",
       &MirulWidget::clips,
       MirulWidget::createAsleepFlow,
       {kU1, 0.0},
       {},
       "asleep",
       18,
       "drowsing"},
      {"Fennu sleepy yawn",
       &FennuWidget::clips,
       FennuWidget::createSleepyYawnFlow,
       {kU1, 0.5},
       {},
       "default_sleepy",
       4,
       "yawn_sleepy"},
  };
  for (const TimedCase& c : cases) {
    entered.clear();
    // Feeds the machine the case's values in order.
    auto random = std::make_shared<test::ScriptedRandom>(c.doubles, c.ints);
    start(c.clips(), c.build(), random);
    const std::int64_t duration = c.seconds * 1'000'000LL;
    // One millisecond before the drawn length, only the first state has been entered.
    rt.pump(std::chrono::microseconds(duration - 1000));
    EXPECT_EQ(names(), (std::vector<std::string>{c.first})) << c.name;
    rt.pump(1s);

    ASSERT_EQ(names(), (std::vector<std::string>{c.first, c.successor})) << c.name;
    const int hold = longestHold(*c.clips()->find(c.first));
    EXPECT_GE(entered[1].at, duration) << c.name;
    EXPECT_LE(entered[1].at, duration + (hold + 1) * kStepMicros) << c.name;

    flow->stop();
    controller->dispose();
    rt.loop().flushMicrotasks();
  }
  flow.reset();
  controller.reset();
}

// The idle roll chooses walk, but the request is declined. The idle state plays one default loop
// and then starts over at default_1.
TEST_F(CharacterFlowRunTest, ADeclinedWalkPlaysOneDefaultLoopInIdleThenStartsOverAtDefault1) {
  engine::DebugLogCapture capture;
  int walks = 0;
  std::optional<std::string> clipAtWalk = "not called";
  const FlowMachine machine = MirulWidget::createDefaultIdleFlow([&] {
    ++walks;
    clipAtWalk = controller->animator().currentClip();
  });
  // default_1 and default_2: 5 - 1 = 4 loops each; the idle roll 0.187 is a walk.
  start(MirulWidget::clips(), machine,
        std::make_shared<test::ScriptedRandom>(
            std::vector<double>{kU1, 0.5, kU1, 0.5, 0.187, kU1, 0.5, kU1, 0.5}));
  // Eight seconds covers 4 + 1 + 4 + 1 loops of about 18 steps each, plus the next entry.
  rt.pump(8s);

  ASSERT_EQ(names(),
            (std::vector<std::string>{"default_1", "blink", "default_2", "idle", "default_1"}));
  const double defaultLoop = 18 * kStepMicros;  // frames 0 and 1, 9 steps each
  const double blinkLoop = 18 * kStepMicros;    // frames 2, 3 and 4: 9 + 4 + 5 steps
  // default_1 plays four loops before blink is entered.
  EXPECT_NEAR(static_cast<double>(entered[1].at), 4 * defaultLoop, kStepMicros);
  EXPECT_NEAR(static_cast<double>(entered[2].at - entered[1].at), blinkLoop, kStepMicros);
  EXPECT_NEAR(static_cast<double>(entered[3].at - entered[2].at), 4 * defaultLoop, kStepMicros);
  // Idle lasts one default loop before default_1 is entered again.
  EXPECT_NEAR(static_cast<double>(entered[4].at - entered[3].at), defaultLoop, kStepMicros);

  EXPECT_EQ(walks, 1);
  EXPECT_EQ(clipAtWalk, std::nullopt);  // called on entry, before the loop of "default" started
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 "🎲 Mirul idle: TuvoIdleBranch.walk (roll=0.187, canWalk=true)",
                                 "🚶 Mirul requesting walk from idle state"}));
}

// Fennu's clip table is run with Dravit's walking-left machine and no random source.
TEST_F(CharacterFlowRunTest, FennuWalksLeftWithDravitsMachineOnItsOwnFrames) {
  std::vector<int> frames;
  start(FennuWidget::clips(), DravitWidget::createWalkingLeftFlow(), nullptr);
  // Records the frame index each time the controller notifies its listeners.
  controller->addListener([&] { frames.push_back(controller->currentFrameIndex()); });
  rt.pump(2s);
  EXPECT_EQ(names(), (std::vector<std::string>{"walking_left"}));
  ASSERT_GE(frames.size(), 6u);
  // Every frame shown stays within Fennu's own walking_left frames, 142 to 147.
  for (int frame : frames) {
    EXPECT_GE(frame, 142);
    EXPECT_LE(frame, 147);
  }
}

}  // namespace
}  // namespace tuvo

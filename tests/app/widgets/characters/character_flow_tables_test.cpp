// The characters' behaviours read back as tables: every state with its action (clip, loop
// count or drawn duration) and its successor, compared with the choreography as written down.
// Chance is probed with scripted generators: a normal draw with u1 = e^-0.5 lands exactly one
// deviation above the mean for u2 = 0 and one below for u2 = 0.5, which gives back mean and
// deviation; a weighted decision is swept over the whole [0, 1) range.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/animations/flow_machine.h"
#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/fennu_widget.h"
#include "app/widgets/characters/mirul_widget.h"
#include "app/widgets/characters/tuvo_idle_flows.h"
#include "engine/core/debug_log.h"
#include "engine/core/errors.h"
#include "tests/app/core/test_support.h"

namespace tuvo {
namespace {

using test::ScriptedRandom;
using WalkCallback = std::function<void()>;

// With u1 = e^-0.5 the term -2 ln u1 is exactly 1, so the square root in the normal draw is 1 and
// the draw sits exactly one deviation from the mean, up or down depending on u2.
const double kU1 = std::exp(-0.5);

// Builds a generator that hands out the listed doubles and ints in order; the int list is empty
// unless a probe needs an integer draw.
std::shared_ptr<ScriptedRandom> scripted(std::vector<double> doubles, std::vector<int> ints = {}) {
  return std::make_shared<ScriptedRandom>(std::move(doubles), std::move(ints));
}

// A context that carries only the given random source; the other fields take fixed values, so
// anything a probe reads back depends on the scripted draws alone.
FlowContext contextWith(std::shared_ptr<RandomSource> random) {
  return FlowContext{nullptr, 1.0, std::move(random), {}};
}

// Whole seconds print as a bare number, for example 5'000'000 gives "5"; anything else prints the
// raw count with " us", for example 5'500'000 gives "5500000 us".
std::string seconds(engine::Duration d) {
  if (d.count() % 1'000'000 != 0) return std::to_string(d.count()) + " us";
  return std::to_string(d.count() / 1'000'000);
}

// The separator goes only between parts, so one part gives that part and an empty list gives "".
std::string join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : separator) + part;
  return out;
}

// Turns a machine into rows "state | action | successor", the initial state first.
class Describer {
 public:
  // Rows follow the order in which machine.states() yields its states. As a side effect every clip
  // named by an action, including those of handed-over machines, is added to `clips`.
  std::vector<std::string> rows(const FlowMachine& machine) {
    std::vector<std::string> out{"initial: " + machine.initial()};
    for (const auto& [name, def] : machine.states()) {
      out.push_back(name + " | " + action(def.action) + " | " + successor(def));
    }
    return out;
  }

  // Each playing action is matched by its concrete type and records its clip. A hand-over is
  // expanded by building the machine it would start and describing it recursively, so the rows and
  // clips of the idle machine end up inside this one's row.
  std::string action(const FlowActionRef& ref) {
    const FlowAction* p = ref.get();
    if (const auto* a = dynamic_cast<const PlayLoop*>(p)) {
      clips.insert(a->clip());
      return "loop " + a->clip();
    }
    if (const auto* a = dynamic_cast<const PlayUntilLoops*>(p)) {
      clips.insert(a->clip());
      return "loops " + a->clip() + " x" + std::to_string(a->loops());
    }
    if (const auto* a = dynamic_cast<const PlayLoopsThenOutro*>(p)) {
      clips.insert(a->clip());
      return "loops then outro " + a->clip() + " x" + std::to_string(a->loops());
    }
    if (const auto* a = dynamic_cast<const PlayForDurationFinishFrame*>(p)) {
      clips.insert(a->clip());
      return "timed " + a->clip() + " " + duration(a->duration());
    }
    // A lazily built action cannot be read directly; lazy() builds it under scripted draws.
    if (const auto* a = dynamic_cast<const LazyAction*>(p)) return lazy(*a);
    if (const auto* a = dynamic_cast<const RequestFlow*>(p)) {
      return "hand-over to {" + join(rows(a->factory()()), "; ") + "}";
    }
    return "unknown action";
  }

  // Grows over every call on this describer and is never cleared, so each test case uses a fresh
  // one.
  std::set<std::string> clips;

 private:
  // Runs the duration function once with two doubles and one int ready, then decides from what it
  // drew. One int with bound 7 and no doubles is a uniform integer draw: int 0 gives the low end
  // and int 6 the high end, for example 5 and 11 give "5..11 s". Two doubles and no ints is a
  // normal draw: the first run gives mean plus deviation, a second with u2 = 0.5 gives mean minus
  // deviation. For example 14 and 10 give "N(12, 2) s". Any other pattern, including another int
  // bound, reports "unexpected draws".
  std::string duration(const PlayForDurationFinishFrame::DurationFn& fn) {
    auto first = scripted({kU1, 0.0}, {0});
    FlowContext c1 = contextWith(first);
    const engine::Duration d1 = fn(c1);
    if (first->doublesDrawn == 0 && first->bounds == std::vector<int>{7}) {
      FlowContext c2 = contextWith(scripted({}, {6}));
      return seconds(d1) + ".." + seconds(fn(c2)) + " s";
    }
    if (first->doublesDrawn == 2 && first->bounds.empty()) {
      FlowContext c2 = contextWith(scripted({kU1, 0.5}));
      return normal(std::stoi(seconds(d1)), std::stoi(seconds(fn(c2)))) + " s";
    }
    return "unexpected draws";
  }

  // Recovers mean and deviation from the two draws one deviation either side. %g drops trailing
  // zeros, so 6 and 4 give "N(5, 1)", and 4.5 would print as 4.5.
  static std::string normal(int high, int low) {
    char text[64];
    std::snprintf(text, sizeof text, "N(%g, %g)", (high + low) / 2.0, (high - low) / 2.0);
    return text;
  }

  // The capture starts before the first build so that anything the factory logs is seen. The roll
  // e^-0.5, about 0.607, lands in idle_1 for both pickers' tables below, so describing a picker
  // never requests a walk.
  std::string lazy(const LazyAction& lazy) {
    engine::DebugLogCapture capture;
    auto first = scripted({kU1, 0.0});
    FlowContext c1 = contextWith(first);
    const FlowActionRef high = lazy.factory()(c1);
    if (first->doublesDrawn == 1) {
      // One roll: an idle picker. Only the default idle picker logs, naming its character.
      if (capture.lines().empty()) return "zizoz idle picker";
      // The default picker's line reads "<emoji> <name> idle: …", so the text between the first
      // space and " idle:" is the character's name.
      const std::string& line = capture.lines().front();
      const auto start = line.find(' ') + 1;
      return "default idle picker of " + line.substr(start, line.find(" idle:") - start);
    }
    // Not a picker: the factory is taken to draw a normal loop count, and a second build with u2 =
    // 0.5 gives the count one deviation below the mean.
    FlowContext c2 = contextWith(scripted({kU1, 0.5}));
    const FlowActionRef low = lazy.factory()(c2);
    const auto* h = dynamic_cast<const PlayUntilLoops*>(high.get());
    const auto* l = dynamic_cast<const PlayUntilLoops*>(low.get());
    // When the two builds are not both counted loops of one clip, both results are described as
    // they are, which makes the row differ from any tabled one.
    if (!h || !l || h->clip() != l->clip()) return "lazy " + action(high) + " / " + action(low);
    clips.insert(h->clip());
    return "loops " + h->clip() + " " + normal(h->loops(), l->loops());
  }

  // A state without a decision shows its fixed successor, or "-" when there is none. With a
  // decision, each draw (k + 0.5) / 1000 is fed to it, and runs of the same outcome are merged in
  // draw order. For example, idle below 0.3 and blink_3 above gives 300 and 700 draws, printed as
  // "idle 0.3, blink_3 0.7". A decision that returns nothing shows as "none". An outcome that
  // returns after another one appears as a second entry, and weights are only resolved to 0.001.
  static std::string successor(const StateDef& def) {
    if (!def.decide) return def.next ? *def.next : "-";
    // Sweep the draw over [0, 1) at the midpoints of 1000 equal slices.
    std::vector<std::pair<std::string, int>> slices;
    for (int k = 0; k < 1000; ++k) {
      FlowContext context = contextWith(scripted({(k + 0.5) / 1000.0}));
      const std::string name = def.decide(context).value_or("none");
      if (slices.empty() || slices.back().first != name) slices.push_back({name, 0});
      ++slices.back().second;
    }
    std::vector<std::string> parts;
    for (const auto& [name, count] : slices) {
      char weight[32];
      std::snprintf(weight, sizeof weight, "%g", count / 1000.0);
      parts.push_back(name + " " + weight);
    }
    return "weighted " + join(parts, ", ");
  }
};

// The zizoz idle table expected for each of the three characters. Each row must match exactly, in
// the order the machine lists its states.
std::vector<std::string> zizozIdleRows() {
  return {
      "initial: default_1",
      "default_1 | loops default N(5, 1) | blink_1",
      "blink_1 | loops default_blink x1 | default_2",
      "default_2 | loops default N(5, 1) | blink_2",
      "blink_2 | loops default_blink x1 | default_3",
      "default_3 | loops default N(5, 1) | weighted idle 0.3, blink_3 0.7",
      "blink_3 | loops default_blink x1 | default_4",
      "default_4 | loops default N(5, 1) | weighted idle 0.5, blink_4 0.5",
      "blink_4 | loops default_blink x1 | default_5",
      "default_5 | loops default N(5, 1) | idle",
      "idle | zizoz idle picker | default_1",
  };
}

// Only the picker row names the character, since only the default picker logs its name.
std::vector<std::string> defaultIdleRows(const std::string& character) {
  return {
      "initial: default_1",
      "default_1 | loops default N(5, 1) | blink",
      "blink | loops default_blink x1 | default_2",
      "default_2 | loops default N(5, 1) | idle",
      "idle | default idle picker of " + character + " | default_1",
  };
}

// A reaction machine: one state, then "switch", whose hand-over action lists the idle machine's
// rows inline. The switch row has no successor of its own.
std::vector<std::string> handOver(const std::string& first, const std::string& firstAction,
                                  const std::vector<std::string>& idleRows) {
  return {
      "initial: " + first,
      first + " | " + firstAction + " | switch",
      "switch | hand-over to {" + join(idleRows, "; ") + "} | -",
  };
}

struct MachineCase {
  std::string name;
  std::function<FlowMachine(WalkCallback)> build;
  std::vector<std::string> rows;
  // A function rather than a table, so the table is fetched only when a test reads it.
  const ClipTableRef& (*clips)();  // the table of the character that runs the machine
};

// Lets factories that take no callback fill MachineCase::build; the callback is dropped.
template <FlowMachine (*factory)()>
FlowMachine withoutCallback(WalkCallback) {
  return factory();
}

const std::vector<MachineCase>& machineCases() {
  // Built once, on first use, so the references handed out stay valid for every test.
  static const std::vector<MachineCase> cases = {
      // Dravit
      {"Dravit zizoz idle", DravitWidget::createDefaultIdleZizozFlow, zizozIdleRows(),
       &DravitWidget::clips},
      {"Dravit default idle", DravitWidget::createDefaultIdleFlow, defaultIdleRows("Dravit"),
       &DravitWidget::clips},
      {"Dravit sleepy yawn",
       withoutCallback<DravitWidget::createSleepyYawnFlow>,
       {"initial: default_sleepy",
        "default_sleepy | timed default_sleepy 5..11 s | weighted sleepy 0.5, yawn_sleepy 0.5",
        "sleepy | loops sleepy x1 | default_sleepy",
        "yawn_sleepy | loops yawn_sleepy x1 | default_sleepy"},
       &DravitWidget::clips},
      {"Dravit happy", DravitWidget::createHappyThenDefaultIdleZizozFlow,
       handOver("happy", "loops then outro happy x3", zizozIdleRows()), &DravitWidget::clips},
      {"Dravit asleep",
       withoutCallback<DravitWidget::createAsleepFlow>,
       {"initial: asleep", "asleep | timed asleep N(12, 2) s | drowsing",
        "drowsing | loops drowsing x1 | asleep"},
       &DravitWidget::clips},
      {"Dravit waking up", DravitWidget::createWakingUpThenDefaultIdleFlow,
       handOver("waking_up", "loops waking_up x1", defaultIdleRows("Dravit")),
       &DravitWidget::clips},
      {"Dravit walking",
       withoutCallback<DravitWidget::createWalkingFlow>,
       {"initial: walking", "walking | loops walking N(4, 1) | blink",
        "blink | loops walking_blinking x1 | walking"},
       &DravitWidget::clips},
      {"Dravit walking left",
       withoutCallback<DravitWidget::createWalkingLeftFlow>,
       {"initial: walking_left", "walking_left | loop walking_left | -"},
       &DravitWidget::clips},
      {"Dravit running",
       withoutCallback<DravitWidget::createRunningFlow>,
       {"initial: running", "running | loop running | -"},
       &DravitWidget::clips},
      // Mirul
      {"Mirul zizoz idle", MirulWidget::createDefaultIdleZizozFlow, zizozIdleRows(),
       &MirulWidget::clips},
      {"Mirul default idle", MirulWidget::createDefaultIdleFlow, defaultIdleRows("Mirul"),
       &MirulWidget::clips},
      {"Mirul sleepy yawn",
       withoutCallback<MirulWidget::createSleepyYawnFlow>,
       {"initial: default_sleepy",
        "default_sleepy | loops default_sleepy N(5, 1) | weighted sleepy 0.5, yawn_sleepy 0.5",
        "sleepy | loops sleepy x1 | default_sleepy",
        "yawn_sleepy | loops yawn x1 | default_sleepy"},
       &MirulWidget::clips},
      {"Mirul happy", MirulWidget::createHappyThenDefaultIdleZizozFlow,
       handOver("happy", "loops then outro happy x1", zizozIdleRows()), &MirulWidget::clips},
      {"Mirul asleep",
       withoutCallback<MirulWidget::createAsleepFlow>,
       {"initial: asleep", "asleep | timed asleep N(16, 2) s | drowsing",
        "drowsing | loops drowsing x3 | asleep"},
       &MirulWidget::clips},
      {"Mirul waking up", MirulWidget::createWakingUpThenDefaultIdleFlow,
       handOver("wakeup", "loops wakeup x1", defaultIdleRows("Mirul")), &MirulWidget::clips},
      {"Mirul walking",
       withoutCallback<MirulWidget::createWalkingFlow>,
       {"initial: walk", "walk | loops walk N(4, 1) | blink",
        "blink | loops walk_withblink x1 | walk"},
       &MirulWidget::clips},
      {"Mirul walking left",
       withoutCallback<MirulWidget::createWalkingLeftFlow>,
       {"initial: walk_left", "walk_left | loop walk_left | -"},
       &MirulWidget::clips},
      {"Mirul running",
       withoutCallback<MirulWidget::createRunningFlow>,
       {"initial: run", "run | loop run | -"},
       &MirulWidget::clips},
      // Fennu
      {"Fennu zizoz idle", FennuWidget::createDefaultIdleZizozFlow, zizozIdleRows(),
       &FennuWidget::clips},
      {"Fennu default idle", FennuWidget::createDefaultIdleFlow, defaultIdleRows("Fennu"),
       &FennuWidget::clips},
      {"Fennu sleepy yawn",
       withoutCallback<FennuWidget::createSleepyYawnFlow>,
       {"initial: default_sleepy", "default_sleepy | timed default_sleepy N(5, 1) s | yawn_sleepy",
        "sleepy_loop | timed sleepy_loop N(5, 1) s | yawn_sleepy",
        "sleepy_loop_long | timed sleepy_loop N(10, 2) s | yawn_sleepy",
        "yawn_sleepy | loops yawn_sleepy x1 | weighted sleepy_loop_long 0.3, sleepy_loop 0.3, "
        "default_sleepy 0.4"},
       &FennuWidget::clips},
      {"Fennu happy", FennuWidget::createHappyThenDefaultIdleZizozFlow,
       handOver("happy", "loops then outro happy x4", zizozIdleRows()), &FennuWidget::clips},
      {"Fennu asleep",
       withoutCallback<FennuWidget::createAsleepFlow>,
       {"initial: asleep", "asleep | timed asleep N(12, 2) s | drowsing",
        "drowsing | loops drowsing x1 | asleep"},
       &FennuWidget::clips},
      {"Fennu waking up", FennuWidget::createWakingUpThenDefaultIdleFlow,
       handOver("waking_up", "loops waking_up x1", defaultIdleRows("Fennu")), &FennuWidget::clips},
      {"Fennu walking",
       withoutCallback<FennuWidget::createWalkingFlow>,
       {"initial: walking", "walking | loops walking N(4, 1) | blink",
        "blink | loops walking_blinking x1 | walking"},
       &FennuWidget::clips},
      // Fennu walks left and runs with Dravit's machines, on its own clip table.
      {"Fennu walking left (Dravit's machine)",
       withoutCallback<DravitWidget::createWalkingLeftFlow>,
       {"initial: walking_left", "walking_left | loop walking_left | -"},
       &FennuWidget::clips},
      {"Fennu running (Dravit's machine)",
       withoutCallback<DravitWidget::createRunningFlow>,
       {"initial: running", "running | loop running | -"},
       &FennuWidget::clips},
  };
  return cases;
}

TEST(CharacterFlowTablesTest, EveryMachineHasTheTabledStatesActionsCountsAndSuccessors) {
  for (const MachineCase& c : machineCases()) {
    Describer describer;
    // An empty lambda rather than nullptr, since factories that take a callback reject an empty
    // one.
    EXPECT_EQ(describer.rows(c.build([] {})), c.rows) << c.name;
  }
}

TEST(CharacterFlowTablesTest, EveryClipAMachinePlaysIsInTheTableOfTheCharacterRunningIt) {
  for (const MachineCase& c : machineCases()) {
    Describer describer;
    // Rows are built only to fill describer.clips; the assertion stops the test at the first
    // machine that names no clip.
    describer.rows(c.build([] {}));
    ASSERT_FALSE(describer.clips.empty()) << c.name;
    for (const std::string& clip : describer.clips) {
      EXPECT_TRUE(c.clips()->contains(clip)) << c.name << " plays \"" << clip << "\"";
    }
  }
}

// Every factory here must throw ArgumentError with exactly this message for a null callback.
// Returning normally is reported as a failure, and any other exception escapes and fails the test.
TEST(CharacterFlowTablesTest, TheFactoriesThatTakeAWalkCallbackRefuseAnEmptyOne) {
  const std::function<FlowMachine(WalkCallback)> factories[] = {
      DravitWidget::createDefaultIdleZizozFlow,
      DravitWidget::createDefaultIdleFlow,
      DravitWidget::createHappyThenDefaultIdleZizozFlow,
      DravitWidget::createWakingUpThenDefaultIdleFlow,
      MirulWidget::createDefaultIdleZizozFlow,
      MirulWidget::createDefaultIdleFlow,
      MirulWidget::createHappyThenDefaultIdleZizozFlow,
      MirulWidget::createWakingUpThenDefaultIdleFlow,
      FennuWidget::createDefaultIdleZizozFlow,
      FennuWidget::createDefaultIdleFlow,
      FennuWidget::createHappyThenDefaultIdleZizozFlow,
      FennuWidget::createWakingUpThenDefaultIdleFlow,
  };
  for (const auto& factory : factories) {
    try {
      factory(nullptr);
      ADD_FAILURE() << "an empty callback was accepted";
    } catch (const engine::ArgumentError& e) {
      EXPECT_STREQ(e.what(), "onWalkRequested is required");
    }
  }
}

// ---- The idle pickers ----

double below(double x) {
  // The largest double below x, used to probe just under a threshold.
  return std::nextafter(x, 0.0);
}

struct RollCase {
  double roll;
  TuvoIdleBranch branch;
};

// Each threshold is probed at and just under it. 0.42 is still a walk and the next double up is
// idle_1, which puts that bound between the two; the same holds at 0.71 for idle_1 and idle_2.
const std::vector<RollCase> kZizozRolls = {
    {0.0, TuvoIdleBranch::yawn},
    {below(0.1), TuvoIdleBranch::yawn},
    {0.1, TuvoIdleBranch::walk},
    {0.42, TuvoIdleBranch::walk},  // the bounds lie a hair above 0.42 and 0.71
    {0.42000000000000004, TuvoIdleBranch::idle1},
    {0.71, TuvoIdleBranch::idle1},
    {below(0.7100000000000001), TuvoIdleBranch::idle1},
    {0.7100000000000001, TuvoIdleBranch::idle2},
    {below(1.0), TuvoIdleBranch::idle2},
};

// Here a roll equal to a threshold already belongs to the upper branch: 0.1 walks, 0.25 is idle_1
// and 0.625 is idle_2.
const std::vector<RollCase> kDefaultRolls = {
    {0.0, TuvoIdleBranch::yawn},    {below(0.1), TuvoIdleBranch::yawn},
    {0.1, TuvoIdleBranch::walk},    {below(0.25), TuvoIdleBranch::walk},
    {0.25, TuvoIdleBranch::idle1},  {below(0.625), TuvoIdleBranch::idle1},
    {0.625, TuvoIdleBranch::idle2}, {below(1.0), TuvoIdleBranch::idle2},
};

struct PickerCase {
  std::string character;
  bool defaultIdle;  // else zizoz idle
  std::function<FlowMachine(WalkCallback)> build;
  // What Describer::action should print for the action each branch builds.
  std::map<TuvoIdleBranch, std::string> outcomes;
};

// A walk plays the default clip once, for each character and both pickers.
const std::string kWalkOutcome = "loops default x1";

std::vector<PickerCase> pickerCases() {
  using B = TuvoIdleBranch;
  // Dravit and Fennu use the same outcomes for both idles; Mirul's loop counts differ between its
  // two pickers.
  const std::map<B, std::string> dravit = {{B::yawn, "loops yawn_daytime x1"},
                                           {B::walk, kWalkOutcome},
                                           {B::idle1, "loops then outro idle_1 x5"},
                                           {B::idle2, "loops then outro idle_2 x3"}};
  const std::map<B, std::string> fennu = {{B::yawn, "loops yawn_daytime x1"},
                                          {B::walk, kWalkOutcome},
                                          {B::idle1, "loops then outro idle_1 x5"},
                                          {B::idle2, "loops then outro idle_2 x10"}};
  return {
      {"Dravit", false, DravitWidget::createDefaultIdleZizozFlow, dravit},
      {"Dravit", true, DravitWidget::createDefaultIdleFlow, dravit},
      {"Mirul",
       false,
       MirulWidget::createDefaultIdleZizozFlow,
       {{B::yawn, "loops yawn x1"},
        {B::walk, kWalkOutcome},
        {B::idle1, "loops then outro ocarina x6"},
        {B::idle2, "loops then outro hackysack x10"}}},
      {"Mirul",
       true,
       MirulWidget::createDefaultIdleFlow,
       {{B::yawn, "loops yawn x1"},
        {B::walk, kWalkOutcome},
        {B::idle1, "loops then outro ocarina x4"},
        {B::idle2, "loops then outro hackysack x6"}}},
      {"Fennu", false, FennuWidget::createDefaultIdleZizozFlow, fennu},
      {"Fennu", true, FennuWidget::createDefaultIdleFlow, fennu},
  };
}

const LazyAction& idlePickerOf(const FlowMachine& machine) {
  const StateDef* idle = machine.find("idle");
  if (!idle) throw engine::StateError("no idle state");
  // Throws if there is no idle state; the cast to a reference throws std::bad_cast if the idle
  // action is not lazy.
  return dynamic_cast<const LazyAction&>(*idle->action);
}

TEST(IdlePickerTest, RollsFallIntoTheBranchAtOrAboveEachThreshold) {
  for (const PickerCase& c : pickerCases()) {
    int walks = 0;
    std::size_t linesAtWalk = 0;
    engine::DebugLogCapture capture;
    // The callback counts walks and notes how many lines were logged when it ran. That shows
    // whether it fires after the walk line or before it.
    const FlowMachine machine = c.build([&] {
      ++walks;
      linesAtWalk = capture.lines().size();
    });
    const LazyAction& picker = idlePickerOf(machine);
    for (const RollCase& r : c.defaultIdle ? kDefaultRolls : kZizozRolls) {
      const std::string label = c.character + (c.defaultIdle ? " default" : " zizoz") + " roll " +
                                std::to_string(r.roll) + " " + toString(r.branch);
      // Counters and log are reset per roll, so each roll is checked on its own.
      walks = 0;
      capture.clear();
      auto random = scripted({r.roll});
      FlowContext context = contextWith(random);
      Describer describer;
      EXPECT_EQ(describer.action(picker.factory()(context)), c.outcomes.at(r.branch)) << label;
      // Each pick draws exactly one double, whatever the branch.
      EXPECT_EQ(random->doublesDrawn, 1) << label;
      const bool walk = r.branch == TuvoIdleBranch::walk;
      EXPECT_EQ(walks, walk ? 1 : 0) << label;
      if (!c.defaultIdle) {
        // The zizoz picker logs nothing, so only the default picker's lines are checked below.
        EXPECT_TRUE(capture.lines().empty()) << label;
        continue;
      }
      // "🎲 <name> idle: <branch> (roll=…, canWalk=true)", then for a walk "🚶 …" and only then
      // the callback.
      ASSERT_EQ(capture.lines().size(), walk ? 2u : 1u) << label;
      const std::string& roll = capture.lines()[0];
      // rfind at position 0 only matches at the start, which makes this a prefix test.
      EXPECT_EQ(roll.rfind("🎲 " + c.character + " idle: " + toString(r.branch) + " (roll=", 0), 0u)
          << roll;
      EXPECT_TRUE(roll.ends_with(", canWalk=true)")) << roll;
      if (walk) {
        EXPECT_EQ(capture.lines()[1], "🚶 " + c.character + " requesting walk from idle state");
        // Two lines were already logged when the callback ran, so the walk line comes before the
        // walk request.
        EXPECT_EQ(linesAtWalk, 2u) << label;
      }
    }
  }
}

TEST(IdlePickerTest, TheLoggedRollHasThreeDecimalsWithHalvesRoundedUp) {
  // Rolls are printed with three decimals. 0.0625 and 0.9375 are exact in binary and still round
  // up, to 0.063 and 0.938, and the double just under 1.0 prints as 1.000.
  const std::pair<double, const char*> cases[] = {
      {0.0, "0.000"},        {0.0004, "0.000"}, {0.187, "0.187"},      {0.1, "0.100"},
      {below(0.1), "0.100"}, {0.0625, "0.063"}, {0.9375, "0.938"},     {0.0005, "0.001"},
      {0.9995, "1.000"},     {0.9994, "0.999"}, {below(1.0), "1.000"},
  };
  for (const auto& [roll, text] : cases) EXPECT_EQ(formatRoll(roll), text) << roll;

  engine::DebugLogCapture capture;
  const FlowMachine machine = MirulWidget::createDefaultIdleFlow([] {});
  // 0.187 lies between 0.1 and 0.25, a walk for the default picker, so two lines are expected.
  FlowContext context = contextWith(scripted({0.187}));
  idlePickerOf(machine).factory()(context);
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 "🎲 Mirul idle: TuvoIdleBranch.walk (roll=0.187, canWalk=true)",
                                 "🚶 Mirul requesting walk from idle state"}));
}

TEST(IdlePickerTest, TheIdleMachinesReachedByAHandOverCallTheCallbackTheReactionWasGiven) {
  const std::function<FlowMachine(WalkCallback)> reactions[] = {
      DravitWidget::createHappyThenDefaultIdleZizozFlow,
      DravitWidget::createWakingUpThenDefaultIdleFlow,
      MirulWidget::createHappyThenDefaultIdleZizozFlow,
      MirulWidget::createWakingUpThenDefaultIdleFlow,
      FennuWidget::createHappyThenDefaultIdleZizozFlow,
      FennuWidget::createWakingUpThenDefaultIdleFlow,
  };
  // Catches the pickers' log lines for the whole loop; nothing reads them.
  engine::DebugLogCapture quiet;
  for (const auto& reaction : reactions) {
    int walks = 0;
    const FlowMachine machine = reaction([&] { ++walks; });
    const auto& handOver = dynamic_cast<const RequestFlow&>(*machine.find("switch")->action);
    const FlowMachine idle = handOver.factory()();
    // 0.2 is at least 0.1 and below both 0.25 and the zizoz bound above 0.42.
    FlowContext context = contextWith(scripted({0.2}));  // a walk for both pickers
    idlePickerOf(idle).factory()(context);
    EXPECT_EQ(walks, 1);
  }
}

}  // namespace
}  // namespace tuvo

// Render cost of a character on screen (offscreen platform, the generated sheets next to the
// executable):
//   PaintOneFrameChange   one frame change of a 140 × 210 view: the controller's
//                         notification, the painter's repaint request and the paint itself;
//   IdleSixtySeconds      Dravit idling for 60 s of virtual time: frames produced, shown-frame
//                         changes, repaint requests and paints per second;
//   SecondViewMemory      heap added by a second view of a sheet that a first view holds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QEvent>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "app/core/animations/flow_machine.h"
#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/tuvo_character_builder.h"
#include "app/widgets/characters/tuvo_widget.h"
#include "engine/core/debug_log.h"
#include "engine/testing/fake_runtime.h"
#include "tests/app/test_services.h"

namespace {

using namespace std::chrono_literals;
using tuvo::DravitWidget;
using tuvo::FlowMachine;
using tuvo::TuvoWidget;

// Counts the paints a widget really gets.
class PaintCounter : public QObject {
 public:
  // Installs itself as an event filter on `target` when constructed; the counter must be destroyed
  // before `target` is, as each benchmark here ensures by declaring it after the window.
  explicit PaintCounter(QObject* target) { target->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // Returning false lets every paint reach the widget as usual; the filter only counts.
    return false;
  }
  std::int64_t paints = 0;
};

// A flow machine whose start state is named after `clip` and whose only state plays that clip in a
// loop.
std::shared_ptr<const FlowMachine> loop(const std::string& clip) {
  return std::make_shared<const FlowMachine>(
      clip, std::vector<std::pair<std::string, tuvo::StateDef>>{
                {clip, tuvo::StateDef{std::make_shared<tuvo::PlayLoop>(clip), {}, {}}}});
}

// Props for a Dravit view 210 pixels tall at normal speed; flow-state reports are ignored.
TuvoWidget::Props dravitView(std::shared_ptr<const FlowMachine> machine) {
  TuvoWidget::Props props;
  props.spec = DravitWidget::spec();
  props.displayName = "Dravit";
  props.height = 210;
  props.speed = 1.0;
  props.flowMachine = std::move(machine);
  props.onFlowState = [](const std::string&) {};
  return props;
}

// Four frames from the fake runtime, then one pass of Qt's queue, so that repaints and other work
// the frames posted are handled before the caller inspects the view.
void settle(engine::test::FakeRuntime& rt) {
  for (int i = 0; i < 4; ++i) rt.pumpFrame();
  QCoreApplication::processEvents();
}

// Manual timing covers only the play call and the repaint. `repaint()` paints at once rather than
// queueing, so each paint falls inside the measured interval.
void PaintOneFrameChange(benchmark::State& state) {
  engine::test::FakeRuntime rt;
  engine::DebugLogCapture quiet;
  tuvo::test::TestServices services(rt.messenger());
  tuvo::AppServicesScope window(services.services());
  window.resize(140, 210);
  auto* view = new TuvoWidget(dravitView(loop("default")), &window);
  window.show();
  settle(rt);
  QWidget* frame = view->frameView();
  if (!frame) {
    state.SkipWithError("the sheet did not load");
    return;
  }
  PaintCounter counter(frame);
  auto& controller = *view->controller();
  // "happy" opens on another sheet frame than "default": every play is a frame change.
  bool happy = false;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Flips every iteration, so consecutive plays alternate between "happy" and "default": with
    // 1,000 iterations that is 500 of each.
    happy = !happy;
    controller.play(happy ? "happy" : "default");
    frame->repaint();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  // With one paint per change this is 1: for example, 1,000 paints over 1,000 iterations.
  state.counters["paints per change"] =
      static_cast<double>(counter.paints) / static_cast<double>(state.iterations());
}
BENCHMARK(PaintOneFrameChange)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Builds the character through the builder, as the app would, with a fresh runtime and window. It
// runs one iteration, since each covers a full minute of virtual time.
void IdleSixtySeconds(benchmark::State& state) {
  for (auto _ : state) {
    engine::test::FakeRuntime rt;
    engine::DebugLogCapture quiet;
    tuvo::test::TestServices services(rt.messenger());
    tuvo::AppServicesScope window(services.services());
    window.resize(140, 210);
    tuvo::TuvoCharacterSlot slot;
    tuvo::TuvoCharacterArgs args;
    args.characterType = tuvo::TuvoCharacterType::dravit;
    args.flowType = tuvo::TuvoFlowType::defaultIdleZizoz;
    args.onFlowState = [](const std::string&) {};
    args.onTap = [] {};
    args.onWalkRequested = [] {};
    auto* character =
        dynamic_cast<DravitWidget*>(tuvo::buildTuvoCharacterWidget(slot, &window, args));
    window.show();
    settle(rt);
    TuvoWidget* view = character ? character->view() : nullptr;
    if (!view || !view->frameView()) {
      state.SkipWithError("the sheet did not load");
      return;
    }
    PaintCounter counter(view->frameView());
    std::int64_t changes = 0;
    view->controller()->addListener([&] { ++changes; });
    // Baselines are taken after `settle`, so frames, repaints and paints from start-up are left
    // out of the per-second figures.
    const auto frames0 = rt.scheduler().frameCount();
    const int repaints0 = view->frameRepaints();
    const auto paints0 = counter.paints;
    // One vsync interval at a time, handing Qt the repaints after each, as its loop would.
    constexpr int kSteps = 60 * 60;
    for (int i = 0; i < kSteps; ++i) {
      rt.pump(engine::Duration(16'667));
      QCoreApplication::processEvents();
    }
    // Every figure is divided by the 60 seconds of virtual time that the loop above pumps, not by
    // wall-clock time.
    const double seconds = 60.0;
    const auto frames = static_cast<double>(rt.scheduler().frameCount() - frames0);
    const auto repaints = static_cast<double>(view->frameRepaints() - repaints0);
    const auto paints = static_cast<double>(counter.paints - paints0);
    state.counters["frames/s"] = frames / seconds;
    state.counters["frame changes/s"] = static_cast<double>(changes) / seconds;
    state.counters["repaint requests/s"] = repaints / seconds;
    state.counters["paints/s"] = paints / seconds;
    // A view that never changed frame reports 0 here rather than dividing by zero.
    state.counters["paints per change"] = changes ? paints / static_cast<double>(changes) : 0.0;
    // Empties the slot before the window and runtime declared ahead of it are destroyed.
    slot.clear();
  }
}
BENCHMARK(IdleSixtySeconds)->Iterations(1)->Unit(benchmark::kMillisecond);

void SecondViewMemory(benchmark::State& state) {
  for (auto _ : state) {
    engine::test::FakeRuntime rt;
    engine::DebugLogCapture quiet;
    tuvo::test::TestServices services(rt.messenger());
    tuvo::AppServicesScope window(services.services());
    window.resize(300, 210);
    auto* first = new TuvoWidget(dravitView(loop("default")), &window);
    window.show();
    settle(rt);
    if (!first->controller()) {
      state.SkipWithError("the sheet did not load");
      return;
    }
    // glibc's count of bytes in allocated blocks. The difference measures what the second view and
    // its settling frames add while the first view still holds the sheet.
    const auto before = mallinfo2().uordblks;
    auto* second = new TuvoWidget(dravitView(loop("default")), &window);
    second->move(150, 0);
    settle(rt);
    const auto after = mallinfo2().uordblks;
    const QImage& image = first->controller()->atlas()->image();
    state.counters["heap added (bytes)"] = static_cast<double>(after) - static_cast<double>(before);
    state.counters["sheet image (bytes)"] = static_cast<double>(image.sizeInBytes());
    state.counters["decoded images"] = static_cast<double>(services.atlases->liveImageCount());
    // 1 when both views' atlases hand out the same pixel buffer, meaning the sheet was decoded
    // only once.
    state.counters["same pixels"] =
        image.constBits() == second->controller()->atlas()->image().constBits() ? 1 : 0;
    delete second;
    delete first;
  }
}
BENCHMARK(SecondViewMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Picks the offscreen platform unless the caller chose one. It must be set before QApplication
  // is built, since the platform is loaded then.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // Runs after QApplication, which removes the Qt options it recognises from argc and argv, so the
  // benchmark library sees only what remains.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

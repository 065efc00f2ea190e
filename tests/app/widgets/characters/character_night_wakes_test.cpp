// The characters' night machines over a virtual hour, on the fake loop's timers: the loop wakes
// only to show a new frame, and what is shown, and when, is what it always was.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/animations/flow_machine.h"
#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/fennu_widget.h"
#include "app/widgets/characters/mirul_widget.h"
#include "engine/testing/fake_runtime.h"

namespace tuvo {
namespace {

using namespace std::chrono_literals;

// One change of the shown frame, at loop time `at` (µs since the run started).
struct Shown {
  std::int64_t at;
  int frame;
};

// FNV-1a over the changes and the states entered, each with its time: two runs with the same
// digest showed the same frames and entered the same states at the same instants.
class RunDigest {
 public:
  void add(std::int64_t value) {
    for (int i = 0; i < 8; ++i) {
      _hash ^= static_cast<std::uint64_t>(value >> (8 * i)) & 0xffU;
      _hash *= 0x100000001b3ULL;
    }
  }
  void add(const std::string& text) {
    for (const char c : text) add(static_cast<std::int64_t>(c));
  }
  std::uint64_t value() const { return _hash; }

 private:
  std::uint64_t _hash = 0xcbf29ce484222325ULL;
};

struct NightCase {
  std::string name;
  const ClipTableRef& (*clips)();
  FlowMachine (*build)();
  // Recorded from a run that woke at every hold's end and every loop wrap, with the same seed:
  // how many frame changes the hour showed, and the digest of what it showed and entered when.
  std::size_t changes;
  std::uint64_t digest;
};

TEST(CharacterNightWakeTest, AnHourAtNightWakesOnlyToShowANewFrameAndShowsWhatItAlwaysShowed) {
  const NightCase cases[] = {
      {"Mirul asleep", &MirulWidget::clips, MirulWidget::createAsleepFlow, 5898,
       0x9190252af8ee2aa0ULL},
      {"Fennu asleep", &FennuWidget::clips, FennuWidget::createAsleepFlow, 10232,
       0xf73a58838181420bULL},
      {"Dravit asleep", &DravitWidget::clips, DravitWidget::createAsleepFlow, 10801,
       0xf8ff75727eccec74ULL},
      {"Mirul sleepy", &MirulWidget::clips, MirulWidget::createSleepyYawnFlow, 10355,
       0x05eb14dea54879bbULL},
      {"Fennu sleepy", &FennuWidget::clips, FennuWidget::createSleepyYawnFlow, 11309,
       0x31e3a37cb93946daULL},
      {"Dravit sleepy", &DravitWidget::clips, DravitWidget::createSleepyYawnFlow, 11000,
       0x83f1662910243a8aULL},
  };
  for (const NightCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::test::FakeRuntime rt;
    engine::SimpleTickerProvider vsync;
    auto controller = std::make_shared<SpriteController>(SpriteAtlasHandle(), c.clips(), vsync);
    const std::int64_t startedAt = rt.loop().nowMicros();
    const auto now = [&] { return rt.loop().nowMicros() - startedAt; };

    // What the window shows after each task of the loop: of several changes in one task only
    // the last one is seen, and one that comes back to the frame before it shows nothing new.
    std::vector<Shown> shown;
    std::vector<std::pair<std::int64_t, std::string>> entered;
    const auto listener = controller->addListener([&] {
      const Shown change{now(), controller->currentFrameIndex()};
      if (!shown.empty() && shown.back().at == change.at) shown.pop_back();
      if (shown.empty() || shown.back().frame != change.frame) shown.push_back(change);
    });
    const auto flow = c.build().run(
        controller, [&](const std::string& state) { entered.emplace_back(now(), state); }, nullptr,
        1.0, std::make_shared<DefaultRandom>(20240601));

    const std::uint64_t timersBefore = rt.loop().timersRun();
    rt.elapse(1h);
    const std::uint64_t wakes = rt.loop().timersRun() - timersBefore;
    RunDigest digest;
    for (const Shown& change : shown) {
      digest.add(change.at);
      digest.add(change.frame);
    }
    for (const auto& [at, state] : entered) {
      digest.add(at);
      digest.add(state);
    }

    ASSERT_GT(shown.size(), 1000u);
    EXPECT_LE(static_cast<double>(wakes), 1.05 * static_cast<double>(shown.size()))
        << wakes << " wake-ups for " << shown.size() << " changes";
    EXPECT_EQ(shown.size(), c.changes);
    EXPECT_EQ(digest.value(), c.digest) << std::hex << digest.value();

    flow->stop();
    controller->removeListener(listener);
    controller->dispose();
    rt.loop().flushMicrotasks();
  }
}

}  // namespace
}  // namespace tuvo

// Naps that sleep through the ends of holds showing the same frame again must not change what
// the animator does. Every clip of the three characters in which a frame follows itself, and a
// few small ones, is driven twice on virtual time: once napping, once waking at the end of every
// hold. The two runs must show the same frames at the same instants and settle the same futures
// at the same instants, whatever happens in the middle of a hold.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/animations/beat.h"
#include "app/core/animations/sprite_animator.h"
#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/fennu_widget.h"
#include "app/widgets/characters/mirul_widget.h"
#include "engine/core/frame_scheduler.h"
#include "engine/core/ticker.h"
#include "engine/testing/fake_runtime.h"
#include "tests/app/core/test_support.h"

namespace tuvo {
namespace {

using engine::Duration;
using namespace std::chrono_literals;
using test::clipTable;
using test::span;

// What happens to the clip at an instant in the middle of one of its holds.
enum class Event {
  hideAndShow,     // the view is hidden (its tickers muted) for 2 s
  stall,           // the loop is blocked for 2 s
  stallInAChange,  // the loop is blocked for 2 s while the next new frame is shown
  nextLoop,        // someone waits for the next wrap
  finishFrame,     // an exit that ends the shown frame
  finishFrameAt,   // an exit for the frame shown 100 ms from now
  setSpeed,        // the speed changes to 1.5
  pauseResume,     // paused for half a second
  outro,           // an exit that plays the outro
};

const char* nameOf(Event e) {
  switch (e) {
    case Event::hideAndShow:
      return "hidden for 2 s";
    case Event::stall:
      return "a stall of 2 s";
    case Event::stallInAChange:
      return "a stall of 2 s showing the next frame";
    case Event::nextLoop:
      return "a wait for the next wrap";
    case Event::finishFrame:
      return "an exit ending the shown frame";
    case Event::finishFrameAt:
      return "an exit for 100 ms later";
    case Event::setSpeed:
      return "a new speed";
    case Event::pauseResume:
      return "a pause";
    case Event::outro:
      return "an exit with outro";
  }
  return "?";
}

struct Clip {
  std::string character;
  ClipTableRef table;
  std::string name;
};

// One run: every change of the shown frame and every settled future, with its loop time (µs
// since the clip started) and, inside a frame, the frame's time stamp.
std::vector<std::string> drive(const Clip& clip, bool naps, Event event, std::int64_t at) {
  engine::test::FakeRuntime rt;
  engine::TickerMode mode;
  engine::SimpleTickerProvider vsync{&mode};
  std::vector<std::string> log;
  const std::int64_t start = rt.loop().nowMicros();
  const auto note = [&](const std::string& what) {
    const bool inFrame = rt.scheduler().phase() != engine::SchedulerPhase::idle;
    log.push_back(std::to_string(rt.loop().nowMicros() - start) +
                  (inFrame
                       ? " (frame " + std::to_string(rt.scheduler().frameTimeStamp().count()) + ") "
                       : " ") +
                  what);
  };
  int shown = -1;
  bool stallAtTheNextChange = false;
  std::unique_ptr<SpriteAnimator> animator;
  animator = std::make_unique<SpriteAnimator>(
      clip.table,
      [&] {
        if (animator->currentFrame() == shown) return;
        shown = animator->currentFrame();
        note("shows " + std::to_string(shown));
        if (stallAtTheNextChange) {
          stallAtTheNextChange = false;
          rt.loop().stall(2s);  // painting it blocks the loop
        }
      },
      vsync);
  animator->setWakeAtEveryHoldEnd(!naps);
  const auto settled = [&](const std::string& what) { return [&note, what] { note(what); }; };
  const auto failed = [&](const std::string& what) {
    return [&note, what](std::exception_ptr) { note(what + " failed"); };
  };
  animator->play(clip.name, PlayOptions{1.0, event == Event::outro ? ExitPolicy::playOutro
                                                                   : ExitPolicy::finishFrame});
  // Every third wrap is awaited, as a flow that lets a clip loop a few times does; the wraps
  // between may be slept through.
  std::function<void()> awaitWraps = [&] {
    animator->nextLoop(3).then(
        [&] {
          note("third wrap");
          awaitWraps();
        },
        failed("third wrap"));
  };
  awaitWraps();
  animator->onStopped().then(settled("stopped"), [](std::exception_ptr) {});

  rt.pump(Duration(at));
  switch (event) {
    case Event::hideAndShow:
      mode.setEnabled(false);
      rt.pump(2s);
      mode.setEnabled(true);
      break;
    case Event::stall:
      rt.loop().stall(2s);
      break;
    case Event::stallInAChange:
      stallAtTheNextChange = true;
      break;
    case Event::nextLoop:
      animator->nextLoop().then(settled("next wrap"), failed("next wrap"));
      break;
    case Event::finishFrame:
    case Event::outro:
      animator->requestExit();
      break;
    case Event::finishFrameAt:
      animator->finishFrameAt(rt.scheduler().currentTime() + 100ms);
      break;
    case Event::setSpeed:
      animator->setSpeed(1.5);
      break;
    case Event::pauseResume:
      animator->pause();
      rt.pump(500ms);
      animator->resume();
      break;
  }
  rt.pump(6s);
  note("ends on " + std::to_string(animator->currentFrame()));
  animator->dispose();
  rt.loop().flushMicrotasks();
  return log;
}

// A hold of the clip (in grid steps from its start) whose end shows the same frame again.
struct SleptHold {
  std::int64_t from = -1;
  std::int64_t to = -1;
};

// The shortest hold, over the intro and two rounds of the loop (or, for a clip whose only
// repeat is in its outro, over the outro), that ends with its frame shown again.
SleptHold shortestSleptHold(const SpriteClip& clip) {
  std::vector<std::pair<int, int>> order;  // frame, hold
  const auto add = [&](const FrameSpan& s) {
    for (std::size_t i = 0; i < s.frames.size(); ++i) {
      order.emplace_back(s.frames[i], i < s.holds.size() && s.holds[i] > 0 ? s.holds[i] : 1);
    }
  };
  if (clip.intro) add(*clip.intro);
  add(clip.loop);
  add(clip.loop);
  SleptHold best;
  std::int64_t step = 0;
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    const std::int64_t end = step + order[i].second;
    if (order[i].first == order[i + 1].first &&
        (best.from < 0 || end - step < best.to - best.from)) {
      best = {step, end};
    }
    step = end;
  }
  return best;
}

bool repeatsAFrame(const SpriteClip& clip) {
  if (shortestSleptHold(clip).from >= 0) return true;
  if (!clip.outro) return false;
  for (std::size_t i = 0; i + 1 < clip.outro->frames.size(); ++i) {
    if (clip.outro->frames[i] == clip.outro->frames[i + 1]) return true;
  }
  return false;
}

const ClipTableRef kSmallClips = clipTable({
    {"one frame", SpriteClip{std::nullopt, span({5}, {6}), std::nullopt}},
    {"a frame twice", SpriteClip{std::nullopt, span({1, 1, 2}, {2, 3, 1}), std::nullopt}},
    {"intro into the same frame",
     SpriteClip{span({3}, {2}), span({3, 4, 3}, {4, 1, 2}), span({6, 6}, {2, 2})}},
});

std::vector<Clip> clipsWithRepeatedFrames() {
  std::vector<Clip> clips;
  const std::pair<std::string, ClipTableRef> tables[] = {
      {"Mirul", MirulWidget::clips()},
      {"Fennu", FennuWidget::clips()},
      {"Dravit", DravitWidget::clips()},
      {"small", kSmallClips},
  };
  for (const auto& [character, table] : tables) {
    for (const auto& [name, clip] : table->entries()) {
      if (repeatsAFrame(clip)) clips.push_back({character, table, name});
    }
  }
  return clips;
}

std::int64_t stepMicros(std::int64_t step) {
  return Beat::timeOf(step, Beat::kStepsPerSecond).count();
}

// Whatever happens at any millisecond of a slept hold (and the few after its end), napping
// shows the same frames at the same instants, completes the same waits and ends the clip at the
// same instant as waking at every hold's end does.
TEST(SpriteAnimatorNapTimelineTest, NapsShowAndSettleWhatAWakeAtEveryHoldEndDoes) {
  const std::vector<Clip> clips = clipsWithRepeatedFrames();
  ASSERT_GE(clips.size(), 8u);
  const Event events[] = {Event::hideAndShow, Event::stall,       Event::stallInAChange,
                          Event::nextLoop,    Event::finishFrame, Event::finishFrameAt,
                          Event::setSpeed,    Event::pauseResume, Event::outro};
  int runs = 0;
  int differing = 0;
  std::ostringstream firstDifferences;
  for (const Clip& clip : clips) {
    const SpriteClip& spriteClip = *clip.table->find(clip.name);
    SleptHold hold = shortestSleptHold(spriteClip);
    if (hold.from < 0) hold = {0, 12};  // repeats only in its outro: exits in the first steps
    const std::int64_t from = stepMicros(hold.from) / 1000;
    const std::int64_t to = stepMicros(hold.to) / 1000 + 10;
    for (const Event event : events) {
      for (std::int64_t ms = from; ms <= to; ++ms) {
        const auto napping = drive(clip, true, event, ms * 1000);
        const auto waking = drive(clip, false, event, ms * 1000);
        ++runs;
        if (napping == waking) continue;
        if (++differing > 5) continue;
        firstDifferences << clip.character << " \"" << clip.name << "\", " << nameOf(event)
                         << " at " << ms << " ms:\n";
        for (std::size_t i = 0; i < std::max(napping.size(), waking.size()); ++i) {
          const std::string a = i < napping.size() ? napping[i] : "-";
          const std::string b = i < waking.size() ? waking[i] : "-";
          firstDifferences << (a == b ? "    " : "  ! ") << a << (a == b ? "" : "  |  " + b)
                           << "\n";
        }
      }
    }
  }
  EXPECT_EQ(differing, 0) << differing << " of " << runs << " runs differ (napping | waking):\n"
                          << firstDifferences.str();
}

}  // namespace
}  // namespace tuvo

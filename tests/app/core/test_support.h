#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/animations/sprite_clip.h"
#include "app/core/utility/random_source.h"
#include "engine/core/errors.h"
#include "engine/core/frame_scheduler.h"
#include "engine/testing/fake_event_loop.h"

namespace tuvo::test {

// A generator that hands out scripted values and fails loudly when it runs dry.
class ScriptedRandom : public RandomSource {
 public:
  ScriptedRandom(std::vector<double> doubles, std::vector<int> ints = {})
      : _doubles(doubles.begin(), doubles.end()), _ints(ints.begin(), ints.end()) {}

  double nextDouble() override {
    if (_doubles.empty()) throw engine::StateError("ScriptedRandom: no double left");
    ++doublesDrawn;
    const double v = _doubles.front();
    _doubles.pop_front();
    return v;
  }
  int nextInt(int max) override {
    if (_ints.empty()) throw engine::StateError("ScriptedRandom: no int left");
    bounds.push_back(max);
    const int v = _ints.front();
    _ints.pop_front();
    return v;
  }

  int doublesDrawn = 0;
  std::vector<int> bounds;  // the bound of every integer draw

 private:
  std::deque<double> _doubles;
  std::deque<int> _ints;
};

// A fake loop with a frame scheduler at any rate: at 2000 frames per second frame time stamps
// fall on every 500 µs, fine enough to place ticks at exact instants. Frame time zero is the
// moment the runtime was made.
class FineRuntime {
 public:
  explicit FineRuntime(int framesPerSecond = 2000)
      : _previousLoop(engine::EventLoop::hasCurrent() ? &engine::EventLoop::current() : nullptr),
        _previousScheduler(engine::FrameScheduler::hasCurrent() ? &engine::FrameScheduler::current()
                                                                : nullptr) {
    engine::EventLoop::setCurrent(&loop);
    scheduler = std::make_unique<engine::FrameScheduler>(loop, framesPerSecond);
    engine::FrameScheduler::setCurrent(scheduler.get());
    origin = loop.nowMicros();
  }
  ~FineRuntime() {
    loop.flushMicrotasks();
    scheduler.reset();
    engine::FrameScheduler::setCurrent(_previousScheduler);
    engine::EventLoop::setCurrent(_previousLoop);
  }

  // Frame time now (µs since the runtime was made).
  std::int64_t now() const { return loop.nowMicros() - origin; }
  // Runs everything due up to frame time `t`.
  void runUntil(std::int64_t t) { loop.elapse(engine::Duration(t - now())); }
  // Jumps to frame time `t` without running anything, as a blocked process would, then runs
  // what became due.
  void stallUntil(std::int64_t t) {
    loop.stall(engine::Duration(t - now()));
    loop.elapse(engine::Duration(0));
  }

  engine::test::FakeEventLoop loop;
  std::unique_ptr<engine::FrameScheduler> scheduler;
  std::int64_t origin = 0;

 private:
  engine::EventLoop* _previousLoop;
  engine::FrameScheduler* _previousScheduler;
};

inline FrameSpan span(std::vector<int> frames, std::vector<int> holds) {
  return FrameSpan{std::move(frames), std::move(holds)};
}

inline ClipTableRef clipTable(std::vector<ClipTable::Entry> entries) {
  return std::make_shared<const ClipTable>(std::move(entries));
}

}  // namespace tuvo::test

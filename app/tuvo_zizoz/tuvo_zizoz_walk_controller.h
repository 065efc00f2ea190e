#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "app/core/utility/random_source.h"
#include "app/tuvo_zizoz/tuvo_zizoz_window.h"
#include "engine/core/future.h"
#include "engine/core/lifetime.h"
#include "engine/core/timer.h"
#include "engine/platform/geometry.h"

namespace tuvo {

// How the walk controller reads and moves the window.
struct TuvoZizozWalkWindow {
  // The window's top-left corner.
  std::function<engine::Future<engine::Point>()> getWindowPosition;
  // The visible frame of the display under the window's centre.
  std::function<engine::Future<engine::Rect>()> getVisibleFrame;
  // Moves the window by a delta, as one step of the walk.
  std::function<engine::Future<void>(engine::Point)> moveWindowBy;
  // The steps are over or held: whatever moves the window next starts from where they left it.
  // None: nothing to tell.
  std::function<engine::Future<void>()> endSteps;
  // The window's width in logical pixels.
  double windowWidth = kTuvoZizozWindowSize;

  // The companion window's own placement functions on `services`.
  static TuvoZizozWalkWindow of(const AppServices& services);
};

// Walks the whole window sideways along the screen: decides whether there is room, which way to
// go, whether to run and how far, tells the screen a walk starts, then moves the window in small
// steps every 40 ms until the distance is covered; when the walk ends or is held it says the
// steps are over. A press on the window holds the walk
// (`suspend`), the release continues it towards the same target (`resume`); the screen can end it
// at any time (`stop`). Everything runs on the UI thread.
class TuvoZizozWalkController {
 public:
  // A walk begins. A run always faces right.
  using WalkStart = std::function<void(bool facingLeft, bool running)>;
  // A walk has ended (not called by `dispose`).
  using WalkEnd = std::function<void()>;
  // Whether walking is allowed now; asked before a walk starts and before every step.
  using CanWalk = std::function<bool()>;

  static constexpr engine::Duration kStepInterval = std::chrono::milliseconds(40);
  static constexpr double kStepSeconds = std::chrono::duration<double>(kStepInterval).count();
  static constexpr double kPixelsPerSecond = 70;
  static constexpr double kRunFactor = 2;
  static constexpr double kRunChance = 0.35;
  // A walk ends once no more than this is left to go.
  static constexpr double kArrivalSlack = 0.5;

  // `random` defaults to a fresh generator with no fixed seed (a different sequence on every run).
  TuvoZizozWalkController(WalkStart onWalkStart, WalkEnd onWalkEnd, CanWalk canWalk,
                          TuvoZizozWalkWindow window,
                          std::shared_ptr<RandomSource> random = nullptr);
  // Ends like `dispose`: no callback; steps still waiting for the window are let go.
  ~TuvoZizozWalkController();
  TuvoZizozWalkController(const TuvoZizozWalkController&) = delete;
  TuvoZizozWalkController& operator=(const TuvoZizozWalkController&) = delete;

  // Starts a walk when none runs, no press holds the controller, walking is allowed and the
  // screen has room on one side of at least a quarter of its width. The screen calls it without
  // waiting. A failing position or frame read fails the future; so does a room exactly as large
  // as the shortest distance (an empty distance range), which starts no walk.
  engine::Future<void> maybeStartWalk();
  // Holds the walk where the window is (a mouse button went down on the window). Also called
  // when no walk runs: while held, no walk can start.
  void suspend();
  // Lets go of the hold (the button went up, or the press was cancelled). A held walk goes on from
  // where the window is now towards its target, kept inside the visible frame, or ends at once
  // when the window was dragged to or past the target.
  engine::Future<void> resume();
  // Ends the walk now and calls the end callback; nothing when no walk runs.
  void stop();
  // Ends without the callback, for good: the screen calls it when it goes away.
  void dispose();

  // A walk is in progress (held or not).
  bool walking() const { return _walking; }
  // A press holds the controller.
  bool suspended() const { return _suspended; }

 private:
  void _beginWalk(bool facingLeft, bool running, double distance, double startX);
  engine::Future<void> _step();
  double _sampleDistance(double min, double max, double room);
  void _startStepTimer();
  void _endSteps();

  TuvoZizozWalkWindow _window;
  WalkStart _onWalkStart;
  WalkEnd _onWalkEnd;
  CanWalk _canWalk;
  std::shared_ptr<RandomSource> _random;
  engine::Timer _timer;
  bool _walking = false;
  bool _running = false;
  bool _stepping = false;
  double _remaining = 0.0;
  double _direction = 1.0;
  double _targetX = 0.0;
  bool _suspended = false;
  // Ends at `dispose`, for good: a read or move still pending then ends where it waits, so it
  // neither starts nor continues a walk.
  engine::Lifetime _lifetime;
};

}  // namespace tuvo

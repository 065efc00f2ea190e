#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "app/tuvo_zizoz/tuvo_zizoz_window.h"
#include "engine/core/future.h"
#include "engine/core/lifetime.h"
#include "engine/core/timer.h"
#include "engine/platform/geometry.h"

namespace tuvo {

// Keeps the companion's window on the screens. A check, armed 200 ms ahead (each request arms
// it afresh), waits while a mouse button is held (the user may still be dragging the window),
// then slides the window until the part that must stay visible lies on the screen it is most
// over, and brings a window whose centre is on no screen at all to the middle of the primary
// one. It remembers how far the window sticks out of its screen (the speech bubble keeps clear
// of that part), and says which position of the window may be stored.
//
// Everything runs on the UI thread; a check under way when the placement goes ends where it
// waits.
class WindowPlacement {
 public:
  static constexpr engine::Duration kCheckDelay = std::chrono::milliseconds(200);

  // What the check asks of its owner and tells it. All are required.
  struct Hooks {
    // Whether a mouse button is held now.
    std::function<engine::Future<bool>()> isMouseButtonDown;
    // Whether a walk is moving the window now: the check leaves the window to it (the walk asks
    // for a check when it ends).
    std::function<bool()> walkMovesWindow;
    // The slide is over, whether it brought the window back or failed.
    std::function<void()> onSlideEnded;
    // The slide found another overhang than the one before.
    std::function<void()> onOverhangChanged;
    // After a slide: the window is where it stays. The check completes with this future.
    std::function<engine::Future<void>()> onPlaced;
  };

  // `keepVisible`: the part of the window, in window coordinates, that must stay on a screen.
  WindowPlacement(AppServices services, engine::Rect keepVisible, Hooks hooks);
  WindowPlacement(const WindowPlacement&) = delete;
  WindowPlacement& operator=(const WindowPlacement&) = delete;

  // (Re)arms the check 200 ms from now.
  void scheduleCheck();
  bool checkPending() const { return _timer.isActive(); }
  // The check, at once (the armed check runs it). Nothing while a slide runs. While a button is
  // held it arms itself again; a failing slide fails the future.
  engine::Future<void> check();

  // A slide is moving the window: its moves are the program's, not the user's.
  bool sliding() const { return _sliding; }
  // How far the window sticks out of its screen, as the last slide found it.
  const TuvoZizozOverhang& overhang() const { return _overhang; }

  // The window's position, or none while its centre is on no screen: such a window is lost, not
  // placed, and its position is not kept (a check brings the window back, and a start there
  // would rescue it anyway).
  static engine::Future<std::optional<engine::Point>> positionToStore(AppServices services);

 private:
  void _endSlide();

  AppServices _services;
  engine::Rect _keepVisible;
  Hooks _hooks;
  engine::Timer _timer;
  bool _sliding = false;
  TuvoZizozOverhang _overhang;
  // Ends with the placement: a check under way then ends where it waits.
  engine::Lifetime _lifetime;
};

}  // namespace tuvo

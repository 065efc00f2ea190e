#include "app/tuvo_zizoz/window_placement.h"

#include <utility>
#include <vector>

#include "engine/core/scope_exit.h"

namespace tuvo {

WindowPlacement::WindowPlacement(AppServices services, engine::Rect keepVisible, Hooks hooks)
    : _services(std::move(services)), _keepVisible(keepVisible), _hooks(std::move(hooks)) {}

void WindowPlacement::scheduleCheck() {
  _timer.cancel();
  _timer = engine::Timer::oneShot(kCheckDelay, [this] { static_cast<void>(check()); });
}

engine::Future<void> WindowPlacement::check() {
  if (_sliding) co_return;
  const bool buttonDown = co_await _lifetime.guard(_hooks.isMouseButtonDown());
  if (buttonDown) {
    // Wait for the user to let go, 200 ms at a time.
    scheduleCheck();
    co_return;
  }
  // A held walk moves nothing: it goes on only after the window is back on the screen (below).
  if (_hooks.walkMovesWindow()) co_return;
  {
    _sliding = true;
    // The slide ends however the steps end, a failure included; a placement that has gone
    // (the wait ended with it) is not touched.
    const engine::ScopeExit endSlide([this, alive = _lifetime.token()] {
      if (alive.alive()) _endSlide();
    });
    const TuvoZizozOverhang found =
        co_await _lifetime.guard(slideTuvoZizozOnScreen(_services, _keepVisible));
    // A window over no screen at all cannot slide back: it goes where a start would put it.
    co_await _lifetime.guard(keepTuvoZizozWindowOnScreen(_services));
    if (found != _overhang) {
      _overhang = found;
      _hooks.onOverhangChanged();
    }
  }
  co_await _hooks.onPlaced();
}

void WindowPlacement::_endSlide() {
  _sliding = false;
  _hooks.onSlideEnded();
}

engine::Future<std::optional<engine::Point>> WindowPlacement::positionToStore(
    AppServices services) {
  const engine::Point p = co_await tuvoZizozWindowPosition(services);
  const std::vector<engine::Rect> screens = co_await tuvoZizozScreens(services);
  if (!tuvoZizozCentreOnScreen(p, screens)) co_return std::nullopt;
  co_return p;
}

}  // namespace tuvo

#pragma once

#include <optional>
#include <vector>

#include "app/core/widgets/app_services.h"
#include "engine/core/future.h"
#include "engine/platform/display_service.h"
#include "engine/platform/geometry.h"

namespace tuvo {

// The companion's window: set-up at start-up and the placement functions the shell uses. The
// window is 300 × 300 logical pixels; its position is its top-left corner in screen space. Every
// function asks the window and display services of the `services` it is given afresh (nothing
// is cached; it keeps its own copy of them while it runs) and lets their failures through to
// the caller.

inline constexpr double kTuvoZizozWindowSize = 300;

// How far the window sticks out to the left and right of, and above, the screen under the
// character.
struct TuvoZizozOverhang {
  double left = 0;
  double right = 0;
  double top = 0;
  bool operator==(const TuvoZizozOverhang&) const = default;
};

// Sets the window up (frameless, transparent, on top, on every workspace, out of the task bar,
// fixed size), places it at the stored position (rescued when it is on no display) or centres
// it, and shows it without activating the application.
engine::Future<void> initTuvoZizozWindow(AppServices services, std::optional<double> windowX,
                                         std::optional<double> windowY);

engine::Future<engine::Point> tuvoZizozWindowPosition(AppServices services);
// Moves the window by `delta` from where it is now (read afresh), as one step of a walk: the
// window service's cheapest move, which `endTuvoZizozWindowSteps` must follow when the walk ends
// or is held.
engine::Future<void> stepTuvoZizozWindowBy(AppServices services, engine::Point delta);
engine::Future<void> endTuvoZizozWindowSteps(AppServices services);
// The visible frame of the display under the window's centre, else of the primary display.
engine::Future<engine::Rect> tuvoZizozVisibleScreenFrame(AppServices services);
// The visible frames of all displays, in the display service's order.
engine::Future<std::vector<engine::Rect>> tuvoZizozScreens(AppServices services);

// The visible area of a display; a missing origin counts as (0, 0), a missing size as the
// display's full size.
engine::Rect visibleFrameOf(const engine::Display& display);

// The frame that `rect` overlaps most (the earlier one on a tie), or none when it overlaps none
// with a positive area.
std::optional<engine::Rect> screenMostUnder(const engine::Rect& rect,
                                            const std::vector<engine::Rect>& frames);

// The nearest window position that brings `rect` (in window coordinates) inside the screen it
// is most over; none when it is inside already or over no screen. The left and top edges win
// when the rectangle is larger than the screen.
std::optional<engine::Point> tuvoZizozPositionInside(engine::Point position,
                                                     const engine::Rect& rect,
                                                     const std::vector<engine::Rect>& frames);

// How far the whole window sticks out of the screen under `rect` (in window coordinates), at the
// sides and at the top.
TuvoZizozOverhang tuvoZizozOverhang(engine::Point position, const engine::Rect& rect,
                                    const std::vector<engine::Rect>& frames);

// Slides the window in ten eased steps 16 ms apart until `rect` (in window coordinates) lies
// inside its screen; completes with the overhang where the window ends up.
engine::Future<TuvoZizozOverhang> slideTuvoZizozOnScreen(AppServices services, engine::Rect rect);

// Moves a window whose centre is on no display to the middle of the primary display.
engine::Future<void> keepTuvoZizozWindowOnScreen(AppServices services);

// Whether the centre of a window at `position` lies in one of `frames`.
bool tuvoZizozCentreOnScreen(engine::Point position, const std::vector<engine::Rect>& frames);

// The window centred on `primaryFrame` when the centre of a window at `position` lies in none of
// `frames`; otherwise none.
std::optional<engine::Point> rescuedTuvoZizozWindowPosition(engine::Point position,
                                                            const std::vector<engine::Rect>& frames,
                                                            const engine::Rect& primaryFrame);

// Shows the window without activating the application, or hides it.
engine::Future<void> setTuvoZizozWindowVisible(AppServices services, bool visible);

// The ease-out curve of the slide: the cubic Bézier timing curve through (0, 0), (0.58, 1).
double tuvoZizozEaseOut(double t);

}  // namespace tuvo

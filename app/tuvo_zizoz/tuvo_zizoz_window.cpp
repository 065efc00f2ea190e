/*
 * Sets up the companion window and places it over the displays. The pure geometry helpers
 * (`visibleFrameOf`, `screenMostUnder`, `tuvoZizozPositionInside`, `tuvoZizozOverhang`,
 * `rescuedTuvoZizozWindowPosition`) work only on the rectangles they are handed. The asynchronous
 * functions read the window and display services, pass what they read to those helpers, and then
 * move the window. A slide reads the screens and the start position once and computes one target.
 * It then walks towards that target with `setPosition` and `waitFor`, while a walk step moves
 * through `stepTo` and closes with `endSteps`.
 */
#include "app/tuvo_zizoz/tuvo_zizoz_window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "app/tuvo_zizoz/tuvo_zizoz_overlay_channel.h"
#include "engine/core/timer.h"
#include "engine/platform/window_service.h"

namespace tuvo {
namespace {

using engine::Point;
using engine::Rect;

// Half the window's side turns a top-left position into the centre: a position of (100, 100) has
// its centre at (250, 250).
constexpr double kHalf = kTuvoZizozWindowSize / 2;
constexpr int kSlideSteps = 10;
constexpr auto kSlideStepInterval = std::chrono::milliseconds(16);

// Completes after `delay` on the event loop.
engine::Future<void> waitFor(engine::Duration delay) {
  engine::Completer<void> done;
  // The timer lives on the heap and is held by its own callback, so it outlasts this function's
  // scope until the delay has passed.
  auto timer = std::make_shared<engine::Timer>();
  *timer = engine::Timer::oneShot(delay, [done, timer]() mutable {
    done.complete();
    *timer = engine::Timer();  // lets go of this callback, and with it of `timer`
  });
  return done.future();
}

std::vector<Rect> visibleFramesOf(const std::vector<engine::Display>& displays) {
  std::vector<Rect> frames;
  frames.reserve(displays.size());
  for (const engine::Display& display : displays) frames.push_back(visibleFrameOf(display));
  return frames;
}

// Showing goes through the overlay channel's `showInactive` on the messenger, not through the
// window service; hiding, in `setTuvoZizozWindowVisible`, uses the window service.
engine::Future<void> _showTuvoZizozWindow(const AppServices& services) {
  return TuvoZizozOverlayChannel(*services.messenger).showInactive();
}

// One coordinate of the cubic Bézier through 0, `p1`, `p2`, 1 at parameter m.
double bezier(double p1, double p2, double m) {
  // The endpoints 0 and 1 are built into the Bernstein form; at m = 0.5 the result is 0.375·p1 +
  // 0.375·p2 + 0.125.
  const double r = 1 - m;
  return 3 * p1 * r * r * m + 3 * p2 * r * m * m + m * m * m;
}

}  // namespace

double tuvoZizozEaseOut(double t) {
  constexpr double x1 = 0.0, y1 = 0.0, x2 = 0.58, y2 = 1.0;
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // x(m) rises monotonically from 0 to 1: find the m whose x is t, then read y there.
  double lo = 0, hi = 1, m = t;
  // Sixty halvings narrow [lo, hi] far below double precision. For example, at t = 0.5 the first m
  // is 0.5, whose x is 3·0.58·0.5·0.25 + 0.125 = 0.3425, which is below t, so lo becomes 0.5.
  for (int i = 0; i < 60; ++i) {
    m = (lo + hi) / 2;
    if (bezier(x1, x2, m) < t) {
      lo = m;
    } else {
      hi = m;
    }
  }
  return bezier(y1, y2, m);
}

Rect visibleFrameOf(const engine::Display& display) {
  const Point origin = display.visiblePosition.value_or(Point{0, 0});
  const engine::Size size = display.visibleSize.value_or(display.size);
  return Rect::fromOriginAndSize(origin, size);
}

std::optional<Rect> screenMostUnder(const Rect& rect, const std::vector<Rect>& frames) {
  double bestArea = 0;
  std::optional<Rect> best;
  for (const Rect& frame : frames) {
    // A negative width or height means the rectangles do not overlap. An edge-only touch gives an
    // area of 0, and the strict `>` never picks such a frame.
    const double width = std::min(rect.right, frame.right) - std::max(rect.left, frame.left);
    const double height = std::min(rect.bottom, frame.bottom) - std::max(rect.top, frame.top);
    const double area = width > 0 && height > 0 ? width * height : 0;
    if (area > bestArea) {
      bestArea = area;
      best = frame;
    }
  }
  return best;
}

engine::Future<void> initTuvoZizozWindow(AppServices services, std::optional<double> windowX,
                                         std::optional<double> windowY) {
  const std::shared_ptr<engine::WindowService> window = services.window;
  constexpr engine::Size size{kTuvoZizozWindowSize, kTuvoZizozWindowSize};
  constexpr engine::Color transparent{0x00000000u};

  // The service is initialized before any option is applied, and every setting is awaited in turn,
  // so the window is fully configured before it is positioned and shown.
  co_await window->ensureInitialized();
  engine::WindowOptions options;
  options.titleBarStyle = engine::TitleBarStyle::hidden;
  options.windowButtonVisibility = true;
  options.size = size;
  options.backgroundColor = transparent;
  // Kept in the task bar here; taken out below, which is where it ends.
  options.skipTaskbar = false;
  co_await window->waitUntilReadyToShow(options);
  co_await window->setAsFrameless();
  co_await window->setAlwaysOnTop(true);
  co_await window->setVisibleOnAllWorkspaces(true, true);
  co_await window->setHasShadow(false);
  co_await window->setBackgroundColor(transparent);
  co_await window->setMinimumSize(size);
  co_await window->setMaximumSize(size);
  co_await window->setResizable(false);
  co_await window->setSkipTaskbar(true);
  // A stored position needs both coordinates; with only one, the window is centred. The rescue
  // runs after `setPosition`, so it reads the position just set.
  if (windowX && windowY) {
    co_await window->setPosition({*windowX, *windowY});
    co_await keepTuvoZizozWindowOnScreen(services);
  } else {
    co_await window->center();
  }
  // The window is shown only after its set-up and placement, so it first appears where it belongs.
  co_await _showTuvoZizozWindow(services);
}

engine::Future<Point> tuvoZizozWindowPosition(AppServices services) {
  const std::shared_ptr<engine::WindowService> window = services.window;
  const Rect bounds = co_await window->getBounds();
  co_return bounds.topLeft();
}

engine::Future<void> stepTuvoZizozWindowBy(AppServices services, Point delta) {
  const std::shared_ptr<engine::WindowService> window = services.window;
  // The position is read afresh on every step, so a move made elsewhere between steps is followed
  // rather than overwritten.
  const Point position = co_await tuvoZizozWindowPosition(services);
  co_await window->stepTo(position + delta);
}

engine::Future<void> endTuvoZizozWindowSteps(AppServices services) {
  return services.window->endSteps();
}

engine::Future<Rect> tuvoZizozVisibleScreenFrame(AppServices services) {
  const std::shared_ptr<engine::DisplayService> displays = services.displays;
  const engine::Display primary = co_await displays->getPrimaryDisplay();
  const std::vector<engine::Display> all = co_await displays->getAllDisplays();
  // With no displays listed, the primary's frame is the answer; otherwise the first frame in the
  // service's order that contains the window's centre wins.
  if (all.empty()) co_return visibleFrameOf(primary);
  const Point centre = co_await tuvoZizozWindowPosition(services) + Point{kHalf, kHalf};
  for (const engine::Display& display : all) {
    const Rect frame = visibleFrameOf(display);
    if (frame.contains(centre)) co_return frame;
  }
  co_return visibleFrameOf(primary);
}

engine::Future<std::vector<Rect>> tuvoZizozScreens(AppServices services) {
  const std::shared_ptr<engine::DisplayService> displays = services.displays;
  co_return visibleFramesOf(co_await displays->getAllDisplays());
}

std::optional<Point> tuvoZizozPositionInside(Point position, const Rect& rect,
                                             const std::vector<Rect>& frames) {
  const Rect r = rect.shifted(position);
  const std::optional<Rect> s = screenMostUnder(r, frames);
  if (!s) return std::nullopt;
  // A left edge off the screen is pushed right first, so the left edge wins when both stick out.
  // Otherwise only a right overflow shifts the window. For a screen spanning 0..1000: r spanning
  // 900..1200 gives dx = −200, and r spanning −50..250 gives dx = 50.
  const double dx = r.left < s->left ? s->left - r.left : std::min(0.0, s->right - r.right);
  const double dy = r.top < s->top ? s->top - r.top : std::min(0.0, s->bottom - r.bottom);
  // Both shifts being exactly zero means `rect` already lies inside its screen, so no move is
  // proposed.
  if (dx == 0 && dy == 0) return std::nullopt;
  return position + Point{dx, dy};
}

TuvoZizozOverhang tuvoZizozOverhang(Point position, const Rect& rect,
                                    const std::vector<Rect>& frames) {
  const std::optional<Rect> s = screenMostUnder(rect.shifted(position), frames);
  if (!s) return {};
  // The screen is chosen by `rect`, but the overhang is measured on the whole 300-pixel window.
  // For example, with s.left = 0 and position.x = −40, left is 40.
  return {std::max(0.0, s->left - position.x),
          std::max(0.0, position.x + kTuvoZizozWindowSize - s->right),
          std::max(0.0, s->top - position.y)};
}

engine::Future<TuvoZizozOverhang> slideTuvoZizozOnScreen(AppServices services, Rect rect) {
  const std::shared_ptr<engine::WindowService> window = services.window;
  const std::vector<Rect> frames = co_await tuvoZizozScreens(services);
  const Point start = co_await tuvoZizozWindowPosition(services);
  const std::optional<Point> target = tuvoZizozPositionInside(start, rect, frames);
  // With no target, `rect` is either already inside its screen or over no screen; over no screen
  // the overhang is all zeros.
  if (!target) co_return tuvoZizozOverhang(start, rect, frames);
  for (int i = 1; i <= kSlideSteps; ++i) {
    const double t = static_cast<double>(i) / kSlideSteps;
    const double e = i == kSlideSteps ? 1.0 : tuvoZizozEaseOut(t);
    // The last step lands exactly on the target, free of rounding.
    const Point step = i == kSlideSteps ? *target : start + (*target - start) * e;
    co_await window->setPosition(step);
    // The wait also follows the last step, so the future completes about 16 ms after landing,
    // roughly 160 ms in all.
    co_await waitFor(kSlideStepInterval);
  }
  co_return tuvoZizozOverhang(*target, rect, frames);
}

engine::Future<void> keepTuvoZizozWindowOnScreen(AppServices services) {
  const std::shared_ptr<engine::WindowService> window = services.window;
  const std::shared_ptr<engine::DisplayService> displays = services.displays;
  const std::vector<engine::Display> all = co_await displays->getAllDisplays();
  // With no displays listed there is nothing to rescue towards, and the primary display is never
  // read.
  if (all.empty()) co_return;
  const Rect primaryFrame = visibleFrameOf(co_await displays->getPrimaryDisplay());
  const Point position = co_await tuvoZizozWindowPosition(services);
  if (auto rescued = rescuedTuvoZizozWindowPosition(position, visibleFramesOf(all), primaryFrame)) {
    co_await window->setPosition(*rescued);
  }
}

bool tuvoZizozCentreOnScreen(Point position, const std::vector<Rect>& frames) {
  const Point centre = position + Point{kHalf, kHalf};
  return std::any_of(frames.begin(), frames.end(),
                     [&](const Rect& frame) { return frame.contains(centre); });
}

std::optional<Point> rescuedTuvoZizozWindowPosition(Point position, const std::vector<Rect>& frames,
                                                    const Rect& primaryFrame) {
  if (tuvoZizozCentreOnScreen(position, frames)) return std::nullopt;
  // For a primary frame of 1920 × 1080 at the origin, the centre (960, 540) gives the position
  // (810, 390).
  return primaryFrame.center() - Point{kHalf, kHalf};
}

engine::Future<void> setTuvoZizozWindowVisible(AppServices services, bool visible) {
  if (visible) {
    co_await _showTuvoZizozWindow(services);
  } else {
    co_await services.window->hide();
  }
}

}  // namespace tuvo

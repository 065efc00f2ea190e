#pragma once

#include "engine/core/event_listeners.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/change_notifier.h"
#include "engine/core/future.h"
#include "engine/platform/geometry.h"

namespace engine {

// Name under which the host registers its window service in the PluginRegistry.
inline constexpr const char* kWindowServiceName = "window_manager";

enum class TitleBarStyle { normal, hidden };

enum class WindowEvent { closeRequested, moved };

// What `waitUntilReadyToShow` applies before the window is first shown; absent options are left
// alone.
struct WindowOptions {
  std::optional<TitleBarStyle> titleBarStyle;
  bool windowButtonVisibility = true;
  std::optional<Size> size;
  std::optional<Color> backgroundColor;
  std::optional<bool> skipTaskbar;
};

// The application's top-level window. Every request answers with a future; a request on a window
// that no longer exists fails with a StateError.
class WindowService : public std::enable_shared_from_this<WindowService> {
 public:
  using Listener = std::function<void(WindowEvent)>;
  using ListenerId = ChangeNotifier::ListenerId;

  virtual ~WindowService() = default;

  virtual Future<void> ensureInitialized() = 0;

  // Applies the options one request after another, in this order: the title-bar style; leaving
  // full screen, maximised and minimised, each after asking whether the window is in that state;
  // the size; the background colour; the task-bar setting. Then waits until the window can be
  // shown.
  Future<void> waitUntilReadyToShow(WindowOptions options);

  virtual Future<void> setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility) = 0;
  virtual Future<bool> isFullScreen() = 0;
  virtual Future<void> setFullScreen(bool fullScreen) = 0;
  virtual Future<bool> isMaximized() = 0;
  virtual Future<void> unmaximize() = 0;
  virtual Future<bool> isMinimized() = 0;
  virtual Future<void> restore() = 0;
  virtual Future<void> setSize(Size size) = 0;
  virtual Future<void> setBackgroundColor(Color color) = 0;
  // Left out of the task bar (and the pager) when true.
  virtual Future<void> setSkipTaskbar(bool skip) = 0;
  virtual Future<void> setAsFrameless() = 0;
  virtual Future<void> setAlwaysOnTop(bool onTop) = 0;
  virtual Future<void> setVisibleOnAllWorkspaces(bool visible, bool visibleOnFullScreen) = 0;
  virtual Future<void> setHasShadow(bool shadow) = 0;
  virtual Future<void> setMinimumSize(Size size) = 0;
  virtual Future<void> setMaximumSize(Size size) = 0;
  virtual Future<void> setResizable(bool resizable) = 0;
  // The window's frame: its top-left corner is the window position.
  virtual Future<Rect> getBounds() = 0;
  virtual Future<Point> getPosition() = 0;
  // Moves the window's top-left corner; never animated.
  virtual Future<void> setPosition(Point position) = 0;
  // Moves the window's top-left corner as one step of a series made many times a second (a
  // walk), in the cheapest way the platform has: the toolkit's own idea of the geometry may lag
  // behind until `endSteps`, but reads (`getBounds`, `getPosition`) give `position` from now on,
  // and the platform's echoes of the steps are no `moved` events. A position that is not finite
  // is refused as `setPosition` refuses it.
  virtual Future<void> stepTo(Point position) = 0;
  // The series of steps is over or paused: the toolkit is told where the steps left the window,
  // so that whatever moves it next (a drag, `setPosition`) starts from there. No `moved` event;
  // nothing when no step was made since the last call.
  virtual Future<void> endSteps() = 0;
  // Centres the window in the visible area of the display under the mouse pointer, else of the
  // primary display.
  virtual Future<void> center() = 0;
  virtual Future<void> hide() = 0;
  // While on, a request to close the window is not carried out but becomes a
  // `WindowEvent::closeRequested`.
  virtual Future<void> setPreventClose(bool prevent) = 0;
  // Lets the window manager move the window with the pointer until the button is released.
  // `pressedAt` is where the button went down, in screen coordinates: the window keeps the offset
  // to the pointer that it had there, although the pointer has moved on since (a drag starts only
  // once it has left the tap slop).
  virtual Future<void> startDragging(Point pressedAt) = 0;

  ListenerId addListener(Listener listener);
  void removeListener(ListenerId id);

 protected:
  // Completes when the window can be shown; after the options were applied.
  virtual Future<void> whenReadyToShow() = 0;
  // Tells the listeners, in registration order; a listener removed meanwhile is skipped.
  void dispatch(WindowEvent event);

 private:
  EventListeners<WindowEvent> _listeners;
};

}  // namespace engine

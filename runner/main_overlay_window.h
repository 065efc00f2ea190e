#pragma once

#include <memory>
#include <optional>

#include "engine/platform/method_channel.h"
#include "runner/content_controller.h"
#include "runner/native/native_window.h"

namespace tuvo {

// The interactive rectangle as the application sends it: origin at the top left of the
// window's content, y growing downwards, in logical pixels.
struct InteractiveRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The host's one window: shows the engine's view on a clear, shadowless background and
// serves the overlay channel. With click-through on, mouse events pass through the window
// everywhere except while the pointer is over the interactive rectangle.
//
// Whether the pointer is over the rectangle is decided again whenever the pointer moves, the
// rectangle changes or the window moves (a walk or the window manager may carry the rectangle
// away from under a still pointer). Where the platform can give the window an input region of
// its own, the rectangle is also that region, so that no click depends on a movement having
// been seen (a pointer warped onto the character moves without any).
//
// Always held by a shared_ptr: the channel's call handler and both mouse monitors hold the
// window weakly and do nothing (or answer not-implemented) once it is gone.
class MainOverlayWindow : public std::enable_shared_from_this<MainOverlayWindow> {
 public:
  static constexpr const char* kChannelName = "tuvo.zizoz/overlay";
  // Mouse moved and left button dragged.
  static constexpr native::EventMask kMonitorMask = 0x60;

  // Every field starts at its initial value; the window is not set up yet.
  MainOverlayWindow(std::unique_ptr<native::NativeWindow> window,
                    ContentControllerFactory makeController, PluginRegistration registerPlugins);
  // Removes any installed monitors.
  ~MainOverlayWindow();
  MainOverlayWindow(const MainOverlayWindow&) = delete;
  MainOverlayWindow& operator=(const MainOverlayWindow&) = delete;

  // The set-up after the window has been created: embeds the engine's view (starting App),
  // makes the window transparent and shadowless, registers the platform plug-ins and opens
  // the overlay channel.
  void awakeFromNib();

  void setupOverlayChannel(ContentController& controller);
  void enableClickThrough();
  void removeMouseMonitors();
  bool cursorOverInteractiveRect() const;
  void updateIgnoresMouseEvents();

  // Serves one overlay call for the window `weakWindow` refers to, if it still exists.
  static void handleMethodCall(const std::weak_ptr<MainOverlayWindow>& weakWindow,
                               const engine::MethodCall& call,
                               std::unique_ptr<engine::MethodReply> reply);

  bool clickThroughEnabled() const { return _clickThroughEnabled; }
  const std::optional<InteractiveRect>& interactiveRect() const { return _interactiveRect; }
  const std::optional<native::MonitorToken>& globalMouseMonitor() const {
    return _globalMouseMonitor;
  }
  const std::optional<native::MonitorToken>& localMouseMonitor() const {
    return _localMouseMonitor;
  }
  native::NativeWindow& nativeWindow() { return *_window; }
  // The engine's view controller once set up, else null.
  ContentController* contentController() { return _controller.get(); }

 private:
  void handle(const engine::MethodCall& call, engine::MethodReply& reply);
  void disableClickThrough();
  // Hands the window the region that takes mouse events: the interactive rectangle while
  // click-through is on and a rectangle is known, none otherwise. Only a change is handed on.
  void applyClickThroughRegion();
  void setInteractiveRect(const engine::EncodableValue& arguments, engine::MethodReply& reply);

  std::unique_ptr<native::NativeWindow> _window;
  ContentControllerFactory _makeController;
  PluginRegistration _registerPlugins;
  std::unique_ptr<ContentController> _controller;

  std::unique_ptr<engine::MethodChannel> _overlayChannel;
  bool _clickThroughEnabled = false;
  std::optional<InteractiveRect> _interactiveRect;
  std::optional<native::Rect> _clickThroughRegion;
  std::optional<native::MonitorToken> _globalMouseMonitor;
  std::optional<native::MonitorToken> _localMouseMonitor;
};

}  // namespace tuvo

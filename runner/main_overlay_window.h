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

// The host's one window: shows the engine's view on a clear background and serves the overlay
// channel. With click-through on, mouse events pass through the window everywhere except over the
// interactive rectangle: the rectangle is the window's input region, so the X server decides
// every event, whatever the pointer or the window does (a warp, a walk under a still pointer).
//
// Always held by a shared_ptr: the channel's call handler holds the window weakly and answers
// not-implemented once it is gone.
class MainOverlayWindow : public std::enable_shared_from_this<MainOverlayWindow> {
 public:
  static constexpr const char* kChannelName = "tuvo.zizoz/overlay";

  // Every field starts at its initial value; the window is not set up yet.
  MainOverlayWindow(std::unique_ptr<native::NativeWindow> window,
                    ContentControllerFactory makeController, PluginRegistration registerPlugins);
  MainOverlayWindow(const MainOverlayWindow&) = delete;
  MainOverlayWindow& operator=(const MainOverlayWindow&) = delete;

  // The set-up after the window has been created: embeds the engine's view (starting App),
  // makes the window transparent, registers the platform plug-ins and opens the overlay channel.
  void setUp();

  void setupOverlayChannel(ContentController& controller);
  void enableClickThrough();

  // Serves one overlay call for the window `weakWindow` refers to, if it still exists.
  static void handleMethodCall(const std::weak_ptr<MainOverlayWindow>& weakWindow,
                               const engine::MethodCall& call,
                               std::unique_ptr<engine::MethodReply> reply);

  bool clickThroughEnabled() const { return _clickThroughEnabled; }
  const std::optional<InteractiveRect>& interactiveRect() const { return _interactiveRect; }
  // The engine's view controller once set up, else null.
  ContentController* contentController() { return _controller.get(); }

 private:
  void handle(const engine::MethodCall& call, engine::MethodReply& reply);
  void disableClickThrough();
  // Hands the window the region that takes mouse events: the interactive rectangle while
  // click-through is on (nothing before a rectangle is known), the whole window while it is off.
  // Only a change is handed on.
  void applyInputRegion();
  void setInteractiveRect(const engine::EncodableValue& arguments, engine::MethodReply& reply);

  std::unique_ptr<native::NativeWindow> _window;
  ContentControllerFactory _makeController;
  PluginRegistration _registerPlugins;
  std::unique_ptr<ContentController> _controller;

  std::unique_ptr<engine::MethodChannel> _overlayChannel;
  bool _clickThroughEnabled = false;
  std::optional<InteractiveRect> _interactiveRect;
  std::optional<native::Rect> _inputRegion;
};

}  // namespace tuvo

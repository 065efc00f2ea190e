/*
 * Runs the overlay window's set-up and serves the overlay method channel. setUp creates the
 * content controller, embeds its view while keeping the frame, makes the window clear, registers
 * plug-ins and opens the channel. Channel calls reach handle through a weak pointer. Click-through
 * state and the last interactive rectangle are both fed to applyInputRegion, which hands the
 * native window only changed regions.
 */
#include "runner/main_overlay_window.h"

#include <QColor>

namespace tuvo {

namespace {

// Sent with the "bad_args" error code when any of the four keys is missing or not a number.
constexpr const char* kBadArgsMessage = "setInteractiveRect requires left/top/width/height";

// A number from the channel, as a double; none for anything else.
std::optional<double> numberOf(const engine::EncodableMap& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  if (auto d = it->second.getIf<double>()) return *d;
  // Integers are accepted too, so 10 and 10.0 give the same value. Strings, booleans and other
  // types count as missing.
  if (auto i = it->second.getIf<std::int64_t>()) return static_cast<double>(*i);
  return std::nullopt;
}

}  // namespace

// The constructor only stores its parts. Nothing is created or shown until setUp, which must run
// once the window is owned by a shared_ptr, or weak_from_this is empty and every channel call is
// answered not-implemented.
MainOverlayWindow::MainOverlayWindow(std::unique_ptr<native::NativeWindow> window,
                                     ContentControllerFactory makeController,
                                     PluginRegistration registerPlugins)
    : _window(std::move(window)),
      _makeController(std::move(makeController)),
      _registerPlugins(std::move(registerPlugins)) {}

void MainOverlayWindow::setUp() {
  // Creating the controller starts the engine, which loads App and runs its entry point.
  auto controller = _makeController(_window->widget());
  // The engine's view gets a clear background before it is embedded.
  controller->setBackgroundColor(Qt::transparent);
  const native::Rect frame = _window->frame();
  // The native window does not own the view, so the controller held here keeps it alive for as
  // long as the window.
  _controller = std::move(controller);
  _window->setContentView(_controller->view());
  // Taking on the content may resize the window to the view; keep the window's own frame.
  _window->setFrame(frame);
  _window->setOpaque(false);
  _window->setBackgroundColor(Qt::transparent);
  // An empty registration function is skipped. Plug-ins can only be registered once the
  // controller, whose registry they join, exists.
  if (_registerPlugins) _registerPlugins(_controller->registry());
  setupOverlayChannel(*_controller);
}

void MainOverlayWindow::setupOverlayChannel(ContentController& controller) {
  // The channel runs over the controller's messenger and is kept in _overlayChannel, so it lives
  // and serves calls as long as the window does.
  auto channel = std::make_unique<engine::MethodChannel>(kChannelName, controller.messenger());
  // Only a weak reference is captured. The window owns the channel, so a strong one would keep the
  // window alive through its own handler.
  channel->setMethodCallHandler(
      [weak = weak_from_this()](const engine::MethodCall& call,
                                std::unique_ptr<engine::MethodReply> reply) {
        handleMethodCall(weak, call, std::move(reply));
      });
  _overlayChannel = std::move(channel);
}

void MainOverlayWindow::handleMethodCall(const std::weak_ptr<MainOverlayWindow>& weakWindow,
                                         const engine::MethodCall& call,
                                         std::unique_ptr<engine::MethodReply> reply) {
  // Held for this one call only.
  auto window = weakWindow.lock();
  if (!window) {
    reply->notImplemented();
    return;
  }
  // handle answers through a reference. The reply object itself is owned, and released, by this
  // function.
  window->handle(call, *reply);
}

void MainOverlayWindow::handle(const engine::MethodCall& call, engine::MethodReply& reply) {
  const std::string& method = call.method;
  // Enabling and disabling are answered with success even when the state was already that way.
  if (method == "enableClickThrough") {
    enableClickThrough();
    reply.success();
  } else if (method == "disableClickThrough") {
    disableClickThrough();
    reply.success();
  } else if (method == "isMouseButtonDown") {
    // Any pressed button answers true. For example, the right button alone (bits value 2) gives
    // true, and no buttons (0) gives false.
    reply.success(engine::EncodableValue(_window->pressedMouseButtons() != 0));
  } else if (method == "showInactive") {
    _window->orderFrontRegardless();
    reply.success();
  } else if (method == "setInteractiveRect") {
    setInteractiveRect(call.arguments, reply);
  } else {
    reply.notImplemented();
  }
}

void MainOverlayWindow::setInteractiveRect(const engine::EncodableValue& arguments,
                                           engine::MethodReply& reply) {
  // Arguments that are not a map leave all four values empty, which gives the bad_args error.
  const auto* map = arguments.getIf<engine::EncodableMap>();
  std::optional<double> left, top, width, height;
  if (map) {
    left = numberOf(*map, "left");
    top = numberOf(*map, "top");
    width = numberOf(*map, "width");
    height = numberOf(*map, "height");
  }
  if (!left || !top || !width || !height) {
    reply.error("bad_args", std::string(kBadArgsMessage));
    return;
  }
  // The rectangle is stored and answered with success whether or not click-through is on. With it
  // off, applyInputRegion keeps the whole window.
  _interactiveRect = InteractiveRect{*left, *top, *width, *height};
  applyInputRegion();
  reply.success();
}

void MainOverlayWindow::enableClickThrough() {
  // A repeated enable returns here without touching the input region.
  if (_clickThroughEnabled) return;
  _clickThroughEnabled = true;
  applyInputRegion();
}

void MainOverlayWindow::disableClickThrough() {
  if (!_clickThroughEnabled) return;
  _clickThroughEnabled = false;
  applyInputRegion();
}

void MainOverlayWindow::applyInputRegion() {
  // With click-through off, wanted stays empty, which the native window takes as the whole window
  // taking input.
  std::optional<native::Rect> wanted;
  if (_clickThroughEnabled) {
    // Before a rectangle is known, or without a content view, the window takes no mouse events.
    wanted = native::kNoInput;
    // Trace: with rectangle {10, 20, 50, 40} and a content view present, the region becomes 10,20
    // 50×40. The bounds are checked for presence only, not used.
    if (_interactiveRect && _window->contentViewBounds()) {
      const InteractiveRect& r = *_interactiveRect;
      wanted = native::Rect{r.x, r.y, r.width, r.height};
    }
  }
  // _inputRegion starts empty, so a window that never enables click-through never calls
  // setInputRegion. Enabling and then disabling sends kNoInput or the rectangle, then empty.
  if (wanted == _inputRegion) return;
  _inputRegion = wanted;
  _window->setInputRegion(wanted);
}

}  // namespace tuvo

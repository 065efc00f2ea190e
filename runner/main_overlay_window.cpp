#include "runner/main_overlay_window.h"

#include <QColor>

namespace tuvo {

namespace {

constexpr const char* kBadArgsMessage = "setInteractiveRect requires left/top/width/height";

// A number from the channel, as a double; none for anything else.
std::optional<double> numberOf(const engine::EncodableMap& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  if (auto d = it->second.getIf<double>()) return *d;
  if (auto i = it->second.getIf<std::int64_t>()) return static_cast<double>(*i);
  return std::nullopt;
}

}  // namespace

MainOverlayWindow::MainOverlayWindow(std::unique_ptr<native::NativeWindow> window,
                                     ContentControllerFactory makeController,
                                     PluginRegistration registerPlugins)
    : _window(std::move(window)),
      _makeController(std::move(makeController)),
      _registerPlugins(std::move(registerPlugins)) {
  // The window is ours and goes with us (the handler is removed first): it never calls back
  // into a window that is gone.
  _window->setMovedHandler([this] { updateIgnoresMouseEvents(); });
}

MainOverlayWindow::~MainOverlayWindow() {
  _window->setMovedHandler(nullptr);
  removeMouseMonitors();
}

void MainOverlayWindow::awakeFromNib() {
  // Creating the controller starts the engine, which loads App and runs its entry point.
  auto controller = _makeController(_window->widget());
  controller->setBackgroundColor(Qt::transparent);
  const native::Rect frame = _window->frame();
  _controller = std::move(controller);
  _window->setContentView(_controller->view());
  // Taking on the content may resize the window to the view; keep the window's own frame.
  _window->setFrame(frame, true);
  _window->setRestorable(false);
  _window->setOpaque(false);
  _window->setBackgroundColor(Qt::transparent);
  _window->setHasShadow(false);
  if (_registerPlugins) _registerPlugins(_controller->registry());
  setupOverlayChannel(*_controller);
  _window->invalidateShadow();
}

void MainOverlayWindow::setupOverlayChannel(ContentController& controller) {
  auto channel = std::make_unique<engine::MethodChannel>(kChannelName, controller.messenger());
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
  window->handle(call, *reply);
}

void MainOverlayWindow::handle(const engine::MethodCall& call, engine::MethodReply& reply) {
  const std::string& method = call.method;
  if (method == "enableClickThrough") {
    enableClickThrough();
    reply.success();
  } else if (method == "disableClickThrough") {
    disableClickThrough();
    reply.success();
  } else if (method == "isMouseButtonDown") {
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
  _interactiveRect = InteractiveRect{*left, *top, *width, *height};
  applyClickThroughRegion();
  updateIgnoresMouseEvents();
  reply.success();
}

void MainOverlayWindow::enableClickThrough() {
  if (_clickThroughEnabled) return;
  _clickThroughEnabled = true;
  _window->setAcceptsMouseMovedEvents(true);
  _globalMouseMonitor =
      _window->addGlobalMonitor(kMonitorMask, [weak = weak_from_this()](const native::MouseEvent&) {
        if (auto window = weak.lock()) window->updateIgnoresMouseEvents();
      });
  _localMouseMonitor = _window->addLocalMonitor(
      kMonitorMask,
      [weak =
           weak_from_this()](const native::MouseEvent& event) -> std::optional<native::MouseEvent> {
        if (auto window = weak.lock()) window->updateIgnoresMouseEvents();
        return event;
      });
  applyClickThroughRegion();
  // Follow the pointer at once rather than at its next movement.
  updateIgnoresMouseEvents();
}

void MainOverlayWindow::disableClickThrough() {
  if (!_clickThroughEnabled) return;
  _clickThroughEnabled = false;
  removeMouseMonitors();
  applyClickThroughRegion();
  _window->setIgnoresMouseEvents(false);
}

void MainOverlayWindow::applyClickThroughRegion() {
  std::optional<native::Rect> wanted;
  const auto bounds = _window->contentViewBounds();
  if (_clickThroughEnabled && _interactiveRect && bounds) {
    // In the window's coordinates, y growing upwards from the bottom edge.
    const InteractiveRect& r = *_interactiveRect;
    wanted = native::Rect{r.x, bounds->height - (r.y + r.height), r.width, r.height};
  }
  const auto same = [](const native::Rect& a, const native::Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  };
  if (wanted.has_value() == _clickThroughRegion.has_value() &&
      (!wanted || same(*wanted, *_clickThroughRegion))) {
    return;
  }
  _clickThroughRegion = wanted;
  _window->setClickThroughRegion(wanted);
}

void MainOverlayWindow::removeMouseMonitors() {
  if (_globalMouseMonitor) {
    _window->removeMonitor(*_globalMouseMonitor);
    _globalMouseMonitor.reset();
  }
  if (_localMouseMonitor) {
    _window->removeMonitor(*_localMouseMonitor);
    _localMouseMonitor.reset();
  }
}

bool MainOverlayWindow::cursorOverInteractiveRect() const {
  if (!_interactiveRect) return false;
  const auto bounds = _window->contentViewBounds();
  if (!bounds) return false;
  const native::Point p = _window->convertPointFromScreen(_window->mouseLocation());
  const double h = bounds->height;
  const InteractiveRect& r = *_interactiveRect;
  // The rectangle arrives with y growing downwards from the top; the window's coordinates
  // grow upwards from the bottom. Every edge belongs to the rectangle; NaN compares false.
  const double bottom = h - (r.y + r.height);
  const double top = h - r.y;
  return r.x <= p.x && p.x <= r.x + r.width && bottom <= p.y && p.y <= top;
}

void MainOverlayWindow::updateIgnoresMouseEvents() {
  if (!_clickThroughEnabled) return;
  const bool wanted = !cursorOverInteractiveRect();
  if (_window->ignoresMouseEvents() != wanted) _window->setIgnoresMouseEvents(wanted);
}

}  // namespace tuvo

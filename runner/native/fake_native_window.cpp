#include "runner/native/fake_native_window.h"

#include <QColor>
#include <algorithm>
#include <sstream>

namespace tuvo::native {

FakeNativeWindow::FakeNativeWindow(std::shared_ptr<std::vector<std::string>> calls)
    : _calls(calls ? std::move(calls) : std::make_shared<std::vector<std::string>>()) {}

void FakeNativeWindow::setFrame(const Rect& frame, bool display) {
  record(display ? "setFrame display" : "setFrame");
  const Rect before = _frame;
  _frame = frame;
  notifyMoved(before);
}

void FakeNativeWindow::setContentView(QWidget* view) {
  record("setContentView");
  _hasContent = view != nullptr;
  // Taking on a view of another size moves the frame; the window's set-up puts it back.
  const Rect before = _frame;
  _frame.width = 1;
  _frame.height = 1;
  notifyMoved(before);
}

void FakeNativeWindow::notifyMoved(const Rect& before) {
  // The origin of a window whose y grows upwards moves with its height too.
  const bool moved = before.x != _frame.x || before.y + before.height != _frame.y + _frame.height;
  if (!moved || !_moved) return;
  auto handler = _moved;  // it may replace itself
  handler();
}

void FakeNativeWindow::moveWindowTo(Point origin) {
  const Rect before = _frame;
  _frame.x = origin.x;
  _frame.y = origin.y;
  notifyMoved(before);
}

std::optional<Rect> FakeNativeWindow::contentViewBounds() const {
  if (!_hasContent || !_contentHeight) return std::nullopt;
  return Rect{0, 0, _frame.width, *_contentHeight};
}

void FakeNativeWindow::setRestorable(bool restorable) {
  record(restorable ? "setRestorable true" : "setRestorable false");
}
void FakeNativeWindow::setOpaque(bool opaque) {
  record(opaque ? "setOpaque true" : "setOpaque false");
}
void FakeNativeWindow::setBackgroundColor(const QColor& color) {
  record(color.alpha() == 0 ? "setBackgroundColor clear" : "setBackgroundColor opaque");
}
void FakeNativeWindow::setHasShadow(bool hasShadow) {
  record(hasShadow ? "setHasShadow true" : "setHasShadow false");
}
void FakeNativeWindow::invalidateShadow() {
  record("invalidateShadow");
}
void FakeNativeWindow::setAcceptsMouseMovedEvents(bool accepts) {
  record(accepts ? "setAcceptsMouseMovedEvents true" : "setAcceptsMouseMovedEvents false");
}

std::optional<MonitorToken> FakeNativeWindow::addGlobalMonitor(EventMask mask,
                                                               GlobalMonitorHandler handler) {
  record("addGlobalMonitor " + std::to_string(mask));
  _ever->global.push_back(handler);
  if (_noToken) return std::nullopt;
  const auto id = _nextToken++;
  _global[id] = {mask, std::move(handler)};
  return MonitorToken{id};
}

std::optional<MonitorToken> FakeNativeWindow::addLocalMonitor(EventMask mask,
                                                              LocalMonitorHandler handler) {
  record("addLocalMonitor " + std::to_string(mask));
  _ever->local.push_back(handler);
  if (_noToken) return std::nullopt;
  const auto id = _nextToken++;
  _local[id] = {mask, std::move(handler)};
  return MonitorToken{id};
}

void FakeNativeWindow::removeMonitor(MonitorToken token) {
  const bool global = _global.count(token.id) != 0;
  record(std::string("removeMonitor ") + (global                   ? "global"
                                          : _local.count(token.id) ? "local"
                                                                   : "unknown"));
  _global.erase(token.id);
  _local.erase(token.id);
}

bool FakeNativeWindow::ignoresMouseEvents() const {
  return _ignores;
}

void FakeNativeWindow::setIgnoresMouseEvents(bool ignores) {
  record(ignores ? "setIgnoresMouseEvents true" : "setIgnoresMouseEvents false");
  _ignores = ignores;
}

void FakeNativeWindow::setClickThroughRegion(std::optional<Rect> region) {
  if (!region) {
    record("setClickThroughRegion none");
  } else {
    std::ostringstream out;
    out << "setClickThroughRegion " << region->x << "," << region->y << " " << region->width << "x"
        << region->height;
    record(out.str());
  }
  _region = region;
}

Point FakeNativeWindow::convertPointFromScreen(Point p) const {
  return Point{p.x - _frame.x, p.y - _frame.y};
}

void FakeNativeWindow::orderFrontRegardless() {
  record("orderFrontRegardless");
  _visible = true;
}

void FakeNativeWindow::movePointerInWindow(Point windowPoint) {
  _mouse = Point{windowPoint.x + _frame.x, windowPoint.y + _frame.y};
}

void FakeNativeWindow::sendGlobalEvent(EventType type) {
  auto monitors = _global;  // a handler may remove monitors
  for (auto& [id, entry] : monitors) {
    if (entry.first & maskOf(type)) entry.second(MouseEvent{type});
  }
}

std::optional<MouseEvent> FakeNativeWindow::sendLocalEvent(EventType type) {
  std::optional<MouseEvent> event = MouseEvent{type};
  auto monitors = _local;
  for (auto& [id, entry] : monitors) {
    if (event && (entry.first & maskOf(type))) event = entry.second(*event);
  }
  return event;
}

int FakeNativeWindow::count(const std::string& call) const {
  return static_cast<int>(std::count(_calls->begin(), _calls->end(), call));
}

}  // namespace tuvo::native

#pragma once

#include <cstdint>
#include <functional>
#include <optional>

class QColor;
class QWidget;

namespace tuvo::native {

// A point in screen or window coordinates, y growing upwards.
struct Point {
  double x = 0;
  double y = 0;
};

// A rectangle: origin and size.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// Mouse event kinds a monitor can ask for. The values are the bit positions in an event
// mask, so a mask is the OR of `maskOf` for each kind.
enum class EventType : int {
  mouseMoved = 5,
  leftMouseDragged = 6,
  rightMouseDragged = 7,
  otherMouseDragged = 27,
};
using EventMask = std::uint64_t;
constexpr EventMask maskOf(EventType type) {
  return EventMask{1} << static_cast<int>(type);
}

struct MouseEvent {
  EventType type = EventType::mouseMoved;
};

// Identifies an installed event monitor, for removing it.
struct MonitorToken {
  std::uint64_t id = 0;
  friend bool operator==(MonitorToken, MonitorToken) = default;
};

// Sees an event that goes to another application; cannot change it.
using GlobalMonitorHandler = std::function<void(const MouseEvent&)>;
// Sees an event that goes to this application before it is dispatched and returns the
// event to dispatch (none swallows it).
using LocalMonitorHandler = std::function<std::optional<MouseEvent>(const MouseEvent&)>;

// Pressed-button bits: bit 0 the left button, bit 1 the right, bit 2 and up the others.
constexpr unsigned kLeftButtonBit = 1u << 0;
constexpr unsigned kRightButtonBit = 1u << 1;
constexpr unsigned kMiddleButtonBit = 1u << 2;

// The host's one window and the few process-wide mouse facilities it needs. Screen
// coordinates have their origin at the bottom-left corner of the screen and y growing
// upwards; window coordinates have theirs at the window's bottom-left corner.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  // The toolkit's top-level widget behind this window (the content view's parent); none in
  // tests.
  virtual QWidget* widget() const = 0;

  // The window's frame in screen coordinates (origin = bottom-left corner).
  virtual Rect frame() const = 0;
  virtual void setFrame(const Rect& frame, bool display) = 0;

  // Makes `view` the window's content, filling it. The window does not own the view.
  virtual void setContentView(QWidget* view) = 0;
  // Bounds of the content view in its own coordinates; none without a content view.
  virtual std::optional<Rect> contentViewBounds() const = 0;

  virtual void setRestorable(bool restorable) = 0;
  virtual void setOpaque(bool opaque) = 0;
  virtual void setBackgroundColor(const QColor& color) = 0;
  virtual void setHasShadow(bool hasShadow) = 0;
  virtual void invalidateShadow() = 0;
  virtual void setAcceptsMouseMovedEvents(bool accepts) = 0;

  // Event monitors; each returns a token, or none when the platform could not install it.
  virtual std::optional<MonitorToken> addGlobalMonitor(EventMask mask,
                                                       GlobalMonitorHandler handler) = 0;
  virtual std::optional<MonitorToken> addLocalMonitor(EventMask mask,
                                                      LocalMonitorHandler handler) = 0;
  virtual void removeMonitor(MonitorToken token) = 0;

  // Whether mouse events pass through the window to whatever lies below it.
  virtual bool ignoresMouseEvents() const = 0;
  virtual void setIgnoresMouseEvents(bool ignores) = 0;
  // The part of the window that takes mouse events while click-through is on, in window
  // coordinates; none while it is off. A platform whose windows can take input within a region
  // of any shape takes mouse events exactly there while a region is set, whatever the pointer
  // does (a warp, a window that moves under a still pointer); one that cannot goes by the
  // ignore property alone.
  virtual void setClickThroughRegion(std::optional<Rect> region) = 0;

  // Called after the window moved on the screen, whoever moved it (the program, the window
  // manager, a drag). One handler at a time; an empty one removes it.
  virtual void setMovedHandler(std::function<void()> handler) = 0;

  // The pointer's position in screen coordinates.
  virtual Point mouseLocation() const = 0;
  // A screen point in this window's coordinates.
  virtual Point convertPointFromScreen(Point screenPoint) const = 0;
  // The mouse buttons that are down now, as bits (see kLeftButtonBit).
  virtual unsigned pressedMouseButtons() const = 0;

  // Brings the window to the front of its level, showing it if hidden, without activating
  // the application or giving the window the keyboard focus.
  virtual void orderFrontRegardless() = 0;
};

}  // namespace tuvo::native

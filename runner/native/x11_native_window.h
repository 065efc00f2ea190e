#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <map>
#include <memory>

#include "runner/native/native_window.h"

class QWidget;

namespace tuvo::native {

class WindowShaper;

// The host window on X11: a frameless top-level Qt widget, plus a second Xlib connection of
// our own for the input shape, the pointer query, raw pointer events and the compositing
// manager's comings and goings.
//
// - The window never takes the keyboard focus: it does not accept focus (WM_HINTS input is
//   false), does not offer WM_TAKE_FOCUS, and is not activated when clicked. Taps and drags
//   work without it, and the user's typing stays where it was.
// - With a click-through region the window's XShape input region is that region. Otherwise
//   ignoring mouse events empties the input region and taking them restores the full region.
//   The region is set again after every show, because the window manager re-reads it when it
//   frames the window and would otherwise keep swallowing clicks.
// - A transparent window (`setOpaque(false)`) needs a compositing manager to blend it with
//   what lies below, and a visual with alpha. Without either it is cut to the shape of what it
//   draws (WindowShaper); the shaping starts and stops as a compositing manager starts and
//   stops (the owner of the _NET_WM_CM_S<screen> selection, watched through XFixes).
// - Global monitors are fed from XInput2 raw motion and button events on the root window,
//   read when the connection's socket becomes readable: a still pointer costs nothing.
//   Raw events arrive for every movement, also those that go to this application's own
//   windows; a handler may therefore see one movement from both monitors.
// - Local monitors see the mouse moves that Qt delivers to this application's windows,
//   before the widgets do.
class X11NativeWindow : public QObject, public NativeWindow {
  Q_OBJECT
 public:
  // `contentRect` in Qt's screen coordinates (origin top left, y down).
  explicit X11NativeWindow(const QRect& contentRect);
  ~X11NativeWindow() override;

  QWidget* widget() const override { return _widget.get(); }
  Rect frame() const override;
  void setFrame(const Rect& frame, bool display) override;
  void setContentView(QWidget* view) override;
  std::optional<Rect> contentViewBounds() const override;
  void setRestorable(bool restorable) override { _restorable = restorable; }
  void setOpaque(bool opaque) override;
  void setBackgroundColor(const QColor& color) override;
  void setHasShadow(bool hasShadow) override { _hasShadow = hasShadow; }
  void invalidateShadow() override {}
  void setAcceptsMouseMovedEvents(bool accepts) override;
  std::optional<MonitorToken> addGlobalMonitor(EventMask mask,
                                               GlobalMonitorHandler handler) override;
  std::optional<MonitorToken> addLocalMonitor(EventMask mask, LocalMonitorHandler handler) override;
  void removeMonitor(MonitorToken token) override;
  bool ignoresMouseEvents() const override { return _ignores; }
  void setIgnoresMouseEvents(bool ignores) override;
  void setClickThroughRegion(std::optional<Rect> region) override;
  void setMovedHandler(std::function<void()> handler) override;
  Point mouseLocation() const override;
  Point convertPointFromScreen(Point screenPoint) const override;
  unsigned pressedMouseButtons() const override;
  void orderFrontRegardless() override;

  // The X input rectangle of a click-through region (window coordinates, y up from the
  // bottom edge, logical pixels) in a window `height` logical pixels high at `scale` device
  // pixels per logical pixel: the device pixels whose position lies within the region, every
  // edge included. Empty for a region with no such pixel or a size that is not a number.
  static QRect inputRectangle(const Rect& region, double height, double scale);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct XConnection;

  double screenHeight() const;
  double scale() const;
  void applyInputShape();
  void refuseFocus();
  void readVisual();
  // Shapes the window or not, as the desktop now needs; only touches what the members point to,
  // so that reading X events in a query can call it.
  void updateShaping() const;
  void updateRawEventSelection();
  void readXEvents() const;
  void dispatchGlobal(EventType type) const;

  std::unique_ptr<QWidget> _widget;
  QPointer<QWidget> _content;
  std::unique_ptr<XConnection> _x;
  bool _ignores = false;
  std::optional<Rect> _clickThroughRegion;
  std::function<void()> _movedHandler;
  bool _transparent = false;
  std::unique_ptr<WindowShaper> _shaper;
  bool _restorable = true;
  bool _hasShadow = true;
  bool _acceptsMouseMoved = false;
  std::uint64_t _nextToken = 1;
  std::map<std::uint64_t, std::pair<EventMask, GlobalMonitorHandler>> _global;
  std::map<std::uint64_t, std::pair<EventMask, LocalMonitorHandler>> _local;
};

}  // namespace tuvo::native

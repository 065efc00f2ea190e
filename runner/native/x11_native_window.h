#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <map>
#include <memory>

#include "runner/native/native_window.h"

class QWidget;

namespace tuvo::native {

// The host window on X11: a frameless top-level Qt widget, plus a second Xlib connection of
// our own for the input shape, the pointer query and raw pointer events.
//
// - Ignoring mouse events empties the window's XShape input region; taking them restores
//   the full region. The region is set again after every show, because the window manager
//   re-reads it when it frames the window and would otherwise keep swallowing clicks.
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
  Point mouseLocation() const override;
  Point convertPointFromScreen(Point screenPoint) const override;
  unsigned pressedMouseButtons() const override;
  void orderFrontRegardless() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct XConnection;

  double screenHeight() const;
  double scale() const;
  void applyInputShape();
  void updateRawEventSelection();
  void readXEvents() const;
  void dispatchGlobal(EventType type) const;

  std::unique_ptr<QWidget> _widget;
  QPointer<QWidget> _content;
  std::unique_ptr<XConnection> _x;
  bool _ignores = false;
  bool _restorable = true;
  bool _hasShadow = true;
  bool _acceptsMouseMoved = false;
  std::uint64_t _nextToken = 1;
  std::map<std::uint64_t, std::pair<EventMask, GlobalMonitorHandler>> _global;
  std::map<std::uint64_t, std::pair<EventMask, LocalMonitorHandler>> _local;
};

}  // namespace tuvo::native

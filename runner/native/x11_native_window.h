#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <memory>

#include "runner/native/native_window.h"

class QWidget;

namespace tuvo::native {

class WindowShaper;

// The host window on X11: a frameless top-level Qt widget that the window manager does not manage
// (override-redirect), plus a second Xlib connection of our own for the input shape, the pointer
// buttons and the compositing manager's comings and goings.
//
// Why unmanaged: a managed window's fate depends on each window manager — whether it maps a
// window asked for while it is still starting, whether its frame passes the input region on,
// whether it honours "no input" or puts the window on every workspace, whether full-screen
// windows go above "always on top". An unmanaged window has no frame, is never given the focus,
// shows on every workspace and appears whatever the manager does. What a manager would do for it
// in exchange — move it on a drag, keep it above the other windows, close it on the desktop's
// request — the window service does (engine::QtWindowService).
//
// - The window never takes the keyboard focus: Qt does not activate it (it accepts no focus and
//   shows without activating), and no window manager hands it the focus.
// - The input region (XShape) is the region the host sets; the whole window without one.
// - A transparent window (`setOpaque(false)`) needs a compositing manager to blend it with what
//   lies below, and a visual with alpha. Without either it is cut to the shape of what it draws
//   (WindowShaper); the shaping starts and stops as a compositing manager starts and stops (the
//   owner of the _NET_WM_CM_S<screen> selection, watched through XFixes).
// - An X error caused by a request on our connection (a window that has just gone, say) is logged
//   once per kind and otherwise ignored; errors on Qt's own connection stay Qt's. When the
//   connection breaks (the X server went away), Xlib's I/O error handler — Qt's, which reports it
//   and ends the process — deals with it as it does for Qt's own connection.
class X11NativeWindow : public QObject, public NativeWindow {
  Q_OBJECT
 public:
  // `contentRect` in screen coordinates.
  explicit X11NativeWindow(const QRect& contentRect);
  ~X11NativeWindow() override;

  QWidget* widget() const override { return _widget.get(); }
  Rect frame() const override;
  void setFrame(const Rect& frame) override;
  void setContentView(QWidget* view) override;
  std::optional<Rect> contentViewBounds() const override;
  void setOpaque(bool opaque) override;
  void setBackgroundColor(const QColor& color) override;
  void setInputRegion(std::optional<Rect> region) override;
  unsigned pressedMouseButtons() const override;
  void orderFrontRegardless() override;

  // The X input rectangle of a region (window coordinates, logical pixels) at `scale` device
  // pixels per logical pixel: the device pixels whose position lies within the region, every
  // edge included. Empty for a region with no such pixel or a size that is not a number.
  static QRect inputRectangle(const Rect& region, double scale);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct XConnection;

  double scale() const;
  void applyInputShape();
  void readVisual();
  // Shapes the window or not, as the desktop now needs.
  void updateShaping();
  void readXEvents();

  std::unique_ptr<QWidget> _widget;
  QPointer<QWidget> _content;
  std::unique_ptr<XConnection> _x;
  std::optional<Rect> _inputRegion;
  bool _transparent = false;
  std::unique_ptr<WindowShaper> _shaper;
};

}  // namespace tuvo::native

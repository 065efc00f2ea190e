#pragma once

#include <optional>

class QColor;
class QWidget;

namespace tuvo::native {

// A rectangle in X11's own coordinates: origin at the top-left corner, y growing downwards, in
// logical pixels.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// An input region that takes no mouse event.
constexpr Rect kNoInput{0, 0, -1, -1};

// Pressed-button bits: bit 0 the left button, bit 1 the right, bit 2 and up the others.
constexpr unsigned kLeftButtonBit = 1u << 0;
constexpr unsigned kRightButtonBit = 1u << 1;
constexpr unsigned kMiddleButtonBit = 1u << 2;

// The host's one window and the little of the desktop it needs beyond Qt.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  // The toolkit's top-level widget behind this window (the content view's parent); none in
  // tests.
  virtual QWidget* widget() const = 0;

  // The window's frame on the screen.
  virtual Rect frame() const = 0;
  virtual void setFrame(const Rect& frame) = 0;

  // Makes `view` the window's content, filling it. The window does not own the view.
  virtual void setContentView(QWidget* view) = 0;
  // Bounds of the content view in its own coordinates; none without a content view.
  virtual std::optional<Rect> contentViewBounds() const = 0;

  // A window that is not opaque blends with what lies below it where it draws nothing.
  virtual void setOpaque(bool opaque) = 0;
  virtual void setBackgroundColor(const QColor& color) = 0;

  // The part of the window that takes mouse events, in window coordinates, every edge included;
  // clicks anywhere else pass to whatever lies below. None: the whole window takes them. A
  // rectangle without a point in it (`kNoInput`, any negative or NaN size): none of it does. The
  // region holds whatever the pointer does (a warp, a window that moves under a still pointer):
  // the X server decides each event.
  virtual void setInputRegion(std::optional<Rect> region) = 0;

  // The mouse buttons that are down now, as bits (see kLeftButtonBit).
  virtual unsigned pressedMouseButtons() const = 0;

  // Shows the window above every other window, without activating the application or giving the
  // window the keyboard focus.
  virtual void orderFrontRegardless() = 0;
};

}  // namespace tuvo::native

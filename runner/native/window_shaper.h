#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <cstdint>

#include "runner/native/opaque_mask.h"

class QWidget;

namespace tuvo::native {

// Cuts a top-level window down to the pixels it draws, for a desktop on which nothing blends a
// transparent window with what lies below it (no compositing manager runs, or the screen has
// no visual with an alpha channel): there every pixel of the window would show, the clear ones
// black.
//
// While active it follows every repaint of the window: once everything else is painted and
// before the repainted pixels go to the screen, it reads the alpha of the repainted area only
// (from the window's backing store when that keeps alpha, else by painting that area once more
// into a picture of its own) and gives the window a new shape (QWindow::setMask, the X Shape
// bounding region, sent on the connection the pixels go on) when a pixel turned from drawn to
// clear or back: pixels that turn clear are cut away before the new pixels go out, pixels that
// turn drawn are added right after, so neither ever shows black for a moment. The
// moment after all other painting is the paint event of a child of its own, kept above all
// others, that paints nothing and takes no input. A backing store without alpha keeps whatever
// was painted before; the shaper clears each repainted area first, so nothing of an earlier
// frame stays behind.
//
// A window whose shape is empty is never shown, and one that was never shown is never painted:
// until the first paint after each show the shape keeps one pixel in the middle of the window.
class WindowShaper : public QObject {
 public:
  explicit WindowShaper(QWidget* window);
  ~WindowShaper() override;
  WindowShaper(const WindowShaper&) = delete;
  WindowShaper& operator=(const WindowShaper&) = delete;

  // On: the window shows only what it draws, from now on. Off: the whole window shows again,
  // with its alpha for a compositing manager to blend.
  void setActive(bool active);
  bool active() const { return _active; }

  // The drawn pixels as the window shows them, in device pixels.
  const OpaqueMask& mask() const { return _mask; }
  // How many times the window was given a shape: each one is a request to the X server.
  std::uint64_t shapesApplied() const { return _shapesApplied; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class PaintProbe;

  // Reads the repainted areas into the mask and shapes the window to it; `beforeFlush` while
  // the repainted pixels are not on the screen yet.
  void updateShape(bool beforeFlush);
  // Gives the window the shape of `deviceRegion` (device pixels).
  void applyShape(const QRegion& deviceRegion);
  QImage* backingStoreImage() const;
  double scale() const;

  QPointer<QWidget> _window;
  QPointer<QWidget> _probe;
  bool _active = false;
  bool _paintedSinceShow = false;
  bool _rendering = false;
  bool _growScheduled = false;
  QRegion _applied;      // the shape last given, device pixels
  bool _seeded = false;  // the shape is the one pixel that gets a window painted at all
  QRegion _dirty;        // window coordinates, logical pixels
  OpaqueMask _mask;
  QImage _rendered;  // the window painted again, for a backing store without alpha
  std::uint64_t _shapesApplied = 0;
};

}  // namespace tuvo::native

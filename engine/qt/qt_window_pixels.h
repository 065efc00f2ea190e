#pragma once

#include <QRect>
#include <cstdint>
#include <map>

#include "engine/platform/window_pixels.h"

class QImage;
class QWidget;

namespace engine {

// Window pixels on X11: one PutImage request on Qt's own connection (so it reaches the server
// in order with Qt's requests), flushed at once, plus the same pixels written into Qt's backing
// store without a flush: Qt sends them itself with its next flush of that area, so a later
// repaint or expose shows them and never an older picture.
//
// A window takes puts only when the request can carry exactly what Qt would send: the X
// server's own window with a 32-bit (ARGB) visual, shown and exposed, at one device pixel per
// logical pixel, in the server's byte order, and without a bounding shape. A shaped window
// (no compositing manager: the window shows only what it draws) is left to Qt, whose repaints
// the shaper follows.
class QtWindowPixels : public WindowPixels {
 public:
  QtWindowPixels();
  ~QtWindowPixels() override;
  QtWindowPixels(const QtWindowPixels&) = delete;
  QtWindowPixels& operator=(const QtWindowPixels&) = delete;

  // What decides whether a window takes puts.
  struct WindowFacts {
    bool x11 = false;      // Qt talks to an X server, in its byte order for 32-bit pixels
    bool exposed = false;  // the window is shown and exposed
    int depth = 0;         // of the X window
    bool shaped = false;   // the window has a bounding shape
    double devicePixelRatio = 1;
  };
  static bool takesPuts(const WindowFacts& facts);

  // Writes `pixels` at `windowArea` (logical pixels) into `window`'s backing store as a paint
  // would, without flushing it. False when the window has no backing store to write into.
  static bool writeBackingStore(const QWidget& window, const QRect& windowArea,
                                const QImage& pixels);

 protected:
  bool accepts(const QWidget& view) const override;
  bool write(const QWidget& view, const QRect& windowArea, const QImage& pixels) override;

 private:
  struct Target {
    int depth = 0;
    std::uint32_t gc = 0;
  };
  // The X window's depth and a graphics context for it, asked for once per window.
  const Target* target(std::uint32_t window) const;

  void* _connection = nullptr;  // xcb_connection_t, Qt's
  bool _serverOrder = false;    // 32-bit pixels go as they lie in memory
  std::uint32_t _maxRequestBytes = 0;
  mutable std::map<std::uint32_t, Target> _targets;
};

}  // namespace engine

#pragma once

#include <QPointer>
#include <QRect>
#include <cstdint>
#include <map>

#include "engine/platform/window_pixels.h"
#include "engine/qt/backing_store_lag.h"

class QImage;
class QWidget;

namespace engine {

// Window pixels on X11: one PutImage request on Qt's own connection (so it reaches the server
// in order with Qt's requests), flushed at once. Qt's backing store does not take the pixels
// per put: the window's BackingStoreLag records the area, and Qt repaints it before it next
// flushes anything, so that a later repaint or expose shows the put pixels and never an older
// picture.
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
  // The lag of `window`'s backing store, made on the first put to it.
  BackingStoreLag& lagOf(QWidget& window);

  void* _connection = nullptr;  // xcb_connection_t, Qt's
  bool _serverOrder = false;    // 32-bit pixels go as they lie in memory
  std::uint32_t _maxRequestBytes = 0;
  mutable std::map<std::uint32_t, Target> _targets;
  // By top-level window; an entry whose window has gone is dropped when a new one is made.
  std::map<const QWidget*, QPointer<BackingStoreLag>> _lags;
};

}  // namespace engine

#pragma once

#include <QImage>
#include <QRect>
#include <vector>

#include "engine/platform/window_pixels.h"

namespace engine::test {

// Window pixels that keep what is put: every put, in order, with its pixels. Covers and the
// shown state of the view decide as in the real thing; `windowTakesPuts` plays the window's own
// answer (false: a window the platform cannot put to, such as a shaped one).
class FakeWindowPixels : public WindowPixels {
 public:
  struct Put {
    const QWidget* view = nullptr;
    QRect windowArea;
    QImage pixels;
  };

  bool windowTakesPuts = true;
  std::vector<Put> puts;

 protected:
  bool accepts(const QWidget&) const override { return windowTakesPuts; }
  bool write(const QWidget& view, const QRect& windowArea, const QImage& pixels) override {
    puts.push_back(Put{&view, windowArea, pixels.copy()});
    return true;
  }
};

}  // namespace engine::test

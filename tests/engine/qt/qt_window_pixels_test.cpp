// The X11 window pixels where no X server is (the offscreen platform): which windows may take
// puts. How Qt's backing store catches up with puts is in backing_store_lag_test.cpp; the puts
// themselves, on a real X server, are in tests/e2e/window_pixels_e2e_test.cpp.
#include "engine/qt/qt_window_pixels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <string>

#include "tests/engine/qt/canvas.h"

namespace engine {
namespace {

using Facts = QtWindowPixels::WindowFacts;
using test::Canvas;
using test::filled;

TEST(QtWindowPixelsTest, OnlyAnExposedUnshapedArgbWindowOnXAtOnePixelPerPixelTakesPuts) {
  const Facts all{
      .x11 = true, .exposed = true, .depth = 32, .shaped = false, .devicePixelRatio = 1};
  struct Case {
    std::string name;
    Facts facts;
    bool takes;
  };
  auto with = [&](auto change) {
    Facts f = all;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"an ARGB window shown on X", all, true},
      {"not X, or not in the server's byte order", with([](Facts& f) { f.x11 = false; }), false},
      {"hidden or not exposed", with([](Facts& f) { f.exposed = false; }), false},
      // Without alpha the put's alpha byte would be thrown away where Qt blends.
      {"a 24-bit window", with([](Facts& f) { f.depth = 24; }), false},
      {"a 16-bit window", with([](Facts& f) { f.depth = 16; }), false},
      {"a depth not asked yet", with([](Facts& f) { f.depth = 0; }), false},
      // No compositing manager: the shaper follows Qt's repaints, which a put would bypass.
      {"a shaped window", with([](Facts& f) { f.shaped = true; }), false},
      {"two device pixels a pixel", with([](Facts& f) { f.devicePixelRatio = 2; }), false},
      {"a fractional scale", with([](Facts& f) { f.devicePixelRatio = 1.25; }), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QtWindowPixels::takesPuts(c.facts), c.takes) << c.name;
  }
}

// Pixels of the window as its backing store last flushed them (the offscreen platform grabs
// from there).
QImage flushed(QWidget& window) {
  return window.screen()
      ->grabWindow(window.winId())
      .toImage()
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

class QtWindowPixelsOffscreenTest : public ::testing::Test {
 protected:
  QtWindowPixelsOffscreenTest() : window(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(60, 40);
    canvas = new Canvas(&window);
    canvas->colour = Qt::red;
    canvas->setGeometry(10, 5, 40, 30);
    window.show();
    window.repaint();
    QApplication::processEvents();
  }

  QWidget window;
  Canvas* canvas;
};

TEST_F(QtWindowPixelsOffscreenTest, WithoutAnXServerNoPutIsTakenAndTheWindowKeepsItsPixels) {
  QtWindowPixels pixels;
  const QRect area(2, 3, 8, 6);
  const QImage before = flushed(window);
  EXPECT_FALSE(pixels.canPut(*canvas, area));
  EXPECT_FALSE(pixels.put(*canvas, area, filled(area.size(), 0xFF0000FF)));
  EXPECT_EQ(pixels.putCount(), 0u);
  EXPECT_EQ(flushed(window), before);
}

}  // namespace
}  // namespace engine

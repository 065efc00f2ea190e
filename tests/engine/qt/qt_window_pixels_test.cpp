// The X11 window pixels where no X server is (the offscreen platform): which windows may take
// puts, and the write into Qt's backing store that keeps a later flush from showing older
// pixels (here through a painter: the offscreen store is not premultiplied ARGB like the X
// one). The puts themselves, on a real X server, are in tests/e2e/window_pixels_e2e_test.cpp.
#include "engine/qt/qt_window_pixels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QPainter>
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

// Every pixel its own opaque colour: a row or column written to the wrong place shows.
QImage patterned(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(40 + 9 * x, 30 + 11 * y, 200));
  }
  return image;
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

// What a put leaves in Qt's backing store is what a later flush shows: a repaint of another
// part of the window flushes the put pixels along, never the frame before them.
TEST_F(QtWindowPixelsOffscreenTest, TheBackingStoreHoldsWrittenPixelsThroughALaterRepaint) {
  const QRect area(12, 8, 9, 7);  // in the window, over the canvas
  const QImage picture = patterned(area.size());
  const QImage before = flushed(window);
  ASSERT_TRUE(QtWindowPixels::writeBackingStore(window, area, picture));

  // Elsewhere the canvas changes through Qt, and the whole window is flushed.
  canvas->colour = Qt::green;
  canvas->update(QRect(25, 15, 10, 10));
  QApplication::processEvents();
  window.backingStore()->flush(QRegion(window.rect()));

  const QImage shown = flushed(window);
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.copy(area), picture) << "the written pixels did not stay";
  EXPECT_EQ(shown.pixel(10 + 25 + 1, 5 + 15 + 1), QColor(Qt::green).rgb());
  EXPECT_EQ(shown.pixel(area.right() + 2, area.top()), QColor(Qt::red).rgb())
      << "the write reached beyond its area";
  EXPECT_EQ(shown.pixel(2, 2), before.pixel(2, 2)) << "the write reached beyond its area";
}

TEST_F(QtWindowPixelsOffscreenTest, AWindowWithoutABackingStoreTakesNoWrite) {
  QWidget never;
  EXPECT_FALSE(
      QtWindowPixels::writeBackingStore(never, QRect(0, 0, 4, 4), filled(QSize(4, 4), 0xFF0000FF)));
}

}  // namespace
}  // namespace engine

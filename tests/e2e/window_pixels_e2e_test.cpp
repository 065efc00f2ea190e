// Window pixels on a real X server with a compositing manager (run_on_desktop.sh): which windows
// take puts, and that a put is what the server's window holds afterwards, through whatever Qt
// flushes next from its backing store (an expose, a repaint of another part of the window, a
// hide and show, the window shaped): Qt repaints the put area first, so no older frame comes
// back.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>

#include "engine/qt/qt_window_pixels.h"
#include "tests/e2e/desktop_support.h"
#include "tests/engine/qt/canvas.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using engine::QtWindowPixels;
using engine::test::Canvas;
using engine::test::filled;

Display* display() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

// A checkerboard of two colours, one of them half transparent (premultiplied), so that a put
// that loses alpha or shifts a row shows.
QImage checkerboard(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      image.setPixel(x, y, (x + y) % 2 ? 0xFF1030C0 : 0x80404000);
    }
  }
  return image;
}

// The pixels of `area` of the X window as the server holds them (a redirected window: its own
// pixmap, 32 bits a pixel).
QImage serverPixels(WId window, const QRect& area) {
  Display* dpy = display();
  XImage* x =
      XGetImage(dpy, window, area.x(), area.y(), area.width(), area.height(), AllPlanes, ZPixmap);
  if (!x) return {};
  QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < area.height(); ++y) {
    for (int i = 0; i < area.width(); ++i) {
      image.setPixel(i, y, static_cast<QRgb>(XGetPixel(x, i, y)));
    }
  }
  XDestroyImage(x);
  return image;
}

// Paints the X window over with another colour behind Qt's back and has the server send it an
// expose of the whole window, as when a window above it went away.
void scribbleAndExpose(WId window, unsigned long pixel) {
  Display* dpy = display();
  XWindowAttributes attributes;
  XGetWindowAttributes(dpy, window, &attributes);
  GC gc = XCreateGC(dpy, window, 0, nullptr);
  XSetForeground(dpy, gc, pixel);
  XFillRectangle(dpy, window, gc, 0, 0, attributes.width, attributes.height);
  XFreeGC(dpy, gc);
  XClearArea(dpy, window, 0, 0, 0, 0, True);
  XFlush(dpy);
}

// A view that paints its picture. A put changes the picture first, as a frame change of the
// character does: a put is always what the view would paint there.
class Picture : public QWidget {
 public:
  explicit Picture(QWidget* parent) : QWidget(parent) {}
  QImage picture;

  void change(const QRect& area, const QImage& pixels) {
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), pixels);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture); }
};

class WindowPixelsOnX : public ::testing::Test {
 protected:
  WindowPixelsOnX() : window(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setGeometry(100, 100, 120, 90);
    canvas = new Picture(&window);
    canvas->setGeometry(10, 20, 100, 60);
    canvas->picture = filled(canvas->size(), kRed.rgb());
    pixels = std::make_unique<QtWindowPixels>();
  }

  // Puts `put` at `area` of the canvas, the way the character does.
  bool putOnCanvas(const QRect& area, const QImage& put) {
    canvas->change(area, put);
    return pixels->put(*canvas, area, put);
  }

  // Shows the window and waits until the server has Qt's first frame of it.
  void showAndWait(QWidget& w) {
    w.show();
    ASSERT_TRUE(e2e::waitUntil([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }));
    QApplication::processEvents();
  }

  // Waits until the server's pixels of `area` of the window equal `wanted`.
  ::testing::AssertionResult serverShows(const QRect& area, const QImage& wanted) {
    QImage got;
    if (e2e::waitUntil([&] {
          QApplication::processEvents();
          got = serverPixels(window.winId(), area);
          return got == wanted;
        })) {
      return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure() << "the server's window differs: ";
    for (int y = 0; y < got.height(); ++y) {
      for (int x = 0; x < got.width(); ++x) {
        if (got.pixel(x, y) != wanted.pixel(x, y)) {
          return failure << "at " << x << "," << y << " 0x" << std::hex << got.pixel(x, y)
                         << " instead of 0x" << wanted.pixel(x, y);
        }
      }
    }
    return failure << "no picture";
  }

  static constexpr QColor kRed{200, 40, 40};
  QWidget window;
  Picture* canvas;
  std::unique_ptr<QtWindowPixels> pixels;
};

TEST_F(WindowPixelsOnX, OnlyAShownUnshapedArgbWindowTakesPuts) {
  const QRect area(5, 5, 20, 10);
  EXPECT_FALSE(pixels->canPut(*canvas, area)) << "before it is shown";
  showAndWait(window);
  EXPECT_TRUE(pixels->canPut(*canvas, area)) << "shown, 32-bit, not shaped";

  // Shaped (no compositing manager would blend it): the shaper follows Qt's repaints only.
  window.setMask(QRegion(0, 0, 60, 60));
  EXPECT_FALSE(pixels->canPut(*canvas, area)) << "shaped";
  window.clearMask();
  EXPECT_TRUE(pixels->canPut(*canvas, area)) << "unshaped again";

  window.hide();
  EXPECT_FALSE(pixels->canPut(*canvas, area)) << "hidden";

  // Without a translucent background the window has a 24-bit visual: no alpha to put.
  QWidget opaque(nullptr, Qt::Window | Qt::FramelessWindowHint);
  opaque.setGeometry(300, 100, 80, 80);
  auto* inner = new Canvas(&opaque);
  inner->setGeometry(0, 0, 80, 80);
  showAndWait(opaque);
  EXPECT_FALSE(pixels->canPut(*inner, area)) << "a 24-bit window";
}

TEST_F(WindowPixelsOnX, APutIsWhatTheWindowHoldsThroughAnExposeAndALaterRepaint) {
  showAndWait(window);
  const QRect red(canvas->mapTo(&window, QPoint(0, 0)), canvas->size());
  ASSERT_TRUE(serverShows(red, filled(red.size(), kRed.rgb())));

  // Sizes up to one row of the canvas's width, odd ones too: rows follow one another unpadded.
  const QRect area(7, 9, 31, 23);
  const QImage put = checkerboard(area.size());
  ASSERT_TRUE(putOnCanvas(area, put));
  const QRect inWindow = area.translated(red.topLeft());
  EXPECT_TRUE(serverShows(inWindow, put)) << "right after the put";
  // Around the put the canvas stays as Qt painted it.
  EXPECT_TRUE(serverShows(QRect(red.topLeft(), QSize(red.width(), area.y())),
                          filled(QSize(red.width(), area.y()), kRed.rgb())));

  scribbleAndExpose(window.winId(), 0xFF00FF00);
  EXPECT_TRUE(serverShows(inWindow, put)) << "after an expose of the whole window";

  // Qt repaints another part of the window and flushes.
  canvas->change(QRect(60, 40, 30, 15), filled(QSize(30, 15), QColor(30, 160, 30).rgb()));
  canvas->update(QRect(60, 40, 30, 15));
  QApplication::processEvents();
  EXPECT_TRUE(serverShows(inWindow, put)) << "after a repaint elsewhere";
  EXPECT_TRUE(serverShows(QRect(red.topLeft() + QPoint(60, 40), QSize(30, 15)),
                          filled(QSize(30, 15), QColor(30, 160, 30).rgb())));
}

// Whatever Qt does after puts, the next time it shows the window from its backing store (the
// window painted over behind its back, then exposed) the put areas show the latest puts.
TEST_F(WindowPixelsOnX, AfterPutsWhateverQtDoesNextAnExposeShowsTheLatestPuts) {
  auto* bubble = new Canvas(&window);  // a view Qt paints beside the canvas
  bubble->setGeometry(10, 2, 100, 16);
  using Step = std::function<void()>;
  struct Case {
    std::string name;
    Step afterThePuts;
    QRect kept;  // of the put areas, in the canvas: the part the window still shows
  };
  const QRect all(0, 0, 100, 60);
  const Case cases[] = {
      {"nothing", [] {}, all},
      {"a repaint of another view",
       [bubble] {
         bubble->colour = QColor(20, 20, 220);
         bubble->update();
       },
       all},
      {"a repaint over a part of a put area", [this] { canvas->update(QRect(10, 10, 8, 8)); }, all},
      {"a synchronous repaint of another view", [bubble] { bubble->repaint(); }, all},
      {"a hide and a show",
       [this] {
         window.hide();
         QApplication::processEvents();
         showAndWait(window);
       },
       all},
      // As when the compositing manager goes: the window keeps only what it draws.
      {"a shape over the canvas's top half", [this] { window.setMask(QRegion(0, 0, 120, 50)); },
       QRect(0, 0, 100, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.clearMask();
    canvas->picture = filled(canvas->size(), kRed.rgb());
    showAndWait(window);
    const QRect red(canvas->mapTo(&window, QPoint(0, 0)), canvas->size());
    ASSERT_TRUE(serverShows(red, filled(red.size(), kRed.rgb())));
    // Two puts, the second over a part of the first, then a third apart.
    ASSERT_TRUE(putOnCanvas(QRect(2, 3, 40, 30), checkerboard(QSize(40, 30))));
    ASSERT_TRUE(putOnCanvas(QRect(20, 10, 30, 30), filled(QSize(30, 30), 0xFF10A010)));
    ASSERT_TRUE(putOnCanvas(QRect(70, 35, 20, 20), filled(QSize(20, 20), 0x80402000)));
    const QImage latest = canvas->picture;

    c.afterThePuts();
    QApplication::processEvents();
    scribbleAndExpose(window.winId(), 0xFFFF00FF);
    EXPECT_TRUE(serverShows(c.kept.translated(red.topLeft()), latest.copy(c.kept)));
    window.hide();
    QApplication::processEvents();
  }
}

}  // namespace

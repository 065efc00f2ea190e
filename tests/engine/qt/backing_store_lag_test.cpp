// A window's backing store lagging behind pixels put straight into the window, where no X
// server is (the offscreen platform, whose window shows what its backing store holds). A put is
// played as what it means to Qt: the view's picture changed, the window shows the change in the
// put's area, and the store was not told. Whatever Qt does next that flushes the store, the put
// area must then show the view's new picture, never the one before it. The same on a real X
// server is in tests/e2e/window_pixels_e2e_test.cpp.
#include "engine/qt/backing_store_lag.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QExposeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <string>

#include "engine/platform/window_pixels.h"
#include "tests/engine/qt/canvas.h"

namespace engine {
namespace {

using test::Canvas;

const QColor kBefore(200, 40, 40);
const QColor kPut(20, 60, 210);

// Pixels of the window as its backing store holds them (the offscreen platform grabs there).
QImage shown(QWidget& window) {
  return window.screen()
      ->grabWindow(window.winId())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// Whether every pixel of `area` (window coordinates) in `image` is `colour`.
::testing::AssertionResult allOf(const QImage& image, const QRect& area, const QColor& colour) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixel(x, y) != colour.rgb()) {
        return ::testing::AssertionFailure()
               << "at " << x << "," << y << " " << QColor(image.pixel(x, y)).name().toStdString()
               << " instead of " << colour.name().toStdString();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

void expose(QWidget& window, const QRegion& region) {
  QExposeEvent event(region);
  QCoreApplication::sendEvent(window.windowHandle(), &event);
}

// A translucent window with the view that takes puts and, beside it, another view Qt keeps
// painting (a bubble, say).
class BackingStoreLagTest : public ::testing::Test {
 protected:
  BackingStoreLagTest() : window(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(90, 50);
    view = new Canvas(&window);
    view->colour = kBefore;
    view->setGeometry(5, 5, 50, 40);
    other = new Canvas(&window);
    other->colour = QColor(90, 90, 90);
    other->setGeometry(60, 5, 25, 20);
  }

  void showAndPaint() {
    window.show();
    window.repaint();
    QApplication::processEvents();
  }

  // What a put of `area` of the view does, as far as Qt can tell.
  QRect put(const QRect& area, const QColor& colour = kPut) {
    view->colour = colour;
    const QRect inWindow = areaInWindow(*view, area);
    lag->add(inWindow);
    return inWindow;
  }

  QWidget window;
  Canvas* view;
  Canvas* other;
  BackingStoreLag* lag = new BackingStoreLag(&window);  // owned by the window
};

TEST_F(BackingStoreLagTest, WhateverQtFlushesNextThePutAreaShowsThePut) {
  using Step = std::function<void()>;
  const Step nothing = [] {};
  struct Case {
    std::string name;
    Step beforeThePut;
    Step afterIt;
  };
  const Case cases[] = {
      {"an expose of the whole window", nothing,
       [this] { expose(window, QRegion(window.rect())); }},
      {"an expose of a part of the put area only", nothing,
       [this] { expose(window, QRegion(12, 12, 4, 4)); }},
      {"a repaint of another view", nothing,
       [this] {
         other->colour = Qt::green;
         other->update();
       }},
      {"a repaint over a part of the put area", nothing,
       [this] { view->update(QRect(20, 20, 6, 6)); }},
      {"a synchronous repaint of another view", nothing, [this] { other->repaint(); }},
      {"a repaint asked for before the put and done after it", [this] { other->update(); },
       nothing},
      {"a resize of the window", nothing, [this] { window.resize(95, 55); }},
      {"a hide and a show", nothing,
       [this] {
         window.hide();
         window.show();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->colour = kBefore;
    showAndPaint();
    c.beforeThePut();
    const QRect area = put(QRect(4, 6, 30, 20));
    ASSERT_TRUE(allOf(shown(window), area, kBefore)) << "the put was written into the store";
    c.afterIt();
    QApplication::processEvents();
    EXPECT_TRUE(allOf(shown(window), area, kPut));
    window.hide();
    QApplication::processEvents();
  }
}

// Puts go on between Qt's repaints: each repaint catches up with the puts since the last one.
TEST_F(BackingStoreLagTest, PutsAfterAQtRepaintLagAgainAndAreCaughtUpWithByTheNext) {
  showAndPaint();
  const QRect first = put(QRect(0, 0, 20, 10), QColor(10, 200, 10));
  expose(window, QRegion(window.rect()));
  QApplication::processEvents();
  ASSERT_TRUE(allOf(shown(window), first, QColor(10, 200, 10)));

  const QRect second = put(QRect(25, 25, 20, 10));
  ASSERT_TRUE(allOf(shown(window), second, kBefore)) << "the put was written";
  other->update();
  QApplication::processEvents();
  EXPECT_TRUE(allOf(shown(window), second, kPut));
}

// The lag may be made before the window has a native window, and so a backing store, and the
// window's next one replaces the one it had.
// A window whose native window can be let go of, and made again by the next show.
class Recreatable : public QWidget {
 public:
  using QWidget::destroy;
  using QWidget::QWidget;
};

TEST_F(BackingStoreLagTest, TheLagFollowsTheWindowsNativeWindowAsItComesAndGoes) {
  Recreatable later(nullptr, Qt::Window | Qt::FramelessWindowHint);
  later.setAttribute(Qt::WA_TranslucentBackground);
  later.resize(40, 40);
  auto* inner = new Canvas(&later);
  inner->colour = kBefore;
  inner->setGeometry(0, 0, 40, 40);
  auto* lagOfLater = new BackingStoreLag(&later);
  ASSERT_EQ(later.windowHandle(), nullptr);

  for (const char* round : {"the first native window", "a native window made again"}) {
    SCOPED_TRACE(round);
    inner->colour = kBefore;
    later.show();
    later.repaint();
    QApplication::processEvents();
    inner->colour = kPut;
    lagOfLater->add(QRect(5, 5, 10, 10));
    expose(later, QRegion(later.rect()));
    QApplication::processEvents();
    EXPECT_TRUE(allOf(shown(later), QRect(5, 5, 10, 10), kPut));
    later.hide();
    later.destroy();
  }
}

}  // namespace
}  // namespace engine

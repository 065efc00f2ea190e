// The character view's frame changes straight to the window, against a window-pixels fake:
// what is put is what Qt would paint, and Qt paints wherever a put cannot go.
#include <gtest/gtest.h>

#include <QApplication>
#include <vector>

#include "app/widgets/characters/tuvo_widget.h"
#include "engine/testing/fake_window_pixels.h"
#include "tests/app/widgets/characters/view_fixture.h"

namespace tuvo {
namespace {

using namespace std::chrono_literals;
using test::clipTable;
using test::loopMachine;
using test::span;

const char* kImage = "assets/test/direct.png";
const char* kJson = "assets/test/direct.json";

// Four 50 × 100 frames of a one-pixel checkerboard, each with a patch of its own colour at its
// own place (a corner, an edge, the middle, one pixel), so that every pair of frames differs
// in a different part of the box, and any smoothing while scaling would blend colours.
QImage patchSheet() {
  QImage image(200, 100, QImage::Format_ARGB32);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      image.setPixel(x, y, (x + y) % 2 ? 0xFF2040A0 : 0x80FFFFFF);
    }
  }
  const struct {
    QRect patch;
    QRgb colour;
  } patches[] = {{QRect(0, 0, 7, 5), 0xFFFF0000},
                 {QRect(43, 60, 7, 40), 0xFF00FF00},
                 {QRect(20, 40, 11, 13), 0x80FFFF00},
                 {QRect(25, 90, 1, 1), 0xFFFF00FF}};
  for (int frame = 0; frame < 4; ++frame) {
    const QRect r = patches[frame].patch.translated(frame * 50, 0);
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) image.setPixel(x, y, patches[frame].colour);
    }
  }
  return image;
}

class TuvoWidgetDirectTest : public test::ViewFixture {
 protected:
  TuvoWidgetDirectTest() {
    writeImage(kImage, patchSheet());
    writeAsset(kJson, R"({"sprites": [{"x": 0, "y": 0, "width": 50, "height": 100},
                                       {"x": 50, "y": 0, "width": 50, "height": 100},
                                       {"x": 100, "y": 0, "width": 50, "height": 100},
                                       {"x": 150, "y": 0, "width": 50, "height": 100}]})");
    scope.resize(window.size());
  }

  // A shown view that plays frames 0, 1, 2, 3 over and over, two steps each, at `pos`.
  TuvoWidget* shownView(QPoint pos = QPoint(30, 40)) {
    TuvoWidget::Props p;
    p.spec = TuvoSpec{kImage, kJson,
                      clipTable({{"a", SpriteClip{std::nullopt, span({0, 1, 2, 3}, {2, 2, 2, 2}),
                                                  std::nullopt}}})};
    p.displayName = "Dravit";
    p.height = 210;
    p.flowMachine = loopMachine("play", "a");
    auto* view = new TuvoWidget(p, &scope);
    view->move(pos);
    settle();
    window.show();
    QApplication::processEvents();
    return view;
  }

  // Pumps until the view shows `frame`.
  void advanceTo(TuvoWidget* view, int frame) {
    for (int i = 0; i < 200 && view->controller()->currentFrameIndex() != frame; ++i) {
      rt.pump(16ms);
    }
    ASSERT_EQ(view->controller()->currentFrameIndex(), frame);
  }

  AppServices withPixels() {
    AppServices services = own.services();
    services.pixels = pixels;
    return services;
  }

  std::shared_ptr<engine::test::FakeWindowPixels> pixels =
      std::make_shared<engine::test::FakeWindowPixels>();
  // The window's views, with the window-pixels fake among their services.
  AppServicesScope scope{withPixels(), &window};
};

TEST_F(TuvoWidgetDirectTest, WhatAFrameChangePutsIsWhatQtPaintsThereForEveryPairOfFrames) {
  TuvoWidget* view = shownView();
  QWidget* frame = view->frameView();
  const QPoint inWindow = frame->mapTo(&window, QPoint(0, 0));
  // Twice round: the second time the pairs come from the cache.
  for (int round = 0; round < 2; ++round) {
    for (int to : {1, 2, 3, 0}) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", to frame " << to);
      pixels->puts.clear();
      const int repaints = view->frameRepaints();
      advanceTo(view, to);
      ASSERT_EQ(pixels->puts.size(), 1u);
      EXPECT_EQ(view->frameRepaints(), repaints + 1);
      const auto& put = pixels->puts[0];
      EXPECT_EQ(put.view, frame);
      const QRect area = put.windowArea.translated(-inWindow);
      ASSERT_TRUE(frame->rect().contains(area));
      // Qt's own painting of the same frame, at the same place, in a window cleared to
      // transparent as the companion's is (grab() would lay it on the palette's background).
      const QImage painted = test::renderTransparent(frame).copy(area);
      ASSERT_EQ(painted.size(), put.pixels.size());
      int differing = 0;
      for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
          if (painted.pixel(x, y) != put.pixels.pixel(x, y)) ++differing;
        }
      }
      EXPECT_EQ(differing, 0);
      // Everything that changed lies inside the put: outside it the box shows what it showed.
      const QImage before = test::renderTransparent(frame);
      view->controller()->pause();
      frame->repaint();
      EXPECT_EQ(test::renderTransparent(frame), before);
      view->controller()->resume();
    }
  }
  EXPECT_EQ(view->frameDirectPuts(), 8);
}

TEST_F(TuvoWidgetDirectTest, QtPaintsTheChangeWhereACoverLiesOrTheWindowTakesNoPuts) {
  TuvoWidget* view = shownView();
  QWidget* frame = view->frameView();
  QWidget cover(&window);
  pixels->addCover(&cover);
  struct Case {
    const char* name;
    QRect cover;  // in the window; empty: hidden
    bool windowTakesPuts;
    bool put;
  };
  const QRect box(frame->mapTo(&window, QPoint(0, 0)), frame->size());
  for (const Case& c :
       {Case{"a cover over the whole box", box, true, false},
        Case{"a cover beside the box", box.translated(box.width() + 1, 0), true, true},
        Case{"a hidden cover over the box", QRect(), true, true},
        Case{"a shaped window", QRect(), false, false}}) {
    SCOPED_TRACE(c.name);
    cover.setGeometry(c.cover.isEmpty() ? box : c.cover);
    cover.setVisible(!c.cover.isEmpty());
    pixels->windowTakesPuts = c.windowTakesPuts;
    QApplication::processEvents();
    const int next = (view->controller()->currentFrameIndex() + 1) % 4;
    pixels->puts.clear();
    const int repaints = view->frameRepaints();
    advanceTo(view, next);
    EXPECT_EQ(pixels->puts.size(), c.put ? 1u : 0u);
    EXPECT_EQ(view->frameRepaints(), repaints + 1);
  }
}

}  // namespace
}  // namespace tuvo

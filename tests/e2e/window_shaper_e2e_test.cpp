// The window shaper on a real X server without a compositing manager (run_on_desktop.sh with
// DESKTOP_COMPOSITOR=0): on a 24-bit screen the window has an ARGB visual and the shaper reads
// Qt's backing store; on a 16-bit screen it has none and the shaper paints the views again.
// Either way the X bounding region must be exactly the drawn pixels after every frame.
// Pixels put straight into the window before it is shaped are followed too: a window that takes
// them holds newer pixels than Qt's backing store until Qt next repaints.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <string>
#include <vector>

#include "engine/qt/qt_window_pixels.h"
#include "runner/native/window_shaper.h"
#include "tests/e2e/desktop_support.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

using tuvo::native::WindowShaper;

namespace {

struct Patch {
  QRect rect;
  QColor colour;
};
using Picture = std::vector<Patch>;

class Canvas : public QWidget {
 public:
  explicit Canvas(QWidget* parent) : QWidget(parent) {}
  Picture picture;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (const Patch& p : picture) painter.fillRect(p.rect, p.colour);
  }
};

Display* display() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

// The window's bounding region as the X server has it; none while the window is not shaped.
std::optional<QRegion> xBoundingShape(WId window) {
  Display* dpy = display();
  int boundingShaped = 0, clipShaped = 0, xb, yb, xc, yc;
  unsigned wb, hb, wc, hc;
  XShapeQueryExtents(dpy, window, &boundingShaped, &xb, &yb, &wb, &hb, &clipShaped, &xc, &yc, &wc,
                     &hc);
  if (!boundingShaped) return std::nullopt;
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(dpy, window, ShapeBounding, &count, &ordering);
  QRegion region;
  for (int i = 0; i < count; ++i)
    region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
  if (rects) XFree(rects);
  return region;
}

QRegion drawn(const Picture& picture) {
  QRegion region;
  for (const Patch& p : picture) {
    if (p.colour.alpha() >= tuvo::native::OpaqueMask::kShownAlpha) region += p.rect;
  }
  return region;
}

// `area` of the picture as a transparent view paints it: premultiplied, clear where nothing is.
QImage paint(const Picture& picture, const QRect& area) {
  QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.translate(-area.topLeft());
  for (const Patch& p : picture) painter.fillRect(p.rect, p.colour);
  return image;
}

const QColor kInk(42, 34, 48);
const QColor kFaint(255, 255, 255, 60);

class WindowShaperOnX : public ::testing::Test {
 protected:
  WindowShaperOnX() : window(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setGeometry(100, 100, 120, 80);
    canvas = new Canvas(&window);
    canvas->setGeometry(window.rect());
    shaper.setActive(true);
    window.show();
  }

  // Draws a picture and waits until the X server has the window cut to exactly its pixels.
  ::testing::AssertionResult draw(const Picture& picture, std::optional<QRect> area = {}) {
    canvas->picture = picture;
    area ? canvas->update(*area) : canvas->update();
    return shapedTo(window, drawn(picture));
  }

  // Waits until the X server's shape of `w` is exactly `wanted`.
  static ::testing::AssertionResult shapedTo(const QWidget& w, const QRegion& wanted) {
    std::optional<QRegion> shape;
    if (e2e::waitUntil([&] {
          shape = xBoundingShape(w.winId());
          return shape && (*shape & w.rect()) == wanted;
        })) {
      return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure() << "the window's shape is ";
    if (!shape) return failure << "none";
    for (const QRect& r : *shape) {
      failure << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << "; ";
    }
    return failure;
  }

  QWidget window;
  Canvas* canvas;
  WindowShaper shaper{&window};
};

TEST_F(WindowShaperOnX, TheBoundingRegionIsExactlyTheDrawnPixelsAfterEveryFrame) {
  const std::vector<std::pair<std::string, Picture>> frames = {
      {"a body", {{QRect(40, 20, 30, 60), kInk}}},
      {"it steps aside", {{QRect(48, 20, 30, 60), kInk}}},
      {"a bubble and a faint glow",
       {{QRect(48, 20, 30, 60), kInk},
        {QRect(4, 2, 100, 14), Qt::white},
        {QRect(0, 16, 120, 3), kFaint}}},
      {"the bubble goes", {{QRect(48, 20, 30, 60), kInk}}},
      {"nothing at all", {}},
      {"back again", {{QRect(10, 10, 8, 8), kInk}}},
  };
  for (const auto& [name, picture] : frames) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(draw(picture));
  }
}

TEST_F(WindowShaperOnX, AViewAddedLaterIsFollowedAndARepaintReadsOnlyItsPixels) {
  ASSERT_TRUE(draw({{QRect(40, 20, 30, 60), kInk}}));
  // A bubble comes as a new view, later than the shaper: its pixels are in the shape too.
  auto* bubble = new Canvas(&window);
  bubble->setGeometry(0, 0, 120, 18);
  bubble->picture = {{QRect(4, 2, 100, 14), Qt::white}};
  bubble->show();
  const QRegion wanted = QRegion(40, 20, 30, 60) + QRegion(4, 2, 100, 14);
  EXPECT_TRUE(e2e::waitUntil([&] {
    const auto shape = xBoundingShape(window.winId());
    return shape && (*shape & window.rect()) == wanted;
  }));

  const std::uint64_t readBefore = shaper.mask().pixelsRead();
  bubble->picture = {{QRect(4, 2, 100, 14), Qt::white}, {QRect(10, 6, 6, 4), kInk}};
  bubble->update(10, 6, 6, 4);
  EXPECT_TRUE(e2e::waitUntil([&] { return shaper.mask().pixelsRead() > readBefore; }));
  EXPECT_EQ(shaper.mask().pixelsRead() - readBefore, std::uint64_t(6 * 4));
}

// The compositing manager goes while the window shows pixels put straight into it since Qt
// last painted: the shape it gets must be that of those pixels, not of Qt's older frame.
TEST_F(WindowShaperOnX, ShapedAfterPutsTheWindowKeepsExactlyTheLatestPutPixels) {
  engine::QtWindowPixels pixels;
  const Picture body = {{QRect(40, 20, 30, 60), kInk}};
  struct Case {
    std::string name;
    Picture put;  // the picture after the puts
    std::vector<QRect> areas;
  };
  const Case cases[] = {
      {"it steps aside", {{QRect(48, 20, 30, 60), kInk}}, {QRect(40, 20, 38, 60)}},
      {"an arm reaches out and the head turns",
       {{QRect(40, 20, 30, 60), kInk}, {QRect(70, 40, 30, 6), kInk}, {QRect(30, 20, 10, 10), kInk}},
       {QRect(70, 40, 30, 6), QRect(30, 20, 20, 10)}},
      {"it fades to a glow", {{QRect(40, 20, 30, 60), kFaint}}, {QRect(40, 20, 30, 60)}},
  };
  // What Qt has queued so far: repaints, and what a repaint queues.
  const auto runPosted = [] {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      QApplication::processEvents();
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A window of its own, never shaped: no expose comes later to have Qt repaint the puts.
    QWidget host(nullptr, Qt::Window | Qt::FramelessWindowHint);
    host.setAttribute(Qt::WA_TranslucentBackground);
    host.setGeometry(300, 100, 120, 80);
    auto* view = new Canvas(&host);
    view->setGeometry(host.rect());
    view->picture = body;
    WindowShaper hostShaper(&host);
    host.show();
    ASSERT_TRUE(e2e::waitUntil([&] { return host.windowHandle()->isExposed(); }));
    runPosted();
    if (!pixels.canPut(*view, host.rect())) {
      GTEST_SKIP() << "no visual with an alpha channel: the window takes no puts";
    }
    // The window has shown puts for a while, and Qt has repainted them since. (The first put
    // gives the window a child object, and a child added makes the shaper repaint it whole.)
    ASSERT_TRUE(pixels.put(*view, host.rect(), paint(body, host.rect())));
    host.update();
    runPosted();

    view->picture = c.put;
    ASSERT_EQ(host.backingStore()->paintDevice()->devType(), QInternal::Image);
    const QImage* store = static_cast<const QImage*>(host.backingStore()->paintDevice());
    for (const QRect& area : c.areas) {
      ASSERT_TRUE(pixels.put(*view, area, paint(c.put, area)));
      ASSERT_EQ(store->copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied),
                paint(body, area))
          << "the put went into Qt's store: nothing lags";
    }

    hostShaper.setActive(true);
    runPosted();
    EXPECT_EQ(hostShaper.mask().region(), drawn(c.put));
    EXPECT_TRUE(shapedTo(host, drawn(c.put)));
  }
}

}  // namespace

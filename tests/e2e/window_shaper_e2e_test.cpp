// The window shaper on a real X server without a compositing manager (run_on_desktop.sh with
// DESKTOP_COMPOSITOR=0): on a 24-bit screen the window has an ARGB visual and the shaper reads
// Qt's backing store; on a 16-bit screen it has none and the shaper paints the views again.
// Either way the X bounding region must be exactly the drawn pixels after every frame.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <vector>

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
    const QRegion wanted = drawn(picture);
    std::optional<QRegion> shape;
    const bool ok = e2e::waitUntil([&] {
      shape = xBoundingShape(window.winId());
      return shape && (*shape & window.rect()) == wanted;
    });
    if (ok) return ::testing::AssertionSuccess();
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

}  // namespace

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <optional>
#include <string>
#include <vector>

#include "runner/native/opaque_mask.h"
#include "runner/native/window_shaper.h"

using tuvo::native::OpaqueMask;
using tuvo::native::WindowShaper;

namespace {

// One filled rectangle of a picture.
struct Patch {
  QRect rect;
  QColor colour;
};
using Picture = std::vector<Patch>;

QImage paint(QSize size, const Picture& picture,
             QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (const Patch& p : picture) painter.fillRect(p.rect, p.colour);
  painter.end();
  return image.convertToFormat(format);
}

// Every pixel of `image` whose alpha is at least half must be in `region`, and no other.
::testing::AssertionResult coversExactlyTheDrawnPixels(const QRegion& region, const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    for (int x = 0; x < argb.width(); ++x) {
      const bool drawn = qAlpha(argb.pixel(x, y)) >= OpaqueMask::kShownAlpha;
      if (region.contains(QPoint(x, y)) != drawn) {
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << (drawn ? " is drawn but not in" : " is in")
               << " the region";
      }
    }
  }
  if (!region.isEmpty() && !QRect(QPoint(0, 0), image.size()).contains(region.boundingRect())) {
    return ::testing::AssertionFailure() << "the region reaches outside the picture";
  }
  return ::testing::AssertionSuccess();
}

const QColor kInk(42, 34, 48);
QColor withAlpha(int alpha) {
  return QColor(200, 120, 40, alpha);
}

// --- OpaqueMask ---------------------------------------------------------------------------

struct PictureCase {
  std::string name;
  Picture picture;
  QImage::Format format = QImage::Format_ARGB32_Premultiplied;
};

TEST(OpaqueMaskTest, TheRegionIsExactlyThePixelsAtLeastHalfCovered) {
  const QSize size(40, 30);
  const std::vector<PictureCase> cases = {
      {"nothing", {}},
      {"everything", {{QRect(0, 0, 40, 30), kInk}}},
      {"half covered is drawn, less is not",
       {{QRect(2, 2, 10, 10), withAlpha(128)}, {QRect(20, 2, 10, 10), withAlpha(127)}}},
      {"a ring with a hole", {{QRect(5, 5, 20, 20), kInk}, {QRect(10, 10, 8, 6), Qt::transparent}}},
      {"two blobs side by side in the same rows",
       {{QRect(1, 3, 5, 9), kInk}, {QRect(7, 3, 5, 9), kInk}}},
      {"blobs that touch become one run",
       {{QRect(1, 3, 5, 9), kInk}, {QRect(6, 3, 5, 9), withAlpha(255)}}},
      {"a staircase",
       {{QRect(0, 0, 4, 4), kInk}, {QRect(4, 4, 4, 4), kInk}, {QRect(8, 8, 4, 4), kInk}}},
      {"single pixels in the corners",
       {{QRect(0, 0, 1, 1), kInk}, {QRect(39, 29, 1, 1), kInk}, {QRect(39, 0, 1, 1), kInk}}},
      {"straight alpha", {{QRect(3, 4, 12, 7), withAlpha(140)}}, QImage::Format_ARGB32},
      {"another pixel format", {{QRect(3, 4, 12, 7), withAlpha(200)}}, QImage::Format_RGBA8888},
      {"no alpha at all: every pixel drawn", {{QRect(3, 4, 12, 7), kInk}}, QImage::Format_RGB32},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = paint(size, c.picture, c.format);
    OpaqueMask mask;
    mask.reset(size);
    mask.update(image, image.rect());
    EXPECT_TRUE(coversExactlyTheDrawnPixels(mask.region(), image));
  }
}

TEST(OpaqueMaskTest, ARepaintIsReadOnlyWhereItChanged) {
  const QSize size(40, 30);
  OpaqueMask mask;
  mask.reset(size);
  QImage image = paint(size, {{QRect(5, 5, 10, 10), kInk}});
  mask.update(image, image.rect());
  const std::uint64_t readBefore = mask.pixelsRead();

  // The picture changes in two places; only one of them is said to be repainted.
  const QRect repainted(0, 0, 20, 20);
  image = paint(size, {{QRect(8, 8, 10, 10), kInk}, {QRect(30, 20, 5, 5), kInk}});
  EXPECT_TRUE(mask.update(image, repainted));
  EXPECT_EQ(mask.pixelsRead() - readBefore, std::uint64_t(20 * 20));
  EXPECT_TRUE(mask.region().contains(QPoint(17, 17)));
  EXPECT_FALSE(mask.region().contains(QPoint(6, 6)));
  EXPECT_FALSE(mask.region().contains(QPoint(32, 22))) << "read where nothing was repainted";

  EXPECT_TRUE(mask.update(image, QRect(30, 20, 5, 5)));
  EXPECT_TRUE(coversExactlyTheDrawnPixels(mask.region(), image));
}

TEST(OpaqueMaskTest, OnlyAChangeOfAlphaChangesTheShape) {
  const QSize size(40, 30);
  OpaqueMask mask;
  mask.reset(size);
  const QImage ink = paint(size, {{QRect(5, 5, 10, 10), kInk}});
  EXPECT_TRUE(mask.update(ink, ink.rect()));
  const QRegion before = mask.region();

  const QImage recoloured = paint(size, {{QRect(5, 5, 10, 10), withAlpha(255)}});
  EXPECT_FALSE(mask.update(recoloured, recoloured.rect()));
  EXPECT_EQ(mask.region(), before);

  // An area partly outside the picture is read where it overlaps, and nowhere else.
  const std::uint64_t readBefore = mask.pixelsRead();
  const QImage moved = paint(size, {{QRect(30, 20, 10, 10), kInk}});
  EXPECT_TRUE(mask.update(moved, QRect(-10, -10, 100, 100)));
  EXPECT_EQ(mask.pixelsRead() - readBefore, std::uint64_t(40 * 30));
  EXPECT_TRUE(coversExactlyTheDrawnPixels(mask.region(), moved));
}

// --- WindowShaper -------------------------------------------------------------------------

// A view that fills rectangles, as the character and the bubble paint theirs.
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

// The offscreen platform keeps a window's mask but says, each time, that it cannot show one.
void quietAboutMasks(QtMsgType type, const QMessageLogContext& context, const QString& message);
QtMessageHandler previousHandler = nullptr;
void quietAboutMasks(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QStringLiteral("does not support setting window masks"))) return;
  if (previousHandler) previousHandler(type, context, message);
}

// A transparent top-level window holding one canvas that fills it, on the offscreen platform,
// whose backing store has no alpha: the shaper paints the repainted areas again to read it.
class WindowShaperTest : public ::testing::Test {
 protected:
  WindowShaperTest() {
    previousHandler = qInstallMessageHandler(quietAboutMasks);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(60, 40);
    canvas = new Canvas(&window);
    canvas->setGeometry(window.rect());
  }
  ~WindowShaperTest() override { qInstallMessageHandler(previousHandler); }

  // Runs what the platform and Qt have queued: the show, its exposure and the repaints.
  static void settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::sendPostedEvents();
      QApplication::processEvents();
    }
  }
  void show() {
    window.show();
    settle();
  }
  void draw(const Picture& picture, std::optional<QRect> area = std::nullopt) {
    canvas->picture = picture;
    if (area) {
      canvas->update(*area);
    } else {
      canvas->update();
    }
    settle();
  }
  // The picture as a transparent window would show it.
  QImage expected(const Picture& picture) const { return paint(window.size(), picture); }
  QRegion windowMask() { return window.windowHandle()->mask(); }

  QWidget window;
  Canvas* canvas;
  WindowShaper shaper{&window};
};

TEST_F(WindowShaperTest, EveryFrameShapesTheWindowToExactlyTheDrawnPixels) {
  shaper.setActive(true);
  show();
  const std::vector<std::pair<std::string, Picture>> frames = {
      {"a body", {{QRect(20, 10, 20, 30), kInk}}},
      {"it moves aside", {{QRect(25, 10, 20, 30), kInk}}},
      {"a bubble above it", {{QRect(25, 10, 20, 30), kInk}, {QRect(2, 0, 56, 8), withAlpha(255)}}},
      {"a faint glow is left out",
       {{QRect(25, 10, 20, 30), kInk}, {QRect(0, 0, 60, 8), withAlpha(60)}}},
      {"arms out", {{QRect(25, 10, 20, 30), kInk}, {QRect(10, 20, 50, 4), kInk}}},
  };
  for (const auto& [name, picture] : frames) {
    SCOPED_TRACE(name);
    draw(picture);
    EXPECT_TRUE(coversExactlyTheDrawnPixels(shaper.mask().region(), expected(picture)));
    EXPECT_EQ(windowMask(), shaper.mask().region());
  }
}

TEST_F(WindowShaperTest, AFrameChangeReadsOnlyTheRepaintedPixelsAndAShapeGoesOutOnlyWhenItChanged) {
  shaper.setActive(true);
  show();
  const Picture body = {{QRect(20, 10, 20, 30), kInk}};
  draw(body);
  const std::uint64_t readBefore = shaper.mask().pixelsRead();
  const std::uint64_t shapesBefore = shaper.shapesApplied();

  // A blink: a few pixels repainted in the same colours' place, the outline unchanged.
  Picture blink = body;
  blink.push_back({QRect(24, 14, 4, 2), withAlpha(255)});
  draw(blink, QRect(24, 14, 4, 2));
  EXPECT_EQ(shaper.mask().pixelsRead() - readBefore, std::uint64_t(4 * 2));
  EXPECT_EQ(shaper.shapesApplied(), shapesBefore);

  // A hand that reaches out changes the outline: one new shape.
  Picture reach = body;
  reach.push_back({QRect(40, 20, 6, 3), kInk});
  draw(reach, QRect(40, 20, 6, 3));
  EXPECT_EQ(shaper.shapesApplied(), shapesBefore + 1);
  EXPECT_TRUE(coversExactlyTheDrawnPixels(shaper.mask().region(), expected(reach)));
}

TEST_F(WindowShaperTest, ABackingStoreWithoutAlphaKeepsNoTraceOfAnEarlierFrame) {
  shaper.setActive(true);
  show();
  const QImage* store = static_cast<QImage*>(window.backingStore()->paintDevice());
  ASSERT_FALSE(store->hasAlphaChannel()) << "the offscreen platform's store has no alpha";

  draw({{QRect(5, 5, 10, 10), withAlpha(255)}});
  ASSERT_EQ(store->pixelColor(8, 8), withAlpha(255));
  draw({{QRect(40, 20, 10, 10), withAlpha(255)}});
  EXPECT_EQ(store->pixelColor(8, 8), QColor(Qt::black)) << "the first frame stayed behind";
  EXPECT_TRUE(coversExactlyTheDrawnPixels(shaper.mask().region(),
                                          expected({{QRect(40, 20, 10, 10), kInk}})));
}

TEST_F(WindowShaperTest, OffTheWindowIsWholeAndOnItIsShapedAtOnceWithoutARepaint) {
  show();
  draw({{QRect(20, 10, 20, 30), kInk}});
  EXPECT_TRUE(windowMask().isEmpty()) << "an inactive shaper shapes nothing";

  shaper.setActive(true);
  EXPECT_TRUE(coversExactlyTheDrawnPixels(windowMask(), expected({{QRect(20, 10, 20, 30), kInk}})));

  shaper.setActive(false);
  EXPECT_TRUE(windowMask().isEmpty());
}

TEST_F(WindowShaperTest, AWindowNotYetPaintedKeepsOnePixelAndNothingDrawnShowsNothing) {
  shaper.setActive(true);
  window.show();
  // Before its first paint: one pixel, so that the window gets exposed and painted at all.
  EXPECT_EQ(windowMask(), QRegion(30, 20, 1, 1));

  settle();
  draw({});
  // Nothing drawn: a shape with no pixel of the window in it (an empty mask means no shape).
  EXPECT_FALSE(windowMask().isEmpty());
  EXPECT_TRUE((windowMask() & window.rect()).isEmpty());
}

}  // namespace

/*
 * Exercises a controller that plays named clips from a clip table over a sprite atlas, driven by a
 * ticker provider. The fixture writes a 16 × 16 sheet with two 8 × 8 frames and builds a table
 * with the clips "blink" and "wave". loadController requests the sheet through fromAssets and
 * flushes microtasks so the request settles. The tests check that each controller holds one atlas
 * reference, returned by dispose or by destruction. They also check how listeners hear of frame
 * changes, what happens when the load fails or the provider goes first, and that a disposed
 * controller does nothing. The destructor requires that no sheet and no image outlive a test.
 */
#include "app/core/animations/sprite_controller.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "engine/testing/fake_runtime.h"
#include "tests/app/core/test_support.h"

namespace tuvo {
namespace {

using namespace std::chrono_literals;
using test::clipTable;
using test::span;

class SpriteControllerTest : public ::testing::Test {
 protected:
  // bundle is declared after dir, so the directory exists when its path is read.
  SpriteControllerTest() : bundle(dir.path().toStdString()) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.save(dir.filePath("sheet.png"), "PNG");
    QFile json(dir.filePath("sheet.json"));
    json.open(QIODevice::WriteOnly);
    json.write(R"({"sprites": [{"x": 0, "y": 0, "width": 8, "height": 8},
                               {"x": 8, "y": 0, "width": 8, "height": 8}]})");
  }
  ~SpriteControllerTest() override {
    rt.loop().flushMicrotasks();
    EXPECT_EQ(atlases.heldCount(), 0u);
    EXPECT_EQ(atlases.liveImageCount(), 0u);
  }

  std::shared_ptr<SpriteController> loadController() {
    // Nothing settles until the microtasks are flushed on the next line.
    auto f = SpriteController::fromAssets(clips, atlases, bundle, "sheet.png", "sheet.json", vsync);
    rt.loop().flushMicrotasks();
    EXPECT_TRUE(f.isCompleted() && !f.isFailed());
    // A failed load gives null, so callers can assert on the pointer.
    return f.isCompleted() && !f.isFailed() ? f.state()->slot().get() : nullptr;
  }

  engine::test::FakeRuntime rt;
  SpriteAtlasLoader atlases;
  QTemporaryDir dir;
  engine::AssetBundle bundle;
  engine::SimpleTickerProvider vsync;
  // "blink" fills only the middle field of SpriteClip with frames 0 and 1, each held 1. "wave"
  // also fills the third field, with frames 1 and 0.
  ClipTableRef clips =
      clipTable({{"blink", SpriteClip{std::nullopt, span({0, 1}, {1, 1}), std::nullopt}},
                 {"wave", SpriteClip{std::nullopt, span({0, 1}, {1, 1}), span({1, 0}, {1, 1})}}});
};

TEST_F(SpriteControllerTest, FromLoadedForASheetNobodyHoldsReturnsNothingAndCountsNothing) {
  // fromLoaded does not start a load, so an unheld sheet yields no controller and no reference.
  EXPECT_EQ(SpriteController::fromLoaded(clips, atlases, "sheet.png", vsync), nullptr);
  EXPECT_EQ(atlases.refCount("sheet.png"), 0);
}

TEST_F(SpriteControllerTest, EachControllerHoldsOneReferenceAndDisposeGivesExactlyThatBack) {
  auto first = loadController();
  ASSERT_TRUE(first);
  // fromLoaded takes a second reference on the sheet that the first controller holds.
  auto second = SpriteController::fromLoaded(clips, atlases, "sheet.png", vsync);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->atlas(), first->atlas());
  EXPECT_EQ(atlases.refCount("sheet.png"), 2);
  first->dispose();
  first->dispose();  // a second dispose gives nothing back twice
  EXPECT_EQ(atlases.refCount("sheet.png"), 1);
  EXPECT_FALSE(second->atlas()->disposed());
  second.reset();  // dropped undisposed: the destructor gives the reference back
  EXPECT_EQ(atlases.refCount("sheet.png"), 0);
}

TEST_F(SpriteControllerTest, FrameChangesReachListenersSynchronouslyAndAStopNotifiesNobody) {
  auto controller = loadController();
  int notified = 0;
  controller->addListener([&] { ++notified; });
  // play notifies at once for frame 0, before any tick.
  controller->play("blink");
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(controller->isActive());
  EXPECT_EQ(controller->currentFrameIndex(), 0);
  // 60 ms of ticks moves "blink" to frame 1, and listeners hear it once more.
  rt.pump(std::chrono::milliseconds(60));
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(controller->currentFrameIndex(), 1);
  // Stopping leaves the frame as it is and notifies no one.
  controller->stop();
  EXPECT_EQ(notified, 2);
  EXPECT_FALSE(controller->isActive());
  // An unknown clip name neither notifies nor throws.
  controller->play("missing");
  EXPECT_EQ(notified, 2);
  controller->dispose();
}

TEST_F(SpriteControllerTest, AFailedLoadMakesNoController) {
  // The frame list does not exist, so the request fails with an AssetError and no sheet stays
  // held.
  auto f = SpriteController::fromAssets(clips, atlases, bundle, "sheet.png", "nope.json", vsync);
  f.ignore();
  rt.loop().flushMicrotasks();
  ASSERT_TRUE(f.isFailed());
  EXPECT_THROW(std::rethrow_exception(f.errorOrNull()), engine::AssetError);
  EXPECT_EQ(atlases.heldCount(), 0u);
}

// The view that asked for the sheet went away (a view is its own ticker provider) before the
// sheet arrived, whether it was still loading or already held by another view.
TEST_F(SpriteControllerTest,
       AProviderGoneBeforeTheSheetArrivesGetsNoControllerAndTheReferenceReturns) {
  std::vector<std::string> reported;
  // Captures any error that no future claims, so the test can require that none escaped.
  engine::setUnhandledErrorHandler(
      [&](std::exception_ptr e) { reported.push_back(engine::describeException(e)); });
  // A shared_ptr owning null still runs its deleter, so the handler is cleared however the test
  // exits.
  const std::shared_ptr<void> restoreHandler(
      nullptr, [](void*) { engine::setUnhandledErrorHandler(nullptr); });
  for (const bool alreadyHeld : {false, true}) {
    SCOPED_TRACE(alreadyHeld);
    // With alreadyHeld set, another controller holds the sheet, so the request is served from it
    // rather than loaded.
    std::shared_ptr<SpriteController> other = alreadyHeld ? loadController() : nullptr;
    auto view = std::make_unique<engine::SimpleTickerProvider>();
    auto f = SpriteController::fromAssets(clips, atlases, bundle, "sheet.png", "sheet.json", *view);
    // The provider goes away before the request settles.
    view.reset();
    rt.loop().flushMicrotasks();
    ASSERT_TRUE(f.isFailed());
    EXPECT_THROW(std::rethrow_exception(f.errorOrNull()), engine::StateError);
    // The request's reference comes back, leaving only the other controller's reference when the
    // sheet was already held.
    EXPECT_EQ(atlases.refCount("sheet.png"), alreadyHeld ? 1 : 0);
    if (other) other->dispose();
    EXPECT_EQ(atlases.liveImageCount(), 0u);
  }
  // Each failure went to its future, and none was reported as unhandled.
  EXPECT_TRUE(reported.empty());
}

TEST_F(SpriteControllerTest, AControllerKeptByAFlowMayOutliveTheViewsTickerSwitch) {
  auto mode = std::make_unique<engine::TickerMode>();
  engine::SimpleTickerProvider view(mode.get());
  // An empty handle: playing needs no atlas.
  auto controller = std::make_shared<SpriteController>(SpriteAtlasHandle(), clips, view);
  controller->play("blink");
  mode->setEnabled(false);
  mode.reset();
  // After the mode is disabled and destroyed, the controller's ticker stays muted, so pump reports
  // 0 over a full second.
  EXPECT_EQ(rt.pump(1s), 0u);  // still muted
  controller->dispose();
  controller.reset();
}

TEST_F(SpriteControllerTest, AfterDisposeNothingPlaysNotifiesOrWaits) {
  auto controller = loadController();
  int notified = 0;
  controller->addListener([&] { ++notified; });
  controller->play("wave");
  EXPECT_EQ(notified, 1);
  controller->dispose();
  // Dispose also drops every listener.
  EXPECT_FALSE(controller->hasListeners());
  // requestExit, play and resume after dispose do nothing and notify no one.
  controller->requestExit();  // as a flow's timer would
  controller->play("wave");
  controller->resume();
  EXPECT_EQ(notified, 1);
  EXPECT_FALSE(controller->isActive());
  std::vector<std::string> settled;
  controller->animator().nextLoop().then(
      [&] { settled.push_back("loop"); },
      [&](std::exception_ptr e) { settled.push_back(engine::describeException(e)); });
  controller->waitForStop().then([&] { settled.push_back("stopped"); });
  rt.loop().flushMicrotasks();
  // nextLoop fails with a bad-state error, while waitForStop still completes; they settle in the
  // order they were requested.
  EXPECT_EQ(settled, (std::vector<std::string>{"Bad state: Animator disposed", "stopped"}));
  EXPECT_EQ(rt.pump(1s), 0u);
  EXPECT_EQ(notified, 1);
}

}  // namespace
}  // namespace tuvo

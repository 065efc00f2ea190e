/*
 * Runs the overlay's method calls end to end over a fake runtime: the app side is a MethodChannel
 * on the runtime's messenger, named with the window's channel name. The window's controller
 * factory returns a RuntimeController on that same messenger, so setUp installs the window's
 * handler where app sends. invoke() sends a call, advances the fake clock so it is delivered and
 * answered, and returns the completed future. Errors come back as PlatformException and
 * notImplemented answers as MissingPluginException, which failure<E>() picks out.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QWidget>

#include "engine/platform/in_process_messenger.h"
#include "engine/platform/method_channel.h"
#include "engine/platform/plugin_registry.h"
#include "engine/testing/fake_runtime.h"
#include "runner/main_overlay_window.h"
#include "runner/native/fake_native_window.h"

using namespace tuvo;
using namespace std::chrono_literals;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

// The engine's controller over the test runtime's messenger.
class RuntimeController : public ContentController {
 public:
  // Hands out the runtime's messenger, so the window's handler and the app channel share one
  // messenger. The background colour is ignored.
  explicit RuntimeController(engine::BinaryMessenger& messenger) : _messenger(messenger) {}
  QWidget* view() override { return &_view; }
  void setBackgroundColor(const QColor&) override {}
  engine::BinaryMessenger& messenger() override { return _messenger; }
  engine::PluginRegistry& registry() override { return _registry; }

 private:
  engine::BinaryMessenger& _messenger;
  QWidget _view;
  engine::PluginRegistry _registry;
};

// Calls over the real channel, encoded and delivered as App's calls are.
class OverlayChannelTest : public ::testing::Test {
 protected:
  // rt is declared before app, so rt is built first and its messenger exists when app is
  // constructed.
  OverlayChannelTest() : app(MainOverlayWindow::kChannelName, rt.messenger()) {
    auto fake = std::make_unique<native::FakeNativeWindow>();
    native = fake.get();
    window = std::make_shared<MainOverlayWindow>(
        std::move(fake),
        [this](QWidget*) { return std::make_unique<RuntimeController>(rt.messenger()); }, nullptr);
    window->setUp();
  }

  engine::Future<EncodableValue> invoke(const std::string& method, EncodableValue arguments = {}) {
    auto future = app.invokeMethod(method, arguments);
    // One fake millisecond is enough for the message to be delivered and the reply to complete the
    // future.
    rt.elapse(1ms);
    EXPECT_TRUE(future.isCompleted()) << method;
    return future;
  }
  // The call's failure if it is an E.
  template <typename E>
  static std::optional<E> failure(const engine::Future<EncodableValue>& future) {
    // A future with no error gives nullopt, and an error of any type other than E also gives
    // nullopt.
    if (!future.errorOrNull()) return std::nullopt;
    try {
      std::rethrow_exception(future.errorOrNull());
    } catch (const E& e) {
      return e;
    } catch (...) {
    }
    return std::nullopt;
  }

  engine::test::FakeRuntime rt;
  engine::MethodChannel app;
  native::FakeNativeWindow* native;
  std::shared_ptr<MainOverlayWindow> window;
};

TEST_F(OverlayChannelTest, AppsStartUpCallsAreAnsweredAndTurnClickThroughOnAroundTheRectangle) {
  EXPECT_TRUE(invoke("showInactive").state()->slot().get().isNull());
  EXPECT_TRUE(invoke("enableClickThrough").state()->slot().get().isNull());
  // Enabling click-through before any rectangle is known gives kNoInput.
  EXPECT_EQ(native->inputRegion(), native::kNoInput);
  const auto rect =
      invoke("setInteractiveRect",
             EncodableMap{{"left", 101.0}, {"top", 153.0}, {"width", 98.0}, {"height", 147.0}});
  EXPECT_FALSE(rect.isFailed());
  EXPECT_EQ(native->inputRegion(), (native::Rect{101, 153, 98, 147}));
  EXPECT_TRUE(native->visible());

  // The right button alone is enough for isMouseButtonDown to answer true.
  native->setPressedButtons(native::kRightButtonBit);
  const auto down = invoke("isMouseButtonDown");
  ASSERT_FALSE(down.isFailed());
  EXPECT_EQ(down.state()->slot().get(), EncodableValue(true));
}

TEST_F(OverlayChannelTest, BadRectangleReachesAppAsBadArgsAndUnknownMethodsAsNotImplemented) {
  const auto bad = invoke("setInteractiveRect", EncodableMap{{"left", 1.0}});
  const auto error = failure<engine::PlatformException>(bad);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), "bad_args");
  EXPECT_EQ(error->message(), "setInteractiveRect requires left/top/width/height");
  EXPECT_TRUE(error->details().isNull());

  // "hide" has no handler case, so it arrives as MissingPluginException.
  EXPECT_TRUE(failure<engine::MissingPluginException>(invoke("hide")));
}

TEST_F(OverlayChannelTest, CallsAfterTheWindowIsGoneAreNotImplemented) {
  // After the reset, calls still reach a handler, but each one arrives as not-implemented,
  // whatever its arguments.
  window.reset();
  for (const char* method : {"enableClickThrough", "isMouseButtonDown", "setInteractiveRect"}) {
    EXPECT_TRUE(failure<engine::MissingPluginException>(invoke(method, EncodableMap{}))) << method;
  }
}

}  // namespace

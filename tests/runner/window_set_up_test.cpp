/*
 * Checks the order in which MainOverlayWindow::setUp acts, with the fake native window, the
 * controller and its messenger all appending to one shared Calls list. Because they share the
 * list, the test can compare a single interleaved sequence. Constructing the window records
 * nothing. setUp creates the controller, clears its background, sets the content view and frame,
 * makes the window clear and non-opaque, registers plug-ins with the controller's registry, and
 * then installs the channel's handler.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QWidget>

#include "engine/platform/binary_messenger.h"
#include "engine/platform/plugin_registry.h"
#include "runner/main_overlay_window.h"
#include "runner/native/fake_native_window.h"

using namespace tuvo;
using Calls = std::vector<std::string>;

namespace {

// Records what reaches it; the overlay channel installs exactly one handler here.
class RecordingMessenger : public engine::BinaryMessenger {
 public:
  // The list is shared with the controller and the native fake, so every entry lands in one
  // sequence.
  explicit RecordingMessenger(std::shared_ptr<Calls> calls) : _calls(std::move(calls)) {}
  // Answers any send at once with an empty reply. The test never sends.
  engine::Future<std::optional<engine::Bytes>> send(const std::string&, engine::Bytes) override {
    return engine::Future<std::optional<engine::Bytes>>::value(std::nullopt);
  }
  void setMessageHandler(const std::string& channel, MessageHandler handler) override {
    // Clearing a handler is recorded with " removed", so a removal would also show up in the
    // sequence.
    _calls->push_back("messenger handler " + channel + (handler ? "" : " removed"));
  }

 private:
  std::shared_ptr<Calls> _calls;
};

class RecordingController : public ContentController {
 public:
  explicit RecordingController(std::shared_ptr<Calls> calls)
      : _calls(calls), _messenger(calls), _view(std::make_unique<QWidget>()) {
    _calls->push_back("controller created");
  }
  QWidget* view() override { return _view.get(); }
  void setBackgroundColor(const QColor& color) override {
    // An alpha of 0 is recorded as "clear" and anything else as "opaque", so the expected sequence
    // shows a fully transparent background was asked for.
    _calls->push_back(color.alpha() == 0 ? "controller background clear"
                                         : "controller background opaque");
  }
  engine::BinaryMessenger& messenger() override { return _messenger; }
  engine::PluginRegistry& registry() override { return _registry; }

 private:
  std::shared_ptr<Calls> _calls;
  RecordingMessenger _messenger;
  std::unique_ptr<QWidget> _view;
  engine::PluginRegistry _registry;
};

TEST(WindowSetUpTest, EmbedsTheEngineKeepsTheFrameTurnsTransparentThenRegistersAndOpensTheChannel) {
  auto calls = std::make_shared<Calls>();
  auto fake = std::make_unique<native::FakeNativeWindow>(calls);
  // "setFrame" appears in the sequence, yet the frame afterwards equals this initial frame.
  fake->setInitialFrame({40, 200, 300, 300});
  auto* native = fake.get();
  engine::PluginRegistry* registeredWith = nullptr;
  auto window = std::make_shared<MainOverlayWindow>(
      std::move(fake), [calls](QWidget*) { return std::make_unique<RecordingController>(calls); },
      [&](engine::PluginRegistry& registry) {
        registeredWith = &registry;
        calls->push_back("register plug-ins");
      });
  // Construction alone touches neither the controller nor the native window.
  EXPECT_TRUE(calls->empty());

  window->setUp();

  EXPECT_EQ(*calls, (Calls{"controller created", "controller background clear", "setContentView",
                           "setFrame", "setOpaque false", "setBackgroundColor clear",
                           "register plug-ins", "messenger handler tuvo.zizoz/overlay"}));
  EXPECT_EQ(native->frame(), (native::Rect{40, 200, 300, 300}));
  EXPECT_EQ(registeredWith, &window->contentController()->registry());
  // The window changes nothing about click-through until the application asks.
  EXPECT_FALSE(window->clickThroughEnabled());
  // The input region is an empty optional: setUp never set one.
  EXPECT_FALSE(native->inputRegion());
}

}  // namespace

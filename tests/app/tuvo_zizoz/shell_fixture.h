#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/tuvo_zizoz/tuvo_zizoz_overlay_channel.h"
#include "app/widgets/dialogue/dialogue_line.h"
#include "engine/platform/engine_context.h"
#include "engine/platform/method_channel.h"
#include "engine/platform/plugin_registry.h"
#include "engine/testing/fake_display_service.h"
#include "engine/testing/fake_preference_store.h"
#include "engine/testing/fake_runtime.h"
#include "engine/testing/fake_tray_service.h"
#include "engine/testing/fake_window_service.h"
#include "tests/app/test_services.h"

namespace tuvo::fixtures {

// Whether `sequence` is one of the pool's.
inline bool contains(const DialoguePool& pool, const DialogueSequence& sequence) {
  return std::find(pool.begin(), pool.end(), sequence) != pool.end();
}

// A window that tells its listeners about every move, its own included, as a real one does.
class MovingWindowService : public engine::test::FakeWindowService {
 public:
  engine::Future<void> setPosition(engine::Point p) override {
    auto done = FakeWindowService::setPosition(p);
    simulateMove(p);
    return done;
  }
};

// The host's end of the overlay channel: records each call and answers as told (success with
// null unless a method has its own answer).
class FakeOverlayHost {
 public:
  using Answer = std::function<void(const engine::MethodCall&, engine::MethodReply&)>;

  explicit FakeOverlayHost(engine::BinaryMessenger& messenger)
      : _channel(TuvoZizozOverlayChannel::kChannelName, messenger) {
    _channel.setMethodCallHandler(
        [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodReply> reply) {
          calls.push_back(call);
          auto it = answers.find(call.method);
          if (it != answers.end()) {
            it->second(call, *reply);
          } else {
            reply->success();
          }
        });
  }
  ~FakeOverlayHost() { _channel.setMethodCallHandler(nullptr); }

  std::vector<std::string> methods() const {
    std::vector<std::string> names;
    for (const auto& c : calls) names.push_back(c.method);
    return names;
  }

  std::vector<engine::MethodCall> calls;
  std::map<std::string, Answer> answers;

 private:
  engine::MethodChannel _channel;
};

// The shell's platform on virtual time: fake window, display, tray and preference services, the
// test's own lifecycle, exit and sprite sheets (`services()` hands them out together), and a
// fake host on the overlay channel.
class ShellFixture : public ::testing::Test {
 protected:
  // The services of this test, with the fakes it holds now (a test may replace one first).
  AppServices services() { return own.services(window, displays, tray, store); }

  // What the engine hands App's entry point: the fakes it holds now registered in `registry`,
  // the runtime's messenger, this test's lifecycle, exit and assets, and `view` to show App in.
  engine::EngineContext engineContext(QWidget* view) {
    registry.registerService<engine::WindowService>(engine::kWindowServiceName, window);
    registry.registerService<engine::DisplayService>(engine::kDisplayServiceName, displays);
    registry.registerService<engine::TrayService>(engine::kTrayServiceName, tray);
    registry.registerService<engine::PreferenceStore>(engine::kPreferenceStoreName, store);
    engine::EngineContext context;
    context.messenger = &rt.messenger();
    context.view = view;
    context.window = view;
    context.plugins = &registry;
    context.lifecycle = &own.lifecycle;
    context.exit = &own.exit;
    context.assets = &own.assets;
    return context;
  }

  // Runs `future` on virtual time until it settles (at most `limit`).
  template <typename T>
  engine::Future<T> settle(engine::Future<T> future,
                           engine::Duration limit = std::chrono::seconds(10)) {
    const auto step = std::chrono::milliseconds(1);
    for (engine::Duration spent{0}; !future.isCompleted() && spent < limit; spent += step) {
      rt.elapse(step);
    }
    EXPECT_TRUE(future.isCompleted()) << "the operation did not settle";
    return future;
  }

  // Settles `future`, expects it to succeed and gives its value.
  template <typename T>
  T run(engine::Future<T> future) {
    future = settle(future);
    if (!future.isCompleted() || future.isFailed()) {
      future.ignore();
      // Ends the test, which reports the error.
      std::rethrow_exception(future.errorOrNull()
                                 ? future.errorOrNull()
                                 : std::make_exception_ptr(engine::StateError("did not settle")));
    }
    if constexpr (!std::is_void_v<T>) return future.state()->slot().get();
  }

  engine::test::FakeRuntime rt;
  std::shared_ptr<engine::test::FakeWindowService> window =
      std::make_shared<engine::test::FakeWindowService>();
  std::shared_ptr<engine::test::FakeDisplayService> displays =
      std::make_shared<engine::test::FakeDisplayService>();
  std::shared_ptr<engine::test::FakeTrayService> tray =
      std::make_shared<engine::test::FakeTrayService>();
  std::shared_ptr<engine::test::FakePreferenceStore> store =
      std::make_shared<engine::test::FakePreferenceStore>();
  FakeOverlayHost host{rt.messenger()};
  test::TestServices own{rt.messenger()};
  engine::PluginRegistry registry;
};

}  // namespace tuvo::fixtures

#include "engine/qt/view_controller.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "engine/core/frame_scheduler.h"
#include "engine/platform/in_process_messenger.h"
#include "engine/platform/plugin_registry.h"
#include "engine/testing/fake_runtime.h"
#include "tests/engine/platform/fake_app/fake_app_record.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

class ViewControllerTest : public ::testing::Test {
 protected:
  ~ViewControllerTest() override { PluginRegistry::instance().clear(); }

  std::unique_ptr<ViewController> start(const std::string& library) {
    auto controller =
        std::make_unique<ViewController>(&window, ViewController::Options{library, &rt.loop()});
    QObject::connect(controller.get(), &ViewController::appStarted,
                     [this] { log.push_back("started"); });
    QObject::connect(controller.get(), &ViewController::appFailed,
                     [this](const QString& m) { log.push_back("failed: " + m.toStdString()); });
    return controller;
  }
  std::shared_ptr<FakeAppRecord> record() const {
    return PluginRegistry::instance().lookup<FakeAppRecord>(kFakeAppRecord);
  }

  test::FakeRuntime rt;
  QWidget window;
  std::vector<std::string> log;
};

TEST_F(ViewControllerTest, StartsTheRuntimeThenCallsAppInALaterTaskWithTheContext) {
  auto controller = start(FAKE_APP_PATH);
  EXPECT_EQ(&BinaryMessenger::current(), &controller->messenger());
  EXPECT_EQ(&FrameScheduler::current(), &controller->scheduler());
  EXPECT_EQ(record(), nullptr) << "App ran before the host finished its set-up";

  rt.elapse(0us);
  ASSERT_NE(record(), nullptr);
  EXPECT_EQ(record()->calls, 1);
  const EngineContext& context = controller->context();
  EXPECT_EQ(record()->context, &context);
  EXPECT_EQ(context.messenger, &controller->messenger());
  EXPECT_EQ(context.view, controller.get());
  EXPECT_EQ(context.window, &window);
  EXPECT_EQ(context.plugins, &PluginRegistry::instance());
  EXPECT_EQ(controller->parentWidget(), &window);
  EXPECT_TRUE(controller->appRunning());
  EXPECT_EQ(controller->startError(), std::nullopt);
  EXPECT_EQ(log, std::vector<std::string>{"started"});
}

TEST_F(ViewControllerTest, AMissingAppLibraryIsAStartErrorAndNothingRuns) {
  auto controller = start("/nonexistent/libApp.so");
  ASSERT_TRUE(controller->startError().has_value());
  EXPECT_EQ(controller->startError()->rfind("Cannot load App library /nonexistent/libApp.so: ", 0),
            0u);
  EXPECT_EQ(rt.loop().pendingTimerCount(), 0u);
  EXPECT_FALSE(controller->appRunning());
}

TEST_F(ViewControllerTest, AnEntryPointThatFailsIsReportedThroughAppFailed) {
  PluginRegistry::instance().registerService(kFakeAppRecord,
                                             std::make_shared<FakeAppRecord>(FakeAppRecord{0, 2}));
  auto controller = start(FAKE_APP_PATH);
  rt.elapse(0us);
  EXPECT_EQ(log, std::vector<std::string>{"failed: App entry point tuvo_app_main returned 2"});
  EXPECT_EQ(controller->startError(), "App entry point tuvo_app_main returned 2");
  EXPECT_FALSE(controller->appRunning());
}

TEST_F(ViewControllerTest, GoingAwayRemovesAppsViewsAndGivesBackThePreviousRuntime) {
  auto controller = start(FAKE_APP_PATH);
  rt.elapse(0us);
  bool childGone = false;
  InProcessMessenger* messenger = &controller->messenger();
  auto* appView = new QWidget(controller.get());
  QObject::connect(appView, &QObject::destroyed, [&] {
    childGone = true;
    // App's views may still reach the runtime while they go.
    EXPECT_EQ(&BinaryMessenger::current(), messenger);
  });
  controller.reset();
  EXPECT_TRUE(childGone);
  EXPECT_EQ(&BinaryMessenger::current(), &rt.messenger());
  EXPECT_EQ(&FrameScheduler::current(), &rt.scheduler());
  EXPECT_EQ(&EventLoop::current(), &rt.loop());
}

TEST_F(ViewControllerTest, ControllerDestroyedBeforeAppStartsNeverCallsIt) {
  start(FAKE_APP_PATH).reset();
  rt.elapse(0us);
  EXPECT_EQ(record(), nullptr);
  EXPECT_TRUE(log.empty());
}

}  // namespace

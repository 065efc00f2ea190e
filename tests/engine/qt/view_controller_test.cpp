/*
 * Tests ViewController, which loads an App shared library into a Qt widget, sets up a messenger,
 * frame scheduler, plugin registry, lifecycle, exit and assets for it, and calls the App's entry
 * point in a later task on the runtime's event loop. FakeRuntime supplies that loop, and
 * elapse(0us) runs the pending start task. The fake App notes its calls in a FakeAppRecord in the
 * controller's registry under kFakeAppRecord; the tests read that record back, and a record
 * registered before the task runs lets a test choose what the entry point returns. Outcomes reach
 * the tests through the appStarted and appFailed signals, which start() writes to log.
 */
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
  // Both signals are connected before the controller is returned, so an outcome of the later start
  // task is always logged.
  std::unique_ptr<ViewController> start(const std::string& library) {
    auto controller =
        std::make_unique<ViewController>(&window, ViewController::Options{library, &rt.loop()});
    QObject::connect(controller.get(), &ViewController::appStarted,
                     [this] { log.push_back("started"); });
    QObject::connect(controller.get(), &ViewController::appFailed,
                     [this](const QString& m) { log.push_back("failed: " + m.toStdString()); });
    return controller;
  }
  // What the fake App noted in the registry of `controller`.
  static std::shared_ptr<FakeAppRecord> record(ViewController& controller) {
    // Null while nothing is registered under kFakeAppRecord, which is how a test tells that the
    // App has not run yet.
    return controller.registry().lookup<FakeAppRecord>(kFakeAppRecord);
  }

  test::FakeRuntime rt;
  QWidget window;
  std::vector<std::string> log;
};

TEST_F(ViewControllerTest, StartsTheRuntimeThenCallsAppInALaterTaskWithTheContext) {
  auto controller = start(FAKE_APP_PATH);
  // The controller's messenger and scheduler are current as soon as it is constructed, before the
  // App is called.
  EXPECT_EQ(&BinaryMessenger::current(), &controller->messenger());
  EXPECT_EQ(&FrameScheduler::current(), &controller->scheduler());
  EXPECT_EQ(record(*controller), nullptr) << "App ran before the host finished its set-up";

  // Advances no time but runs the tasks already due, here the one that calls the App.
  rt.elapse(0us);
  ASSERT_NE(record(*controller), nullptr);
  EXPECT_EQ(record(*controller)->calls, 1);
  const EngineContext& context = controller->context();
  EXPECT_EQ(record(*controller)->context, &context);
  EXPECT_EQ(context.messenger, &controller->messenger());
  EXPECT_EQ(context.view, controller.get());
  EXPECT_EQ(context.window, &window);
  EXPECT_EQ(context.plugins, &controller->registry());
  EXPECT_EQ(context.lifecycle, &controller->lifecycle());
  EXPECT_EQ(context.exit, &controller->appExit());
  EXPECT_EQ(context.assets, &controller->assets());
  EXPECT_EQ(context.assets->directory(), executableDirectory());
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
  // A library that cannot load queues no start task, so nothing would call the App later.
  EXPECT_EQ(rt.loop().pendingTimerCount(), 0u);
  EXPECT_FALSE(controller->appRunning());
}

TEST_F(ViewControllerTest, AnEntryPointThatFailsIsReportedThroughAppFailed) {
  auto controller = start(FAKE_APP_PATH);
  // Registered before the start task runs; with this record the entry point returns 2, which the
  // controller turns into appFailed and keeps as startError.
  controller->registry().registerService(kFakeAppRecord,
                                         std::make_shared<FakeAppRecord>(FakeAppRecord{0, 2}));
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
  const AppLifecycle* lifecycle = &controller->lifecycle();
  auto service = std::make_shared<int>(0);
  controller->registry().registerService("test.service", service);
  const std::weak_ptr<int> serviceAlive = service;
  // The test drops its own reference, so only the registry keeps the service alive and its expiry
  // shows when the registry went.
  service.reset();
  auto* appView = new QWidget(controller.get());
  // This runs during the controller's destruction: the App's child views go while the controller's
  // messenger is still current, the lifecycle already says detached, and the registered services
  // are still alive.
  QObject::connect(appView, &QObject::destroyed, [&] {
    childGone = true;
    // App's views may still reach the runtime while they go, and know that the engine goes.
    EXPECT_EQ(&BinaryMessenger::current(), messenger);
    EXPECT_EQ(lifecycle->state(), AppLifecycleState::detached);
    EXPECT_FALSE(serviceAlive.expired());
  });
  // Destroys the child view first, as the handler above checks, then the registry; afterwards the
  // runtime's own messenger, scheduler and loop are current again.
  controller.reset();
  EXPECT_TRUE(childGone);
  EXPECT_TRUE(serviceAlive.expired()) << "the registered services went with the controller";
  EXPECT_EQ(&BinaryMessenger::current(), &rt.messenger());
  EXPECT_EQ(&FrameScheduler::current(), &rt.scheduler());
  EXPECT_EQ(&EventLoop::current(), &rt.loop());
}

TEST_F(ViewControllerTest, AnExitTheHostBringsIsTheOneAppIsHanded) {
  AppExit hostExit;
  ViewController controller(
      &window,
      ViewController::Options{
          .appLibraryPath = FAKE_APP_PATH, .loop = &rt.loop(), .loadApp = true, .exit = &hostExit});
  EXPECT_EQ(&controller.appExit(), &hostExit);
  EXPECT_EQ(controller.context().exit, &hostExit);
}

TEST_F(ViewControllerTest, ControllerDestroyedBeforeAppStartsNeverCallsIt) {
  // The fake App notes its calls in the registry it is handed; this one outlives the controller.
  auto calls = std::make_shared<FakeAppRecord>();
  auto controller = start(FAKE_APP_PATH);
  // Registered before the start task runs; destroying the controller next drops that task, so the
  // record shows no calls and no signal is logged.
  controller->registry().registerService(kFakeAppRecord, calls);
  controller.reset();
  rt.elapse(0us);
  EXPECT_EQ(calls->calls, 0);
  EXPECT_TRUE(log.empty());
}

}  // namespace

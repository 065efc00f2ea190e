#include "runner/application_main.h"

#include <QApplication>
#include <cstring>

#include "engine/core/event_loop.h"
#include "engine/core/frame_scheduler.h"
#include "engine/qt/qt_event_loop.h"
#include "runner/engine_content_controller.h"
#include "runner/generated_plugin_registrant.h"
#include "runner/main_interface.h"
#include "runner/overlay_test_hook.h"

namespace tuvo {

namespace {

bool hasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], flag) == 0) return true;
  }
  return false;
}

}  // namespace

int applicationMain(int argc, char** argv) {
  // The window's position and its input region need X11; under Wayland this is XWayland.
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);

  engine::QtEventLoop loop;
  engine::EventLoop::setCurrent(&loop);
  engine::FrameScheduler scheduler(loop);
  engine::FrameScheduler::setCurrent(&scheduler);

  MainInterface interface = loadMainInterface(makeEngineContentController, registerPlatformPlugins);
  application.setQuitOnLastWindowClosed(
      interface.delegate->applicationShouldTerminateAfterLastWindowClosed());

  if (hasFlag(argc, argv, kTestClickThroughFlag)) {
    ContentController* controller = interface.window->contentController();
    startOverlayTestHook(controller->messenger(), controller->view());
  }

  const int code = application.exec();
  interface.window.reset();
  engine::FrameScheduler::setCurrent(nullptr);
  engine::EventLoop::setCurrent(nullptr);
  return code;
}

}  // namespace tuvo

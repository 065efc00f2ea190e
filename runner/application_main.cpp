#include "runner/application_main.h"

#include <QApplication>
#include <cstdio>
#include <memory>
#include <optional>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/core/app_exit.h"
#include "engine/platform/in_process_messenger.h"
#include "engine/platform/plugin_registry.h"
#include "engine/qt/engine_stats.h"
#include "runner/engine_content_controller.h"
#include "runner/generated_plugin_registrant.h"
#include "runner/main_interface.h"
#include "runner/quit_signals.h"
#include "runner/start_checks.h"

namespace tuvo {

int applicationMain(int argc, char** argv, const HostOptions& options) {
  // First of all: from here on a logout or Ctrl-C ends the process with 0, at once while nothing
  // has started, later through the engine as App's own quit does.
  auto quitSignals = std::make_unique<QuitSignalCatcher>(QuitSignalCatcher::Mode::exitAtOnce);
#if defined(__GLIBC__)
  // Sheets are megabytes each and come and go with the character. A fixed threshold keeps such
  // blocks in their own mappings, given back when freed; glibc's moving threshold would take
  // later ones from the heap, which keeps what it once held.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  // The window's position and its input region need X11; under Wayland this is XWayland.
  // Tests may still choose another platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  // The window repaints a few small areas a second. Through shared memory Qt's X11 backing
  // store waits for the X server (a round trip through its reader thread) before each repaint;
  // the few kilobytes sent over the socket need no answer. Qt's own event dispatcher polls
  // fewer descriptors per wake-up than GLib's. Either can still be chosen in the environment.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
  // Held until the process ends.
  std::unique_ptr<InstanceLock> instanceLock;
  if (const std::optional<int> code = checkBeforeStart(argc, argv, instanceLock)) return *code;
  // A signal from now on waits for the loop.
  quitSignals->setMode(QuitSignalCatcher::Mode::record);
  QApplication application(argc, argv);
  // The host's: the engine hands it to App, the quit signals reach App through it, and it
  // outlives the engine, which may still be asked to quit while it goes.
  engine::AppExit appExit;
  const QuitSignalRoute quitSignalRoute(std::move(quitSignals), appExit);
  appExit.setQuitter([](int code) { QApplication::exit(code); });

  engine::ViewController* viewController = nullptr;
  auto makeController = [&viewController, &options, &appExit](QWidget* window) {
    auto controller = std::make_unique<EngineContentController>(
        window, engine::ViewController::Options{.appLibraryPath = options.appLibraryPath,
                                                .loop = nullptr,
                                                .loadApp = options.loadApp,
                                                .exit = &appExit});
    viewController = &controller->viewController();
    return controller;
  };
  auto registerPlugins = [&viewController](engine::PluginRegistry& registry) {
    registerPlatformPlugins(registry, viewController->context().window, viewController->assets());
  };
  MainInterface interface = loadMainInterface(makeController, registerPlugins);
  QApplication::setQuitOnLastWindowClosed(
      interface.delegate->applicationShouldTerminateAfterLastWindowClosed());

  if (viewController->startError()) {
    std::fprintf(stderr, "%s\n", viewController->startError()->c_str());
    appExit.reset();
    interface.window.reset();
    return 1;
  }
  QObject::connect(viewController, &engine::ViewController::appFailed, &application,
                   [](const QString& message) {
                     std::fprintf(stderr, "%s\n", qPrintable(message));
                     QApplication::exit(1);
                   });
  if (options.exitAfterStart) {
    QObject::connect(viewController, &engine::ViewController::appStarted, &application,
                     [] { QApplication::exit(0); });
  }
  // Off unless TUVO_STATS is set (bench/desktop_cost.sh).
  engine::EngineStats::installFromEnvironment(*viewController);
  if (options.afterStart) options.afterStart(*viewController);
  // App shows the window itself ("showInactive") once it has placed it.
  const int code = QApplication::exec();
  // App's quit handler belongs to views that are about to go.
  appExit.reset();
  // The window with the engine, all before the application object: the engine takes App's views
  // down first, then the services (they hold the window and Qt objects).
  interface.window.reset();
  return code;
}

}  // namespace tuvo

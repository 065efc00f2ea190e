#include "engine/qt/view_controller.h"

#include <QGuiApplication>

#include "engine/core/frame_scheduler.h"
#include "engine/platform/app_loader.h"
#include "engine/platform/in_process_messenger.h"
#include "engine/qt/qt_event_loop.h"

namespace engine {
namespace {

AppLifecycleState lifecycleState(Qt::ApplicationState state) {
  switch (state) {
    case Qt::ApplicationActive:
      return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
      return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
      return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
      break;
  }
  return AppLifecycleState::paused;
}

}  // namespace

ViewController::ViewController(QWidget* window, Options options) : QWidget(window) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);

  if (options.loop) {
    _loop = options.loop;
  } else {
    _ownLoop = std::make_unique<QtEventLoop>();
    _loop = _ownLoop.get();
  }
  _loopScope.install(_loop);
  _scheduler = std::make_unique<FrameScheduler>(*_loop);
  _schedulerScope.install(_scheduler.get());
  _messenger = std::make_unique<InProcessMessenger>();
  _messengerScope.install(_messenger.get());
  if (options.exit) {
    _exit = options.exit;
  } else {
    _ownExit = std::make_unique<AppExit>();
    _exit = _ownExit.get();
  }

  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    _lifecycle.setState(lifecycleState(QGuiApplication::applicationState()));
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { _lifecycle.setState(lifecycleState(state)); });
  }

  _context.messenger = _messenger.get();
  _context.view = this;
  _context.window = window;
  _context.plugins = &_plugins;
  _context.lifecycle = &_lifecycle;
  _context.exit = _exit;
  _context.assets = &_assets;

  if (!options.loadApp) return;
  startApp(options.appLibraryPath.empty() ? executableDirectory() + "/" + kAppLibraryName
                                          : options.appLibraryPath);
}

ViewController::~ViewController() {
  if (_startTimer) _loop->cancelTimer(_startTimer);
  // The views learn that the engine is going (and so nothing is left to save to) before they go.
  _lifecycle.setState(AppLifecycleState::detached);
  // App's views go while the runtime they may still call into exists.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    delete child;
  }
  // Then the services (they hold the window and Qt objects); what their end settles still runs
  // on the loop below.
  _plugins.clear();
  // The loop it made has stopped running: what still waits on it ends now, while the loop is
  // current. A loop a test passed in stays the test's.
  if (_ownLoop) {
    _ownLoop->shutdown();
  } else {
    _loop->drainMicrotasks();
  }
}

void ViewController::startApp(const std::string& libraryPath) {
  const AppEntryResolution resolved = resolveAppEntryPoint(libraryPath);
  if (!resolved.entry) {
    _startError = resolved.error;
    return;
  }
  const AppEntryPoint entry = resolved.entry;
  _startTimer = _loop->addTimer(_loop->nowMicros(), [this, entry] {
    _startTimer = 0;
    _startError = callAppEntryPoint(entry, &_context);
    if (_startError) {
      emit appFailed(QString::fromStdString(*_startError));
    } else {
      _appRunning = true;
      emit appStarted();
    }
  });
}

}  // namespace engine

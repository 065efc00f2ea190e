#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/app_exit.h"
#include "engine/core/app_lifecycle.h"
#include "engine/core/asset_bundle.h"
#include "engine/core/event_loop.h"
#include "engine/core/frame_scheduler.h"
#include "engine/core/scoped_current.h"
#include "engine/platform/binary_messenger.h"
#include "engine/platform/engine_context.h"
#include "engine/platform/plugin_registry.h"

namespace engine {

class InProcessMessenger;
class QtEventLoop;

// The engine's view: the widget the host's window shows as its content, with a transparent
// background. Creating it starts the engine and App:
//
//  1. installs the runtime as the process's current one: a QtEventLoop (EventLoop::current()),
//     a FrameScheduler on it (FrameScheduler::current()) and an InProcessMessenger
//     (BinaryMessenger::current()); makes the services App is handed in the EngineContext:
//     the plug-in registry (empty: the host registers its services), the application
//     lifecycle (following QGuiApplication's application state), the exit (unless the host
//     brings its own) and the asset bundle next to the executable;
//  2. opens App's library (by default libApp.so next to the executable) and resolves its
//     entry point; a failure is kept in `startError()` and nothing else happens;
//  3. posts the call of the entry point as the loop's first task, so the host finishes its
//     window set-up (plug-ins, channel handlers) before App's code runs. Then it emits
//     `appStarted()`, or `appFailed(message)` when the entry point fails (and keeps the
//     message in `startError()`).
//
// Destroying it reports the lifecycle `detached`, removes App's views, lets go of the
// registered services, shuts down the loop it made (EventLoop::shutdown), then uninstalls the
// runtime it installed.
class ViewController : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    // Empty: kAppLibraryName in executableDirectory().
    std::string appLibraryPath;
    // Tests pass their fake loop; nullptr makes the controller own a QtEventLoop.
    EventLoop* loop = nullptr;
    // False: start the engine without App (the host's end-to-end tests play App's part).
    bool loadApp = true;
    // The host's exit, which must outlive the controller; nullptr makes the controller own one.
    AppExit* exit = nullptr;
  };

  explicit ViewController(QWidget* window, Options options);
  explicit ViewController(QWidget* window) : ViewController(window, Options{}) {}
  ~ViewController() override;

  // Why App could not be loaded or started; nullopt while all is well.
  const std::optional<std::string>& startError() const { return _startError; }
  // The entry point ran and returned 0.
  bool appRunning() const { return _appRunning; }

  InProcessMessenger& messenger() { return *_messenger; }
  EngineContext& context() { return _context; }
  FrameScheduler& scheduler() { return *_scheduler; }
  PluginRegistry& registry() { return _plugins; }
  AppLifecycle& lifecycle() { return _lifecycle; }
  AppExit& appExit() { return *_exit; }
  const AssetBundle& assets() const { return _assets; }

 signals:
  void appStarted();
  void appFailed(const QString& message);

 private:
  void startApp(const std::string& libraryPath);

  // Members go in reverse order: each runtime piece is taken out (the previous one put
  // back) before it is destroyed, the messenger first and the loop last.
  std::unique_ptr<QtEventLoop> _ownLoop;
  EventLoop* _loop = nullptr;
  ScopedCurrent<EventLoop> _loopScope;
  std::unique_ptr<FrameScheduler> _scheduler;
  ScopedCurrent<FrameScheduler> _schedulerScope;
  std::unique_ptr<InProcessMessenger> _messenger;
  ScopedCurrent<BinaryMessenger> _messengerScope;
  AppLifecycle _lifecycle;
  std::unique_ptr<AppExit> _ownExit;
  AppExit* _exit = nullptr;
  AssetBundle _assets{executableDirectory()};
  PluginRegistry _plugins;
  EngineContext _context;
  std::optional<std::string> _startError;
  bool _appRunning = false;
  std::uint64_t _startTimer = 0;
};

}  // namespace engine

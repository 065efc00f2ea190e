#pragma once

class QWidget;

namespace engine {

class AppExit;
class AppLifecycle;
class AssetBundle;
class BinaryMessenger;
class PluginRegistry;

// What the engine hands to App's entry point, `extern "C" int tuvo_app_main(void* engine)`:
// `engine` points at one of these, owned by the engine's view controller and valid for as
// long as it exists. What it points to is the view controller's too (the exit may be the
// host's), and lives as long: App keeps the pointers (and takes the services out of the
// registry), never copies of the objects.
struct EngineContext {
  // The messenger between App and the host (also BinaryMessenger::current()).
  BinaryMessenger* messenger = nullptr;
  // The view App draws in: the view controller, the content of the host's window. App's
  // root view becomes its child.
  QWidget* view = nullptr;
  // The host's top-level window that holds `view`.
  QWidget* window = nullptr;
  // The platform services the host registered.
  PluginRegistry* plugins = nullptr;
  // The application's lifecycle; `detached` once the view controller is going.
  AppLifecycle* lifecycle = nullptr;
  // How App ends the process, and how the desktop's requests to end reach App.
  AppExit* exit = nullptr;
  // App's assets, next to the executable.
  const AssetBundle* assets = nullptr;
};

}  // namespace engine

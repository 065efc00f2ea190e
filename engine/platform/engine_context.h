#pragma once

class QWidget;

namespace engine {

class BinaryMessenger;
class PluginRegistry;

// What the engine hands to App's entry point, `extern "C" int tuvo_app_main(void* engine)`:
// `engine` points at one of these, owned by the engine's view controller and valid for as
// long as it exists. App keeps the pointer, never a copy of what it points to.
struct EngineContext {
  // The messenger between App and the host (also BinaryMessenger::current()).
  BinaryMessenger* messenger = nullptr;
  // The view App draws in: the view controller, the content of the host's window. App's
  // root view becomes its child.
  QWidget* view = nullptr;
  // The host's top-level window that holds `view`.
  QWidget* window = nullptr;
  // The platform services the host registered (PluginRegistry::instance()).
  PluginRegistry* plugins = nullptr;
};

}  // namespace engine

#pragma once

#include <functional>
#include <memory>

class QColor;
class QWidget;

namespace engine {
class BinaryMessenger;
class PluginRegistry;
}  // namespace engine

namespace tuvo {

// What the overlay window needs of the engine's view controller: the view it shows, a
// background colour, its engine's message transport, and its engine's plug-in registry (the one
// the engine hands to App).
class ContentController {
 public:
  virtual ~ContentController() = default;
  virtual QWidget* view() = 0;
  virtual void setBackgroundColor(const QColor& color) = 0;
  virtual engine::BinaryMessenger& messenger() = 0;
  virtual engine::PluginRegistry& registry() = 0;
};

// Creates the controller for the host window `window`; creating it starts the engine, which
// loads App and runs it.
using ContentControllerFactory = std::function<std::unique_ptr<ContentController>(QWidget* window)>;

// Registers every platform plug-in of the build with the registry.
using PluginRegistration = std::function<void(engine::PluginRegistry& registry)>;

}  // namespace tuvo

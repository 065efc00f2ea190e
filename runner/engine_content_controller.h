#pragma once

#include <memory>

#include "engine/qt/view_controller.h"
#include "runner/content_controller.h"

namespace tuvo {

// The engine's view controller as the overlay window's content. Owns the controller's widget
// (a child of the host window) and deletes it first when it goes away.
class EngineContentController : public ContentController {
 public:
  // `options`: what the engine loads (App, by default from next to the executable).
  explicit EngineContentController(QWidget* window, engine::ViewController::Options options = {});

  QWidget* view() override { return _controller.get(); }
  void setBackgroundColor(const QColor& color) override;
  engine::BinaryMessenger& messenger() override;
  engine::PluginRegistry& registry() override;

  engine::ViewController& viewController() { return *_controller; }

 private:
  // A child of the host window; removes itself from it when it goes first, as it does here.
  std::unique_ptr<engine::ViewController> _controller;
};

}  // namespace tuvo

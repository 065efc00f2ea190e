#include "runner/engine_content_controller.h"

#include <QColor>
#include <QPalette>

#include "engine/platform/in_process_messenger.h"
#include "engine/platform/plugin_registry.h"

namespace tuvo {

EngineContentController::EngineContentController(QWidget* window, bool loadApp)
    : _controller(std::make_unique<engine::ViewController>(
          window, engine::ViewController::Options{
                      .appLibraryPath = {}, .loop = nullptr, .loadApp = loadApp})) {}

void EngineContentController::setBackgroundColor(const QColor& color) {
  QPalette palette = _controller->palette();
  palette.setColor(QPalette::Window, color);
  _controller->setPalette(palette);
  _controller->setAutoFillBackground(color.alpha() != 0);
}

engine::BinaryMessenger& EngineContentController::messenger() {
  return _controller->messenger();
}

engine::PluginRegistry& EngineContentController::registry() {
  return *_controller->context().plugins;
}

}  // namespace tuvo

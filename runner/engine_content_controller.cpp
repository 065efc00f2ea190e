/*
 * Adapts the engine's view controller to ContentController. The controller is itself the view, so
 * background colour, messenger and registry all go straight to that one widget that the unique_ptr
 * owns.
 */
#include "runner/engine_content_controller.h"

#include <QColor>
#include <QPalette>
#include <utility>

#include "engine/platform/in_process_messenger.h"

namespace tuvo {

// Building the ViewController inside the window is what starts the engine.
EngineContentController::EngineContentController(QWidget* window,
                                                 engine::ViewController::Options options)
    : _controller(std::make_unique<engine::ViewController>(window, std::move(options))) {}

// The colour goes into the palette's Window role. Auto-fill is turned on only for a colour with
// some alpha, so Qt::transparent leaves the widget painting no background of its own.
void EngineContentController::setBackgroundColor(const QColor& color) {
  QPalette palette = _controller->palette();
  palette.setColor(QPalette::Window, color);
  _controller->setPalette(palette);
  _controller->setAutoFillBackground(color.alpha() != 0);
}

// Both accessors forward to the controller, so they hand out the engine's own transport and
// registry.
engine::BinaryMessenger& EngineContentController::messenger() {
  return _controller->messenger();
}

engine::PluginRegistry& EngineContentController::registry() {
  return _controller->registry();
}

}  // namespace tuvo

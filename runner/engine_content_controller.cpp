#include "runner/engine_content_controller.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

#include "engine/platform/in_process_messenger.h"
#include "engine/platform/plugin_registry.h"

namespace tuvo {

namespace {

// Until the engine's view controller is in: an empty view and an in-process messenger.
class InterimController : public ContentController {
 public:
  InterimController() : _view(std::make_unique<QWidget>()) {}
  QWidget* view() override { return _view.get(); }
  void setBackgroundColor(const QColor& color) override {
    QPalette palette = _view->palette();
    palette.setColor(QPalette::Window, color);
    _view->setPalette(palette);
  }
  engine::BinaryMessenger& messenger() override { return _messenger; }
  engine::PluginRegistry& registry() override { return engine::PluginRegistry::instance(); }

 private:
  std::unique_ptr<QWidget> _view;
  engine::InProcessMessenger _messenger;
};

}  // namespace

std::unique_ptr<ContentController> makeEngineContentController() {
  return std::make_unique<InterimController>();
}

}  // namespace tuvo

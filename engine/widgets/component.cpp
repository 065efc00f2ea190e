#include "engine/widgets/component.h"

#include <QEvent>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/frame_scheduler.h"
#include "engine/core/scope_exit.h"

namespace engine {

// The set of dirty components and the persistent frame callback that rebuilds them. One
// callback per scheduler: a test runtime brings its own scheduler, so the callback is added
// again when the current scheduler is another one than the one it was added to.
class BuildOwner {
 public:
  static BuildOwner& instance() {
    static BuildOwner owner;
    return owner;
  }

  void add(Component* component) {
    _dirty.push_back(component);
    // Made dirty by a build of this frame: the running flush takes it up.
    if (_flushing || !FrameScheduler::hasCurrent()) return;
    FrameScheduler& scheduler = FrameScheduler::current();
    if (&scheduler != _scheduler || _schedulerToken.expired()) {
      _scheduler = &scheduler;
      _schedulerToken = scheduler.lifetime();
      scheduler.addPersistentFrameCallback([](Duration) { BuildOwner::instance().flush(); });
    }
    scheduler.scheduleFrame();
  }

  void remove(Component* component) {
    _dirty.erase(std::remove(_dirty.begin(), _dirty.end(), component), _dirty.end());
  }

  void flush() {
    if (_flushing) return;
    _flushing = true;
    const ScopeExit reset([this] { _flushing = false; });
    while (!_dirty.empty()) {
      // The shallowest dirty component first: a parent's build may update, create or remove
      // the children that are dirty too. Children created by it join the list and are built
      // in this same pass.
      auto next = std::min_element(_dirty.begin(), _dirty.end(),
                                   [](Component* a, Component* b) { return depth(a) < depth(b); });
      Component* component = *next;
      _dirty.erase(next);
      component->performBuild();
    }
  }

 private:
  static int depth(const QWidget* widget) {
    int d = 0;
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) ++d;
    return d;
  }

  std::vector<Component*> _dirty;
  FrameScheduler* _scheduler = nullptr;
  Lifetime::Token _schedulerToken;
  bool _flushing = false;
};

Component::Component(QWidget* parent) : QWidget(parent) {}

Component::~Component() {
  if (_dirty) BuildOwner::instance().remove(this);
}

void Component::markNeedsBuild() {
  if (_dirty) return;
  _dirty = true;
  BuildOwner::instance().add(this);
}

void Component::flushBuilds() {
  BuildOwner::instance().flush();
}

void Component::performBuild() {
  _dirty = false;
  ++_buildCount;
  build();
  performLayout();
}

// A hidden widget hears of a new size only once it is shown, yet what it holds must be in place
// before (a grab() paints it, a test measures it): the subtree of a hidden child component is
// laid out with its parent.
void Component::performLayout() {
  layoutChildren();
  for (QObject* child : children()) {
    auto* component = dynamic_cast<Component*>(child);
    if (component && !component->isVisible()) component->performLayout();
  }
}

void Component::setFillsParent(bool fills) {
  if (fills == _fillsParent) return;
  _fillsParent = fills;
  QWidget* parent = parentWidget();
  if (!parent) return;
  // A parent that is no component lays nothing out: the component follows its resizes itself.
  if (!dynamic_cast<Component*>(parent)) {
    if (fills) {
      parent->installEventFilter(this);
    } else {
      parent->removeEventFilter(this);
    }
  }
  if (fills) fillParent();
}

void Component::fillParent() {
  setGeometry(parentWidget()->rect());
  if (!isVisible()) performLayout();
}

void Component::layoutChildren() {
  for (QObject* child : children()) {
    auto* component = dynamic_cast<Component*>(child);
    if (component && component->_fillsParent) component->setGeometry(rect());
  }
}

void Component::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  performLayout();
}

bool Component::eventFilter(QObject* watched, QEvent* event) {
  if (_fillsParent && event->type() == QEvent::Resize && watched == parentWidget()) fillParent();
  return QWidget::eventFilter(watched, event);
}

}  // namespace engine

#include "engine/widgets/component.h"

#include <QEvent>
#include <algorithm>
#include <vector>

#include "engine/core/frame_scheduler.h"
#include "engine/core/scope_exit.h"

namespace engine {

// The components of one frame scheduler waiting for a build, and the persistent frame callback
// that builds them. A FrameScheduler attachment: made with the scheduler's first dirty
// component, gone with the scheduler.
class BuildOwner {
 public:
  explicit BuildOwner(FrameScheduler& scheduler) : _scheduler(scheduler) {
    scheduler.addPersistentFrameCallback([this](Duration) { flush(); });
  }
  // Components still waiting are let go: they wait for no frame any more, and a later
  // markNeedsBuild finds the scheduler current then.
  ~BuildOwner() {
    for (Component* component : _dirty) {
      component->_dirty = false;
      component->_owner = nullptr;
    }
  }
  BuildOwner(const BuildOwner&) = delete;
  BuildOwner& operator=(const BuildOwner&) = delete;

  void add(Component* component) {
    _dirty.push_back(component);
    // Made dirty by a build of this frame: the running flush takes it up.
    if (!_flushing) _scheduler.scheduleFrame();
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

  FrameScheduler& _scheduler;
  std::vector<Component*> _dirty;
  bool _flushing = false;
};

Component::Component(QWidget* parent) : QWidget(parent) {}

Component::~Component() {
  if (_owner) _owner->remove(this);
}

// Without a current frame scheduler this fails with a StateError: nothing would ever build.
void Component::markNeedsBuild() {
  if (_dirty) return;
  BuildOwner& owner = FrameScheduler::current().attachment<BuildOwner>();
  _dirty = true;
  _owner = &owner;
  owner.add(this);
}

void Component::flushBuilds() {
  if (FrameScheduler::hasCurrent()) FrameScheduler::current().attachment<BuildOwner>().flush();
}

void Component::performBuild() {
  _dirty = false;
  _owner = nullptr;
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

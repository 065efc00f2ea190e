#include "engine/widgets/gestures.h"

#include <QApplication>
#include <QMouseEvent>
#include <cmath>

namespace engine {

TapGesture::TapGesture(QWidget* target, std::function<void()> onTap,
                       std::function<void(QPoint)> onDragStart)
    : QObject(target),
      _target(target),
      _onTap(std::move(onTap)),
      _onDragStart(std::move(onDragStart)) {
  target->installEventFilter(this);
}

bool TapGesture::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _target) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      // Outside the hit area: not taken, so the target ignores it and it goes on to its parents.
      if (_hitArea && !_hits(mouse->position())) return false;
      _pressed = true;
      _dragging = false;
      _pressGlobal = mouse->globalPosition();
      return true;
    }
    case QEvent::MouseMove: {
      if (!_pressed || _dragging) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPointF d = mouse->globalPosition() - _pressGlobal;
      if (std::hypot(d.x(), d.y()) > kTapSlop) {
        _dragging = true;
        if (_onDragStart) _onDragStart(mouse->globalPosition().toPoint());
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !_pressed) return false;
      _pressed = false;
      const QPointF d = mouse->globalPosition() - _pressGlobal;
      const bool inside = _hits(mouse->position());
      if (!_dragging && inside && std::hypot(d.x(), d.y()) <= kTapSlop && _onTap) _onTap();
      _dragging = false;
      return true;
    }
    default:
      return false;
  }
}

bool TapGesture::_hits(QPointF position) const {
  if (!_hitArea) return _target->rect().contains(position.toPoint());
  return position.x() >= _hitArea->left() && position.x() < _hitArea->right() &&
         position.y() >= _hitArea->top() && position.y() < _hitArea->bottom();
}

PointerListener::PointerListener(QWidget* root, Callbacks callbacks)
    : QObject(root), _root(root), _callbacks(std::move(callbacks)) {
  qApp->installEventFilter(this);
}

PointerListener::~PointerListener() {
  qApp->removeEventFilter(this);
}

void PointerListener::cancel() {
  if (!_down) return;
  _down = false;
  if (_callbacks.onCancel) _callbacks.onCancel();
}

bool PointerListener::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
      type != QEvent::MouseButtonRelease) {
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!_root || !widget || (widget != _root && !_root->isAncestorOf(widget))) return false;
  // An event that a widget ignores travels on to its parents, and this filter sees it at each
  // of them: the down/up state makes one press one onDown and one release one onUp.
  if (type == QEvent::MouseButtonRelease) {
    if (!_down) return false;
    _down = false;
    if (_callbacks.onUp) _callbacks.onUp();
  } else {
    if (_down) return false;
    _down = true;
    if (_callbacks.onDown) _callbacks.onDown();
  }
  return false;
}

}  // namespace engine

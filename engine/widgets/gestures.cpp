#include "engine/widgets/gestures.h"

#include <QApplication>
#include <QMouseEvent>
#include <cmath>

namespace engine {

TapGesture::TapGesture(QWidget* target, std::function<void()> onTap,
                       std::function<void(QPointF)> onDragStart, Role role)
    : QObject(target),
      _target(target),
      _onTap(std::move(onTap)),
      _onDragStart(std::move(onDragStart)),
      _role(role) {
  if (_role == Role::observer) {
    qApp->installEventFilter(this);
  } else {
    target->installEventFilter(this);
  }
}

TapGesture::~TapGesture() {
  if (_role == Role::observer) qApp->removeEventFilter(this);
}

bool TapGesture::_watches(QObject* watched) const {
  if (!_target) return false;
  if (_role == Role::owner) return watched == _target;
  auto* widget = qobject_cast<QWidget*>(watched);
  return widget && (widget == _target || _target->isAncestorOf(widget));
}

bool TapGesture::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
      type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
    return false;
  }
  if (!_watches(watched)) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  // What an owner handles it takes; an observer lets everything go on.
  const bool take = _role == Role::owner;
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      if (mouse->button() != Qt::LeftButton) return false;
      // An event that a widget ignores travels on to its parents, and an observer sees it at
      // each of them: the press is the one it saw first.
      if (_role == Role::observer && _pressed) return false;
      // Outside the hit area: not taken, so the target ignores it and it goes on to its parents.
      if (_hitArea && !_hits(mouse->position())) return false;
      _pressed = true;
      _dragging = false;
      _pressGlobal = mouse->globalPosition();
      return take;
    }
    case QEvent::MouseMove: {
      if (!_pressed || _dragging) return false;
      const QPointF d = mouse->globalPosition() - _pressGlobal;
      if ((mouse->buttons() & Qt::LeftButton) && std::hypot(d.x(), d.y()) > kTapSlop) {
        _dragging = true;
        if (_onDragStart) _onDragStart(_pressGlobal);
      }
      return take;
    }
    case QEvent::MouseButtonRelease: {
      if (mouse->button() != Qt::LeftButton || !_pressed) return false;
      _pressed = false;
      const QPointF d = mouse->globalPosition() - _pressGlobal;
      const bool inside = _hits(
          watched == _target ? mouse->position() : _target->mapFromGlobal(mouse->globalPosition()));
      if (!_dragging && inside && std::hypot(d.x(), d.y()) <= kTapSlop && _onTap) _onTap();
      _dragging = false;
      return take;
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

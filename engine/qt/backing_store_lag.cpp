#include "engine/qt/backing_store_lag.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace engine {

BackingStoreLag::BackingStoreLag(QWidget* window) : QObject(window), _window(window) {
  _window->installEventFilter(this);
  watchHandle();
}

void BackingStoreLag::add(const QRect& area) {
  if (_handle != _window->windowHandle()) watchHandle();
  _area = _area.united(area);
}

void BackingStoreLag::watchHandle() {
  QWindow* handle = _window->windowHandle();
  if (handle == _handle) return;
  if (_handle) _handle->removeEventFilter(this);
  _handle = handle;
  if (_handle) _handle->installEventFilter(this);
}

bool BackingStoreLag::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::UpdateRequest:
      // To the window, posted by an update or sent by a repaint: Qt's repaint manager syncs,
      // painting what is dirty and flushing what it painted and what an earlier expose left to
      // flush. (One to the QWindow repaints the window, which comes back here as one of these.)
      if (watched == _window) catchUp();
      break;
    case QEvent::Expose:
    case QEvent::Resize:
      // To the QWindow, before the window syncs its store for it.
      if (watched == _handle) catchUp();
      break;
    case QEvent::WinIdChange:
      if (watched == _window) watchHandle();
      break;
    default:
      break;
  }
  return false;
}

void BackingStoreLag::catchUp() {
  // A hidden window takes no update; it is repainted whole when shown, and what lags is kept
  // for its first sync after that.
  if (_area.isEmpty() || !_window->isVisible() || !_window->updatesEnabled()) return;
  _window->update(std::exchange(_area, QRect()));
}

}  // namespace engine

#include "runner/native/window_shaper.h"

#include <QBackingStore>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTransform>
#include <QWidget>
#include <QWindow>

namespace tuvo::native {

namespace {

QRect toDevice(const QRect& r, double scale) {
  if (scale == 1) return r;
  return QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale)
      .toAlignedRect();
}

}  // namespace

// Painted last in every repaint of the window, since it lies above everything else.
class WindowShaper::PaintProbe : public QWidget {
 public:
  PaintProbe(QWidget* window, WindowShaper& shaper) : QWidget(window), _shaper(shaper) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
  }

 protected:
  void paintEvent(QPaintEvent*) override { _shaper.updateShape(true); }

 private:
  WindowShaper& _shaper;
};

WindowShaper::WindowShaper(QWidget* window) : _window(window) {
  if (!_window) return;
  _window->installEventFilter(this);
  _probe = new PaintProbe(_window, *this);  // owned by the window
  _probe->show();
}

WindowShaper::~WindowShaper() {
  if (_window) _window->removeEventFilter(this);
  delete _probe;
}

double WindowShaper::scale() const {
  return _window ? _window->devicePixelRatioF() : 1.0;
}

QImage* WindowShaper::backingStoreImage() const {
  if (!_window || !_window->testAttribute(Qt::WA_WState_Created)) return nullptr;
  QBackingStore* store = _window->backingStore();
  QPaintDevice* device = store ? store->paintDevice() : nullptr;
  // A raster backing store paints into an image that it keeps between paints.
  if (!device || device->devType() != QInternal::Image) return nullptr;
  return static_cast<QImage*>(device);
}

void WindowShaper::setActive(bool active) {
  if (_active == active) return;
  _active = active;
  _dirty = QRegion();
  _applied = QRegion();
  // Read everything afresh next time: the picture went on changing while it was not followed.
  _mask.reset(QSize());
  if (!active) {
    _rendered = QImage();
    applyShape(QRegion());
  } else if (_paintedSinceShow) {
    updateShape(false);
    // Pixels put straight into the window can be newer than the backing store just read, and
    // Qt repaints them before it next syncs the store. Have it sync now: the repaint brings the
    // store up to the window, and the probe reads what it repainted into the shape.
    _window->update();
  } else {
    applyShape(QRegion());
  }
}

bool WindowShaper::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _window) return false;
  switch (event->type()) {
    case QEvent::Paint: {
      if (_rendering) break;
      _paintedSinceShow = true;
      if (!_active) break;
      const QRegion& region = static_cast<QPaintEvent*>(event)->region();
      const QImage* store = backingStoreImage();
      if (!store || !store->hasAlphaChannel()) {
        // Only a backing store with alpha is cleared before each paint; without one, what
        // the window painted before would stay where nothing paints over it now.
        QPainter painter(_window);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : region) painter.fillRect(r, Qt::transparent);
      }
      _dirty += region;
      break;
    }
    case QEvent::ChildAdded:
      // A view added later lies above the probe; the probe must stay last.
      if (_probe && static_cast<QChildEvent*>(event)->child() != _probe) _probe->raise();
      break;
    case QEvent::Resize:
      if (_probe) _probe->setGeometry(_window->rect());
      break;
    case QEvent::Show:
      _paintedSinceShow = false;
      if (_active && _applied.isEmpty()) applyShape(_applied);
      break;
    case QEvent::Hide:
      _paintedSinceShow = false;
      break;
    case QEvent::WinIdChange:
      // A new native window starts without a shape.
      if (_active) applyShape(_applied);
      break;
    default:
      break;
  }
  return false;
}

void WindowShaper::updateShape(bool beforeFlush) {
  if (_rendering) return;
  if (!_active || !_window) {
    _dirty = QRegion();
    return;
  }
  const double s = scale();
  const QSize deviceSize = (QSizeF(_window->size()) * s).toSize();
  bool changed = false;
  if (_mask.size() != deviceSize) {
    _mask.reset(deviceSize);
    _dirty = QRegion(_window->rect());
    changed = true;
  }
  if (_dirty.isEmpty()) return;

  const QImage* store = backingStoreImage();
  if (store && (!store->hasAlphaChannel() || store->size() != deviceSize)) store = nullptr;
  if (!store) {
    // Paint the repainted area once more, into a picture that keeps alpha.
    if (_rendered.size() != deviceSize) {
      _rendered = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
      _rendered.fill(Qt::transparent);
      _rendered.setDevicePixelRatio(s);
    }
    {
      QPainter clear(&_rendered);
      clear.setCompositionMode(QPainter::CompositionMode_Source);
      for (const QRect& r : _dirty) clear.fillRect(r, Qt::transparent);
    }
    // The views one by one, bottom to top; the window itself paints nothing, and the probe is
    // being painted right now.
    _rendering = true;
    for (QObject* object : _window->children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (!child || child == _probe || !child->isVisible() || child->isWindow()) continue;
      const QRegion area = _dirty & child->geometry();
      if (area.isEmpty()) continue;
      child->render(&_rendered, area.boundingRect().topLeft(), area.translated(-child->pos()),
                    QWidget::DrawChildren);
    }
    _rendering = false;
  }
  const QImage& pixels = store ? *store : _rendered;
  for (const QRect& r : _dirty) {
    if (_mask.update(pixels, toDevice(r, s))) changed = true;
  }
  _dirty = QRegion();
  if (!changed) return;
  if (!beforeFlush) {
    applyShape(_mask.region());
    return;
  }
  // The repainted pixels go to the screen right after this paint, on the connection the shape
  // goes on. What turned clear is cut away now, before they arrive; what turned drawn is added
  // once they are there: until then the window's own picture still holds what was there
  // before, which would show for a moment, black where it was clear.
  const QRegion wanted = _mask.region();
  const QRegion kept = _applied & wanted;
  if (kept != _applied || _seeded) applyShape(kept);
  if (kept != wanted && !_growScheduled) {
    _growScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          _growScheduled = false;
          if (_active && _mask.region() != _applied) applyShape(_mask.region());
        },
        Qt::QueuedConnection);
  }
}

void WindowShaper::applyShape(const QRegion& deviceRegion) {
  QWindow* handle = _window ? _window->windowHandle() : nullptr;
  if (!handle) return;
  if (!_active) {
    _seeded = false;
    handle->setMask(QRegion());
    return;
  }
  _applied = deviceRegion;
  QRegion shape = deviceRegion;
  const double s = scale();
  if (s != 1) shape = QTransform::fromScale(1 / s, 1 / s).map(shape);
  _seeded = shape.isEmpty() && !_paintedSinceShow;
  if (shape.isEmpty()) {
    // An empty mask means no shape at all, the whole window. Nothing drawn is a pixel outside
    // the window; before the first paint, a pixel inside it, so that the window is exposed.
    shape = _seeded ? QRegion(_window->width() / 2, _window->height() / 2, 1, 1)
                    : QRegion(-1, -1, 1, 1);
  }
  handle->setMask(shape);
  ++_shapesApplied;
}

}  // namespace tuvo::native

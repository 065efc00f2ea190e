#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;
class QWindow;

namespace engine {

// Where a top-level window's pixels on the screen are newer than Qt's backing store of it:
// pixels were put straight into the window, and the store still holds what Qt painted before.
//
// Nothing is written into the store per put. Instead, before Qt can next flush anything from
// the store, the lagging area is marked for repaint, so that Qt paints it again first: and what
// Qt paints there is what was put, since a put carries exactly what the view would paint. Qt
// flushes from its store only while it syncs it, and every sync starts with an event this
// object sees first: an update request to the window (a posted update, a synchronous repaint,
// a screen change), an expose of its QWindow (Qt flushes the exposed area as it is when nothing
// is dirty), or a resize of it. Puts that come while Qt paints can only follow the paint.
//
// Owned by the window (a child object); made by whoever puts, on the first put.
class BackingStoreLag : public QObject {
 public:
  explicit BackingStoreLag(QWidget* window);

  // `area` (the window's logical coordinates) now shows pixels the store does not hold.
  void add(const QRect& area);
  // What lags now: the bounding box of the areas added since Qt last repainted them. A box and
  // not a region: cheaper to grow per put, and a repaint of more than lags is still right.
  QRect area() const { return _area; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Follows the window's current QWindow: a new native window means a new one.
  void watchHandle();
  // Has Qt repaint what lags, with whatever it is about to sync.
  void catchUp();

  QWidget* _window;  // the parent
  QPointer<QWindow> _handle;
  QRect _area;
};

}  // namespace engine

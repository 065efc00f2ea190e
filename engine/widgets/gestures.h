#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>

namespace engine {

// How far a pressed pointer may move and still make a tap, in logical pixels.
inline constexpr double kTapSlop = 18.0;

// Taps and drag starts on one widget (an event filter on it). A tap is a press and release of
// the left button inside the widget, the pointer never having moved more than `kTapSlop`
// from the press; moving further while pressed is a drag start instead, once per press.
//
// A target whose area does not fall on whole pixels gives its exact area with `setHitArea`:
// then only a press and release at a point of that area, half-open (the left and top edges
// belong to it, the right and bottom ones do not), make a tap, and a press outside it is not
// taken: it goes on to the target's parents as if it had missed the target.
class TapGesture : public QObject {
 public:
  TapGesture(QWidget* target, std::function<void()> onTap,
             std::function<void(QPoint globalPos)> onDragStart = {});

  void setOnTap(std::function<void()> onTap) { _onTap = std::move(onTap); }
  void setOnDragStart(std::function<void(QPoint)> onDragStart) {
    _onDragStart = std::move(onDragStart);
  }
  // The area that takes the pointer, in the target's coordinates; none for the whole target.
  void setHitArea(std::optional<QRectF> area) { _hitArea = area; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool _hits(QPointF position) const;

  QWidget* _target;
  std::function<void()> _onTap;
  std::function<void(QPoint)> _onDragStart;
  std::optional<QRectF> _hitArea;
  bool _pressed = false;
  bool _dragging = false;
  QPointF _pressGlobal;
};

// Sees every press, release and cancel of the pointer inside a subtree without taking them,
// so the widgets below still get their events. A press that never sees its release (a native
// window drag swallows it) is ended with `cancel()`.
class PointerListener : public QObject {
 public:
  struct Callbacks {
    std::function<void()> onDown;
    std::function<void()> onUp;
    std::function<void()> onCancel;
  };

  PointerListener(QWidget* root, Callbacks callbacks);
  ~PointerListener() override;

  bool isDown() const { return _down; }
  // Ends the press that is down, if any, with onCancel.
  void cancel();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> _root;
  Callbacks _callbacks;
  bool _down = false;
};

}  // namespace engine

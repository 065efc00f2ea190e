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

// Taps and drag starts on one widget. A tap is a press and release of the left button inside
// the widget, the pointer never having moved more than `kTapSlop` from the press; moving further
// with the left button held is a drag start instead, once per press. A drag start gives where
// the press was (screen coordinates), so that what follows keeps the offset at which the
// widget was grabbed.
//
// An owner (the default) takes the presses, moves and releases it handles on its target. An
// observer sees them anywhere in the target's subtree and takes none, so the widgets below
// still get theirs: a window drag over a character that can be tapped.
//
// A target whose area does not fall on whole pixels gives its exact area with `setHitArea`:
// then only a press and release at a point of that area, half-open (the left and top edges
// belong to it, the right and bottom ones do not), make a tap, and a press outside it is not
// taken: it goes on to the target's parents as if it had missed the target.
class TapGesture : public QObject {
 public:
  enum class Role { owner, observer };

  TapGesture(QWidget* target, std::function<void()> onTap,
             std::function<void(QPointF pressedAt)> onDragStart = {}, Role role = Role::owner);
  ~TapGesture() override;

  void setOnTap(std::function<void()> onTap) { _onTap = std::move(onTap); }
  void setOnDragStart(std::function<void(QPointF)> onDragStart) {
    _onDragStart = std::move(onDragStart);
  }
  // The area that takes the pointer, in the target's coordinates; none for the whole target.
  void setHitArea(std::optional<QRectF> area) { _hitArea = area; }
  // Ends the press that is open, if any, without a tap: one whose release never came (a native
  // window drag took it). An observer would otherwise take the next press for a copy of it.
  void cancel() {
    _pressed = false;
    _dragging = false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether the gesture sees events sent to `watched`.
  bool _watches(QObject* watched) const;
  bool _hits(QPointF position) const;

  QPointer<QWidget> _target;
  std::function<void()> _onTap;
  std::function<void(QPointF)> _onDragStart;
  Role _role;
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

#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "engine/platform/window_service.h"
#include "engine/qt/x11_moves.h"

#include <QPointF>

class QWidget;
class QWindow;

namespace engine {

class X11KeepAbove;

// The window service over the host's top-level QWidget on X11. The host creates it with its
// window and registers it under kWindowServiceName.
//
// Every request is carried out at once on the UI thread. A position that is not finite is
// refused with an ArgumentError; one beyond what X11 can address (about ±32,767 device pixels)
// puts the window at that limit on the same side, and reads give back where it went. The
// window-manager hints that Qt does not keep (left out of the task bar, on every desktop) are set
// again each time the window is shown, because the window manager drops them when the window is
// hidden.
//
// A step (`stepTo`) of a visible, frameless window at one device pixel per logical pixel is one
// configure request with the position alone, sent on Qt's connection without waiting: Qt's own
// move sends the size hints along, takes the property change and the window manager's answer
// back and asks for the frame extents, a round trip for every step. Qt is told the position only
// at `endSteps`, or before anything else moves the window or reads Qt's geometry (a drag, a
// `setPosition`, a hide). The X server's or the window manager's ConfigureNotify that answers a
// step at the place asked for never reaches Qt, also when it comes after `endSteps`: it would
// move Qt's idea back to a step already passed. One that reports another place (the window
// manager put the window elsewhere) goes to Qt as usual, and from then on the window is where Qt
// says. Elsewhere a step is a `setPosition`.
//
// While it steps, the window selects no structure notifications on Qt's connection, so the window
// manager's answer to a step is not even sent to the process (it would wake Qt's reader thread
// and then the UI thread, for an event the filter drops). Qt's own selection is read once as the
// steps begin and given back before Qt is told the position, and whenever the steps end another
// way: a hide, a drag, a move by Qt, the native window going away, this service's end. What Qt
// would miss meanwhile (the window manager mapping, unmapping, reparenting or resizing the window
// on its own during a walk) it learns at the next such event after that.
//
// A window that no window manager manages (override-redirect, as the host's is) is moved by this
// service itself when dragged: from `startDragging` until the left button comes up, the window
// follows the pointer, keeping the pressed point under it. Its moves are steps as above, and one
// `moved` event tells of the drag once it ended. The same happens for a managed window when the
// window manager does not move windows for clients (or there is none). Such a window is also
// kept above the managed windows while it is asked to stay on top, and the desktop's close
// request for it arrives as a close (X11KeepAbove); a walk or a drag pauses that watch.
class QtWindowService : public QObject, public WindowService, public QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  explicit QtWindowService(QWidget* window);
  ~QtWindowService() override;

  Future<void> ensureInitialized() override;
  Future<void> setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility) override;
  Future<bool> isFullScreen() override;
  Future<void> setFullScreen(bool fullScreen) override;
  Future<bool> isMaximized() override;
  Future<void> unmaximize() override;
  Future<bool> isMinimized() override;
  Future<void> restore() override;
  Future<void> setSize(Size size) override;
  Future<void> setBackgroundColor(Color color) override;
  Future<void> setSkipTaskbar(bool skip) override;
  Future<void> setAsFrameless() override;
  Future<void> setAlwaysOnTop(bool onTop) override;
  Future<void> setVisibleOnAllWorkspaces(bool visible, bool visibleOnFullScreen) override;
  Future<void> setHasShadow(bool shadow) override;
  Future<void> setMinimumSize(Size size) override;
  Future<void> setMaximumSize(Size size) override;
  Future<void> setResizable(bool resizable) override;
  Future<Rect> getBounds() override;
  Future<Point> getPosition() override;
  Future<void> setPosition(Point position) override;
  Future<void> stepTo(Point position) override;
  Future<void> endSteps() override;
  Future<void> center() override;
  Future<void> hide() override;
  Future<void> setPreventClose(bool prevent) override;
  Future<void> startDragging(Point pressedAt) override;

 protected:
  Future<void> whenReadyToShow() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QWidget& window();  // throws StateError when the window is gone
  void setWindowFlag(Qt::WindowType flag, bool on);
  void watchNativeWindow();
  void applyWindowManagerHints();
  Point currentPosition();
  void moveTo(Point position);
  // Tells Qt where the steps left the window; its own Move event is no `moved` event.
  void settleSteps();
  // One step of a walk or a drag (see the class comment); throws as `setPosition` does.
  void step(Point position);
  // Stops structure notifications of `window` while it steps; false when that cannot be done.
  bool quietStructureEvents(std::uintptr_t window);
  // Gives the quieted window Qt's selection back.
  void restoreStructureEvents();
  bool managedByWindowManager() const;
  void startOwnDrag(Point pressedAt);
  // Moves the window so that the pressed point is under `pointer` (screen coordinates).
  void followDrag(QPointF pointer);
  void endOwnDrag();

  QPointer<QWidget> _window;
  QPointer<QWindow> _watchedNativeWindow;
  bool _skipTaskbar = false;
  bool _onAllDesktops = false;
  bool _preventClose = false;
  bool _resizable = true;
  QSize _minimumSize{0, 0};
  QSize _maximumSize{16777215, 16777215};
  // The last position asked for, kept at full precision: the window sits on whole pixels, and
  // small steps that read the position back must not lose their fractions.
  std::optional<Point> _requestedPosition;
  // Where the steps put the window, until Qt is told.
  std::optional<Point> _steppedTo;
  // The window the steps moved, and the device positions they asked for whose ConfigureNotify
  // has not come yet, oldest first (at most kMaxEchoes: a window manager that answers none of
  // them does not make the list grow).
  std::uintptr_t _steppedWindow = 0;
  std::deque<x11::DevicePoint> _echoes;
  static constexpr std::size_t kMaxEchoes = 64;
  bool _settling = false;
  // The window whose structure notifications are stopped, while it steps.
  std::optional<x11::MutedStructureEvents> _muted;
  // A drag this service carries out itself: where the pointer holds the window (from its
  // top-left corner) and whether it moved yet.
  struct OwnDrag {
    Point grab;
    bool moved = false;
  };
  std::optional<OwnDrag> _drag;
  std::unique_ptr<X11KeepAbove> _keepAbove;
};

}  // namespace engine

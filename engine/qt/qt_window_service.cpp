#include "engine/qt/qt_window_service.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/debug_log.h"
#include "engine/core/scope_exit.h"
#include "engine/core/stack_trace.h"
#include "engine/qt/x11_keep_above.h"
#include "engine/qt/x11_properties.h"

namespace engine {
namespace {

// Runs `body` and turns an exception into a failed future.
template <typename T, typename Body>
Future<T> answer(Body body) {
  try {
    if constexpr (std::is_void_v<T>) {
      body();
      return Future<void>::completed();
    } else {
      return Future<T>::value(body());
    }
  } catch (...) {
    return Future<T>::error(std::current_exception());
  }
}

QSize toQSize(Size s) {
  return QSize(static_cast<int>(std::lround(s.width)), static_cast<int>(std::lround(s.height)));
}

// X11 places a window at signed 16-bit device-pixel coordinates: further out, a position wraps
// round to the other side of the desktop (and before that, the int Qt takes would wrap too).
constexpr double kMaxDevicePixelCoordinate = 32767;

// The whole logical pixel nearest to `coordinate` that X11 can address at `ratio` device pixels
// per logical pixel: a position beyond that stays beyond every screen on the same side, where
// the caller can still see it is off screen.
int addressable(double coordinate, double ratio) {
  const double limit = std::floor(kMaxDevicePixelCoordinate / std::max(ratio, 1.0));
  return static_cast<int>(std::lround(std::clamp(coordinate, -limit, limit)));
}

void requireFinite(Point position) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
    throw ArgumentError("Window position is not finite: " + toString(position));
  }
}

// What reads give back after a move to `position` that put the window at `at`: the position
// asked for, fractions and all, so small steps add up; one out of reach reads back as where the
// window went.
Point readBack(Point position, QPoint at) {
  const bool reached = std::abs(position.x - at.x()) <= 0.5 && std::abs(position.y - at.y()) <= 0.5;
  return reached ? position : Point{static_cast<double>(at.x()), static_cast<double>(at.y())};
}

}  // namespace

QtWindowService::QtWindowService(QWidget* window) : _window(window) {
  if (_window) {
    _window->installEventFilter(this);
    watchNativeWindow();
    if (!managedByWindowManager() && x11::available()) {
      _keepAbove = std::make_unique<X11KeepAbove>(_window);
    }
  }
  if (QCoreApplication* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
}

QtWindowService::~QtWindowService() {
  restoreStructureEvents();
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  if (_window) _window->removeEventFilter(this);
  if (_watchedNativeWindow) _watchedNativeWindow->removeEventFilter(this);
}

QWidget& QtWindowService::window() {
  if (!_window) throw StateError("The window no longer exists");
  return *_window;
}

void QtWindowService::watchNativeWindow() {
  QWindow* native = _window ? _window->windowHandle() : nullptr;
  if (!native || native == _watchedNativeWindow) return;
  if (_watchedNativeWindow) {
    _watchedNativeWindow->removeEventFilter(this);
    disconnect(_watchedNativeWindow, nullptr, this, nullptr);
  }
  _watchedNativeWindow = native;
  native->installEventFilter(this);
  // Hidden past this service (its own hide settles first): told before Qt unmaps the window, so
  // that Qt hears the unmap.
  connect(native, &QWindow::visibleChanged, this, [this](bool visible) {
    if (!visible) restoreStructureEvents();
  });
}

bool QtWindowService::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _window) {
    switch (event->type()) {
      case QEvent::Show:
        // Sent before the window is mapped: the hints are in place when the window manager
        // takes the window on.
        watchNativeWindow();
        applyWindowManagerHints();
        // Shown again where it was in the stack: what was raised meanwhile is above it.
        if (_keepAbove) _keepAbove->raise();
        break;
      case QEvent::Close:
        if (_preventClose) {
          event->ignore();
          dispatch(WindowEvent::closeRequested);
          return true;
        }
        break;
      case QEvent::Move:
        // Qt catching up with the steps: the window did not move.
        if (_settling) break;
        // Anything else that moves the window while it steps (the window manager, a drag) is
        // where it is now; Qt knows that place.
        _steppedTo.reset();
        restoreStructureEvents();
        // A drag of our own tells of its moves once, at its end.
        if (_drag) {
          _drag->moved = true;
          break;
        }
        dispatch(WindowEvent::moved);
        break;
      case QEvent::WinIdChange:
        // A new native window selects what Qt gave it; the old one is gone.
        if (_muted) _muted->forgetWindow();
        _muted.reset();
        watchNativeWindow();
        break;
      default:
        break;
    }
  } else if (watched == _watchedNativeWindow && event->type() == QEvent::Show) {
    // The native window shown on its own (e.g. QWindow::show by the host).
    applyWindowManagerHints();
  } else if (watched == _watchedNativeWindow && event->type() == QEvent::PlatformSurface &&
             static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                 QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
    restoreStructureEvents();
  } else if (watched == _watchedNativeWindow && _drag) {
    // Qt hands each pointer event to the native window before the widgets, which still get it.
    switch (event->type()) {
      case QEvent::MouseMove:
        if (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton) {
          followDrag(static_cast<QMouseEvent*>(event)->globalPosition());
        } else {
          endOwnDrag();
        }
        break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) endOwnDrag();
        break;
      case QEvent::MouseButtonPress:
        // A press while a drag is still on: its release went astray; that drag is over.
        endOwnDrag();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

bool QtWindowService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (_echoes.empty() || eventType != "xcb_generic_event_t") return false;
  const std::optional<x11::DevicePoint> at = x11::configuredPosition(message, _steppedWindow);
  if (!at) return false;
  // The server answers the requests in order: an answer to a step also stands for the steps
  // before it that went unanswered.
  const auto echo = std::find(_echoes.begin(), _echoes.end(), *at);
  if (echo == _echoes.end()) return false;
  _echoes.erase(_echoes.begin(), echo + 1);
  return true;
}

void QtWindowService::applyWindowManagerHints() {
  if (!_window || !_window->testAttribute(Qt::WA_WState_Created) || !x11::available()) return;
  const auto id = static_cast<std::uintptr_t>(_window->winId());
  x11::setSkipTaskbar(id, _skipTaskbar);
  if (_onAllDesktops) x11::setOnAllDesktops(id, true);
}

void QtWindowService::setWindowFlag(Qt::WindowType flag, bool on) {
  QWidget& w = window();
  if (w.windowFlags().testFlag(flag) == on) return;
  // Changing the flags of a shown top-level window hides it (Qt re-creates it); show it again the
  // way it was shown, without taking the focus.
  const bool wasVisible = w.isVisible();
  w.setWindowFlag(flag, on);
  if (wasVisible) {
    w.setAttribute(Qt::WA_ShowWithoutActivating);
    w.show();
  }
}

Future<void> QtWindowService::ensureInitialized() {
  return answer<void>([this] { window(); });
}

Future<void> QtWindowService::whenReadyToShow() {
  // The native window is created when the window is first shown; nothing to wait for.
  return answer<void>([this] { window(); });
}

Future<void> QtWindowService::setTitleBarStyle(TitleBarStyle, bool) {
  // X11 window managers draw the title bar as part of the frame; there is no title bar of its
  // own to hide. `setAsFrameless` removes the frame as a whole.
  return answer<void>([this] { window(); });
}

Future<bool> QtWindowService::isFullScreen() {
  return answer<bool>([this] { return window().isFullScreen(); });
}

Future<void> QtWindowService::setFullScreen(bool fullScreen) {
  return answer<void>([this, fullScreen] {
    QWidget& w = window();
    w.setWindowState(fullScreen ? (w.windowState() | Qt::WindowFullScreen)
                                : (w.windowState() & ~Qt::WindowFullScreen));
  });
}

Future<bool> QtWindowService::isMaximized() {
  return answer<bool>([this] { return window().isMaximized(); });
}

Future<void> QtWindowService::unmaximize() {
  return answer<void>([this] {
    QWidget& w = window();
    w.setWindowState(w.windowState() & ~Qt::WindowMaximized);
  });
}

Future<bool> QtWindowService::isMinimized() {
  return answer<bool>([this] { return window().isMinimized(); });
}

Future<void> QtWindowService::restore() {
  return answer<void>([this] {
    QWidget& w = window();
    w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
  });
}

Future<void> QtWindowService::setSize(Size size) {
  return answer<void>([this, size] { window().resize(toQSize(size)); });
}

Future<void> QtWindowService::setBackgroundColor(Color color) {
  return answer<void>([this, color] {
    QWidget& w = window();
    const bool translucent = color.alpha() < 255;
    if (translucent && !w.testAttribute(Qt::WA_TranslucentBackground) &&
        w.testAttribute(Qt::WA_WState_Created)) {
      // The X visual is chosen when the native window is created; an existing opaque window
      // stays opaque.
      debugLog(
          "QtWindowService: the window already exists with an opaque visual; a transparent "
          "background takes effect only for a window that was not shown yet");
    }
    w.setAttribute(Qt::WA_TranslucentBackground, translucent);
    QPalette palette = w.palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(color.argb));
    w.setPalette(palette);
    w.setAutoFillBackground(!translucent);
  });
}

Future<void> QtWindowService::setSkipTaskbar(bool skip) {
  return answer<void>([this, skip] {
    window();
    _skipTaskbar = skip;
    if (_window->testAttribute(Qt::WA_WState_Created) && x11::available()) {
      x11::setSkipTaskbar(static_cast<std::uintptr_t>(_window->winId()), skip);
    }
  });
}

Future<void> QtWindowService::setAsFrameless() {
  return answer<void>([this] { setWindowFlag(Qt::FramelessWindowHint, true); });
}

Future<void> QtWindowService::setAlwaysOnTop(bool onTop) {
  // Qt turns the hint into _NET_WM_STATE_ABOVE itself, also on every later show.
  return answer<void>([this, onTop] { setWindowFlag(Qt::WindowStaysOnTopHint, onTop); });
}

Future<void> QtWindowService::setVisibleOnAllWorkspaces(bool visible, bool) {
  // X11 has no separate full-screen workspaces: a window on every desktop shows above full-screen
  // windows of each as far as its stacking allows.
  return answer<void>([this, visible] {
    window();
    _onAllDesktops = visible;
    if (_window->testAttribute(Qt::WA_WState_Created) && x11::available()) {
      x11::setOnAllDesktops(static_cast<std::uintptr_t>(_window->winId()), visible);
    }
  });
}

Future<void> QtWindowService::setHasShadow(bool) {
  // On X11 shadows are drawn by the compositing manager by its own rules, not asked for by the
  // window (xcompmgr draws none unless started with -c).
  return answer<void>([this] { window(); });
}

Future<void> QtWindowService::setMinimumSize(Size size) {
  return answer<void>([this, size] {
    _minimumSize = toQSize(size);
    if (_resizable) window().setMinimumSize(_minimumSize);
  });
}

Future<void> QtWindowService::setMaximumSize(Size size) {
  return answer<void>([this, size] {
    _maximumSize = toQSize(size);
    if (_resizable) window().setMaximumSize(_maximumSize);
  });
}

Future<void> QtWindowService::setResizable(bool resizable) {
  return answer<void>([this, resizable] {
    QWidget& w = window();
    _resizable = resizable;
    if (resizable) {
      w.setMinimumSize(_minimumSize);
      w.setMaximumSize(_maximumSize);
    } else {
      w.setFixedSize(w.size());
    }
  });
}

Point QtWindowService::currentPosition() {
  if (_steppedTo) return *_steppedTo;
  const QPoint actual = window().frameGeometry().topLeft();
  if (_requestedPosition && std::lround(_requestedPosition->x) == actual.x() &&
      std::lround(_requestedPosition->y) == actual.y()) {
    return *_requestedPosition;
  }
  return {static_cast<double>(actual.x()), static_cast<double>(actual.y())};
}

Future<Rect> QtWindowService::getBounds() {
  return answer<Rect>([this] {
    const QRect frame = window().frameGeometry();
    return Rect::fromOriginAndSize(currentPosition(), {static_cast<double>(frame.width()),
                                                       static_cast<double>(frame.height())});
  });
}

Future<Point> QtWindowService::getPosition() {
  return answer<Point>([this] { return currentPosition(); });
}

void QtWindowService::moveTo(Point position) {
  QWidget& w = window();
  const double ratio = w.devicePixelRatioF();
  const QPoint target(addressable(position.x, ratio), addressable(position.y, ratio));
  // The window sits on whole pixels; reads go by the position asked for (see readBack).
  _requestedPosition = readBack(position, target);
  w.move(target);
}

Future<void> QtWindowService::setPosition(Point position) {
  return answer<void>([this, position] {
    requireFinite(position);
    // Qt must know where the window is: a move to the place it last knew would be no move.
    settleSteps();
    moveTo(position);
  });
}

Future<void> QtWindowService::stepTo(Point position) {
  return answer<void>([this, position] { step(position); });
}

void QtWindowService::step(Point position) {
  requireFinite(position);
  QWidget& w = window();
  // Qt places a window with a frame, or at another scale, by rules of its own.
  const bool direct = w.isVisible() && w.testAttribute(Qt::WA_WState_Created) &&
                      w.devicePixelRatioF() == 1.0 && w.frameGeometry() == w.geometry() &&
                      x11::available();
  if (!direct) {
    settleSteps();
    moveTo(position);
    return;
  }
  const x11::DevicePoint to{addressable(position.x, 1.0), addressable(position.y, 1.0)};
  const auto id = static_cast<std::uintptr_t>(w.winId());
  if (id != _steppedWindow) _echoes.clear();
  _steppedWindow = id;
  if (!quietStructureEvents(id) || !x11::moveWindow(id, to)) {
    settleSteps();
    moveTo(position);
    return;
  }
  // Each of the window's own moves would wake the watch of the other windows.
  if (_keepAbove) _keepAbove->pause();
  // Reads give what was asked for, as after `setPosition`.
  _steppedTo = readBack(position, QPoint(to.x, to.y));
  _echoes.push_back(to);
  if (_echoes.size() > kMaxEchoes) _echoes.pop_front();
}

Future<void> QtWindowService::endSteps() {
  return answer<void>([this] {
    window();
    settleSteps();
  });
}

void QtWindowService::settleSteps() {
  // Before Qt's move: its answer reaches Qt.
  restoreStructureEvents();
  if (_keepAbove && !_drag) _keepAbove->resume();
  if (!_steppedTo || !_window) return;
  const Point at = *_steppedTo;
  _steppedTo.reset();
  _settling = true;
  const ScopeExit settled([this] { _settling = false; });
  moveTo(at);
}

bool QtWindowService::quietStructureEvents(std::uintptr_t window) {
  if (_muted && _muted->window() == window) return true;
  _muted.reset();
  if (auto muted = x11::MutedStructureEvents::mute(window)) _muted.emplace(std::move(*muted));
  return _muted.has_value();
}

void QtWindowService::restoreStructureEvents() {
  _muted.reset();
}

Future<void> QtWindowService::center() {
  return answer<void>([this] {
    QWidget& w = window();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) throw StateError("No display to centre the window on");
    const QRect area = screen->availableGeometry();
    const QSize size = w.frameGeometry().size();
    settleSteps();
    moveTo({area.x() + (area.width() - size.width()) / 2.0,
            area.y() + (area.height() - size.height()) / 2.0});
  });
}

Future<void> QtWindowService::hide() {
  return answer<void>([this] {
    window();
    endOwnDrag();
    settleSteps();
    _window->hide();
  });
}

Future<void> QtWindowService::setPreventClose(bool prevent) {
  return answer<void>([this, prevent] {
    window();
    _preventClose = prevent;
  });
}

bool QtWindowService::managedByWindowManager() const {
  return _window && !_window->windowFlags().testFlag(Qt::BypassWindowManagerHint);
}

Future<void> QtWindowService::startDragging(Point pressedAt) {
  return answer<void>([this, pressedAt] {
    QWidget& w = window();
    // The grab point is found from where Qt thinks the window is.
    endOwnDrag();
    settleSteps();
    if (!managedByWindowManager()) {
      startOwnDrag(pressedAt);
      return;
    }
    QWindow* native = w.windowHandle();
    bool started = false;
    if (native && x11::available()) {
      // Qt's own system move tells the window manager where the pointer is now, past the slop,
      // and the window would trail the pointer by that much for the whole drag. The window
      // manager is told the press instead, as a point of the window in device pixels.
      const QPointF grab = (QPointF(pressedAt.x, pressedAt.y) - w.mapToGlobal(QPointF(0, 0))) *
                           w.devicePixelRatioF();
      started = x11::startMove(static_cast<std::uintptr_t>(w.winId()),
                               static_cast<int>(std::lround(grab.x())),
                               static_cast<int>(std::lround(grab.y())));
    } else if (native) {
      started = native->startSystemMove();
    }
    // No window manager moves windows for clients here (or none runs): move it ourselves.
    if (!started) startOwnDrag(pressedAt);
  });
}

void QtWindowService::startOwnDrag(Point pressedAt) {
  // The button may have come up before the drag was asked for: there is nothing to follow.
  if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
  const Point at = currentPosition();
  _drag = OwnDrag{{pressedAt.x - at.x, pressedAt.y - at.y}};
}

void QtWindowService::followDrag(QPointF pointer) {
  if (!_drag) return;
  try {
    step({pointer.x() - _drag->grab.x, pointer.y() - _drag->grab.y});
    _drag->moved = true;
  } catch (...) {
    debugLog(caughtErrorLine("QtWindowService: a drag could not move the window: ",
                             std::current_exception()));
    endOwnDrag();
  }
}

void QtWindowService::endOwnDrag() {
  if (!_drag) return;
  const bool moved = _drag->moved;
  _drag.reset();
  settleSteps();
  if (moved) dispatch(WindowEvent::moved);
}

}  // namespace engine

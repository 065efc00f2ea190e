#include "runner/native/x11_native_window.h"

#include <QColor>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/debug_log.h"
#include "engine/qt/x11_moves.h"
#include "runner/native/window_shaper.h"

// Xlib last: its macros (None, Bool, Status, …) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

namespace tuvo::native {

namespace {

unsigned buttonsFromCoreMask(unsigned mask) {
  unsigned bits = 0;
  if (mask & Button1Mask) bits |= kLeftButtonBit;
  if (mask & Button2Mask) bits |= kMiddleButtonBit;
  if (mask & Button3Mask) bits |= kRightButtonBit;
  return bits;
}

unsigned buttonsFromQt(Qt::MouseButtons buttons) {
  unsigned bits = 0;
  if (buttons & Qt::LeftButton) bits |= kLeftButtonBit;
  if (buttons & Qt::RightButton) bits |= kRightButtonBit;
  if (buttons & ~(Qt::LeftButton | Qt::RightButton)) bits |= kMiddleButtonBit;
  return bits;
}

using engine::x11::qtDisplay;

// Xlib has one error handler for the whole process. Errors of our connections are logged, once
// for each kind of error and request, and otherwise ignored: the request concerned a window that
// has just gone, or a server that lacks what we asked of it, and nothing we do depends on it
// having worked. Errors of any other connection go to the handler that was there before ours
// (Qt's).
struct ErrorRoute {
  std::vector<Display*> displays;
  XErrorHandler previous = nullptr;
  std::set<std::pair<int, int>> logged;
};

ErrorRoute& errorRoute() {
  static ErrorRoute route;
  return route;
}

int onXError(Display* display, XErrorEvent* error) {
  ErrorRoute& route = errorRoute();
  if (std::find(route.displays.begin(), route.displays.end(), display) == route.displays.end()) {
    return route.previous ? route.previous(display, error) : 0;
  }
  if (route.logged.insert({error->error_code, error->request_code}).second) {
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    engine::debugLog("X11NativeWindow: an X request failed and was ignored: " + std::string(text) +
                     " (request " + std::to_string(error->request_code) + "." +
                     std::to_string(error->minor_code) + ")");
  }
  return 0;
}

void routeErrors(Display* display) {
  ErrorRoute& route = errorRoute();
  if (route.displays.empty()) route.previous = XSetErrorHandler(onXError);
  route.displays.push_back(display);
}

void stopRoutingErrors(Display* display) {
  ErrorRoute& route = errorRoute();
  std::erase(route.displays, display);
  if (route.displays.empty()) XSetErrorHandler(std::exchange(route.previous, nullptr));
}

}  // namespace

struct X11NativeWindow::XConnection {
  Display* display = nullptr;
  int fixesEventBase = -1;
  Atom compositorSelection = 0;
  // A compositing manager owns the selection; the window has a visual with alpha (Qt falls back
  // to the screen's own visual when it finds none to its liking, as on a 16-bit screen).
  bool compositor = false;
  bool alphaVisual = false;
  std::unique_ptr<QSocketNotifier> notifier;

  ~XConnection() {
    notifier.reset();
    if (display) {
      XCloseDisplay(display);
      stopRoutingErrors(display);
    }
  }

  void readCompositor() {
    compositor = XGetSelectionOwner(display, compositorSelection) != 0L /* None */;
  }
};

X11NativeWindow::X11NativeWindow(const QRect& contentRect)
    : _widget(std::make_unique<QWidget>(
          nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint |
                       Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint)),
      _x(std::make_unique<XConnection>()),
      _shaper(std::make_unique<WindowShaper>(_widget.get())) {
  _widget->setWindowTitle(QStringLiteral("Desktop Tuvo"));
  // The window never takes the focus away from the application the user works in: not when
  // shown, and not when clicked (Qt activates a clicked window unless it accepts no focus).
  _widget->setAttribute(Qt::WA_ShowWithoutActivating);
  _widget->setGeometry(contentRect);
  auto* layout = new QVBoxLayout(_widget.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _widget->installEventFilter(this);

  _x->display = XOpenDisplay(nullptr);
  if (_x->display) {
    routeErrors(_x->display);
    const int screen = DefaultScreen(_x->display);
    const std::string selection = "_NET_WM_CM_S" + std::to_string(screen);
    _x->compositorSelection = XInternAtom(_x->display, selection.c_str(), False);
    int error = 0;
    if (XFixesQueryExtension(_x->display, &_x->fixesEventBase, &error)) {
      XFixesSelectSelectionInput(
          _x->display, RootWindow(_x->display, screen), _x->compositorSelection,
          XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
              XFixesSelectionClientCloseNotifyMask);
    } else {
      _x->fixesEventBase = -1;
    }
    _x->readCompositor();
    XFlush(_x->display);
    _x->notifier =
        std::make_unique<QSocketNotifier>(ConnectionNumber(_x->display), QSocketNotifier::Read);
    connect(_x->notifier.get(), &QSocketNotifier::activated, this, [this] { readXEvents(); });
  }
}

X11NativeWindow::~X11NativeWindow() {
  _widget->removeEventFilter(this);
  // The content view belongs to the engine's controller, not to this window.
  if (_content) {
    _content->setParent(nullptr);
  }
}

double X11NativeWindow::scale() const {
  const QScreen* screen = _widget->screen();
  return screen ? screen->devicePixelRatio() : 1.0;
}

Rect X11NativeWindow::frame() const {
  const QRect g = _widget->geometry();
  return Rect{double(g.x()), double(g.y()), double(g.width()), double(g.height())};
}

void X11NativeWindow::setFrame(const Rect& frame) {
  _widget->setGeometry(QRectF(frame.x, frame.y, frame.width, frame.height).toRect());
}

void X11NativeWindow::setContentView(QWidget* view) {
  if (_content == view) return;
  if (_content) {
    _widget->layout()->removeWidget(_content);
    _content->setParent(nullptr);
  }
  _content = view;
  if (view) _widget->layout()->addWidget(view);
}

std::optional<Rect> X11NativeWindow::contentViewBounds() const {
  if (!_content) return std::nullopt;
  // Before the first layout pass the view may not have its size yet; it fills the window.
  const QSize size = _content->isVisible() ? _content->size() : _widget->size();
  return Rect{0, 0, double(size.width()), double(size.height())};
}

void X11NativeWindow::setOpaque(bool opaque) {
  // Decides the window's visual, so it must come before the window is first shown.
  _widget->setAttribute(Qt::WA_TranslucentBackground, !opaque);
  _widget->setAttribute(Qt::WA_NoSystemBackground, !opaque);
  _transparent = !opaque;
  updateShaping();
}

void X11NativeWindow::updateShaping() {
  // Decided once the window exists and its visual is known.
  if (!_widget->testAttribute(Qt::WA_WState_Created)) return;
  const bool wanted = _transparent && _x->display && !(_x->compositor && _x->alphaVisual);
  if (wanted == _shaper->active()) return;
  _shaper->setActive(wanted);
  if (!wanted) {
    engine::debugLog(
        "X11NativeWindow: a compositing manager is running; the window is transparent");
  } else if (!_x->alphaVisual) {
    engine::debugLog(
        "X11NativeWindow: the window has no visual with an alpha channel; it shows only what it "
        "draws");
  } else {
    engine::debugLog(
        "X11NativeWindow: no compositing manager is running; the window shows only what it "
        "draws");
  }
}

void X11NativeWindow::setBackgroundColor(const QColor& color) {
  QPalette palette = _widget->palette();
  palette.setColor(QPalette::Window, color);
  _widget->setPalette(palette);
  _widget->setAutoFillBackground(color.alpha() != 0);
}

void X11NativeWindow::readXEvents() {
  if (!_x->display) return;
  while (XPending(_x->display) > 0) {
    XEvent event;
    XNextEvent(_x->display, &event);
    if (_x->fixesEventBase >= 0 && event.type == _x->fixesEventBase + XFixesSelectionNotify) {
      // The owner may already be gone again: ask for the one there is now.
      _x->readCompositor();
      updateShaping();
    }
  }
}

bool X11NativeWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _widget.get() &&
      (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)) {
    // A new native window starts without our input region; its visual may be another.
    readVisual();
    updateShaping();
    applyInputShape();
  }
  return false;
}

void X11NativeWindow::setInputRegion(std::optional<Rect> region) {
  _inputRegion = region;
  applyInputShape();
}

QRect X11NativeWindow::inputRectangle(const Rect& region, double scale) {
  const double left = std::ceil(region.x * scale);
  const double right = std::floor((region.x + region.width) * scale);
  const double first = std::ceil(region.y * scale);
  const double last = std::floor((region.y + region.height) * scale);
  // Written so that a NaN anywhere gives an empty rectangle.
  if (!(left <= right) || !(first <= last)) return QRect();
  // Window coordinates of X are 16-bit.
  auto coordinate = [](double v) { return static_cast<int>(std::clamp(v, -32768.0, 32767.0)); };
  return QRect(QPoint(coordinate(left), coordinate(first)),
               QPoint(coordinate(right), coordinate(last)));
}

void X11NativeWindow::applyInputShape() {
  // Before the window exists there is nothing to shape; the first show applies it.
  if (!_x->display || !_widget->testAttribute(Qt::WA_WState_Created)) return;
  const auto window = static_cast<::Window>(_widget->winId());
  if (_inputRegion) {
    const QRect r = inputRectangle(*_inputRegion, scale());
    XRectangle rect{static_cast<short>(r.x()), static_cast<short>(r.y()),
                    static_cast<unsigned short>(std::min(r.width(), 65535)),
                    static_cast<unsigned short>(std::min(r.height(), 65535))};
    XShapeCombineRectangles(_x->display, window, ShapeInput, 0, 0, &rect, r.isEmpty() ? 0 : 1,
                            ShapeSet, Unsorted);
  } else {
    XShapeCombineMask(_x->display, window, ShapeInput, 0, 0, 0L /* None */, ShapeSet);
  }
  XFlush(_x->display);
}

void X11NativeWindow::readVisual() {
  Display* display = qtDisplay();
  if (!display || !_widget->testAttribute(Qt::WA_WState_Created)) return;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, static_cast<::Window>(_widget->winId()), &attributes)) {
    _x->alphaVisual = attributes.depth == 32;
  }
}

unsigned X11NativeWindow::pressedMouseButtons() const {
  if (!_x->display) return buttonsFromQt(QGuiApplication::mouseButtons());
  ::Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(_x->display, DefaultRootWindow(_x->display), &root, &child, &x, &y, &wx, &wy,
                     &mask)) {
    return buttonsFromQt(QGuiApplication::mouseButtons());
  }
  // Events that came in with the reply wait in Xlib's queue, where the socket notifier does not
  // see them.
  if (XQLength(_x->display) > 0) {
    auto* self = const_cast<X11NativeWindow*>(this);
    QMetaObject::invokeMethod(
        self, [self] { self->readXEvents(); }, Qt::QueuedConnection);
  }
  return buttonsFromCoreMask(mask);
}

void X11NativeWindow::orderFrontRegardless() {
  _widget->show();
  _widget->raise();
}

}  // namespace tuvo::native

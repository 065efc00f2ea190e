#include "runner/native/x11_native_window.h"

#include <QColor>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/debug_log.h"
#include "engine/qt/x11_moves.h"
#include "runner/native/window_shaper.h"

// Xlib last: its macros (None, Bool, Status, …) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

namespace tuvo::native {

namespace {

// Bit in our pressed-button set for an X button number; 0 for the wheel "buttons" 4 to 7.
unsigned buttonBit(int xButton) {
  switch (xButton) {
    case 1:
      return kLeftButtonBit;
    case 2:
      return kMiddleButtonBit;
    case 3:
      return kRightButtonBit;
    default:
      return xButton >= 8 && xButton < 8 + 26 ? (1u << (xButton - 5)) : 0u;
  }
}

unsigned buttonsFromCoreMask(unsigned mask) {
  unsigned bits = 0;
  if (mask & Button1Mask) bits |= kLeftButtonBit;
  if (mask & Button2Mask) bits |= kMiddleButtonBit;
  if (mask & Button3Mask) bits |= kRightButtonBit;
  return bits;
}

// The kind of a pointer movement with `buttons` held.
EventType motionType(unsigned buttons) {
  if (buttons & kLeftButtonBit) return EventType::leftMouseDragged;
  if (buttons & kRightButtonBit) return EventType::rightMouseDragged;
  if (buttons != 0) return EventType::otherMouseDragged;
  return EventType::mouseMoved;
}

// Qt's own connection to the X server: requests sent on it reach the server in order with
// Qt's, so a property set between the window's creation and its mapping is in place when the
// window manager takes the window on.
using engine::x11::qtDisplay;

unsigned buttonsFromQt(Qt::MouseButtons buttons) {
  unsigned bits = 0;
  if (buttons & Qt::LeftButton) bits |= kLeftButtonBit;
  if (buttons & Qt::RightButton) bits |= kRightButtonBit;
  if (buttons & ~(Qt::LeftButton | Qt::RightButton)) bits |= kMiddleButtonBit;
  return bits;
}

}  // namespace

struct X11NativeWindow::XConnection {
  Display* display = nullptr;
  int xiOpcode = -1;
  int fixesEventBase = -1;
  Atom compositorSelection = 0;
  // A compositing manager owns the selection; the window has a visual with alpha (Qt falls back
  // to the screen's own visual when it finds none to its liking, as on a 16-bit screen).
  bool compositor = false;
  bool alphaVisual = false;
  bool rawSelected = false;
  bool reading = false;
  unsigned rawButtons = 0;
  std::unique_ptr<QSocketNotifier> notifier;

  ~XConnection() {
    notifier.reset();
    if (display) XCloseDisplay(display);
  }

  void readCompositor() {
    compositor = XGetSelectionOwner(display, compositorSelection) != 0L /* None */;
  }

  // The pointer in root-window pixels and the core button mask, in one round trip.
  bool queryPointer(int& x, int& y, unsigned& mask) const {
    if (!display) return false;
    ::Window root = 0, child = 0;
    int wx = 0, wy = 0;
    return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy,
                         &mask) != 0;
  }
};

X11NativeWindow::X11NativeWindow(const QRect& contentRect)
    : _widget(std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint |
                                                     Qt::NoDropShadowWindowHint |
                                                     Qt::WindowDoesNotAcceptFocus)),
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
    int event = 0, error = 0;
    int major = 2, minor = 2;
    if (!XQueryExtension(_x->display, "XInputExtension", &_x->xiOpcode, &event, &error) ||
        XIQueryVersion(_x->display, &major, &minor) != Success) {
      _x->xiOpcode = -1;
    }
    const int screen = DefaultScreen(_x->display);
    const std::string selection = "_NET_WM_CM_S" + std::to_string(screen);
    _x->compositorSelection = XInternAtom(_x->display, selection.c_str(), False);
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
  qApp->removeEventFilter(this);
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

double X11NativeWindow::screenHeight() const {
  if (_x->display) {
    return DisplayHeight(_x->display, DefaultScreen(_x->display)) / scale();
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->virtualGeometry().bottom() + 1 : 0;
}

Rect X11NativeWindow::frame() const {
  const QRect g = _widget->geometry();
  return Rect{double(g.x()), screenHeight() - (g.y() + g.height()), double(g.width()),
              double(g.height())};
}

void X11NativeWindow::setFrame(const Rect& frame, bool display) {
  const double top = screenHeight() - (frame.y + frame.height);
  _widget->setGeometry(QRectF(frame.x, top, frame.width, frame.height).toRect());
  if (display) _widget->update();
}

void X11NativeWindow::setContentView(QWidget* view) {
  if (_content == view) return;
  if (_content) {
    _widget->layout()->removeWidget(_content);
    _content->setParent(nullptr);
  }
  _content = view;
  if (view) {
    _widget->layout()->addWidget(view);
    view->setMouseTracking(_acceptsMouseMoved);
  }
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

void X11NativeWindow::updateShaping() const {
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

void X11NativeWindow::setAcceptsMouseMovedEvents(bool accepts) {
  _acceptsMouseMoved = accepts;
  _widget->setMouseTracking(accepts);
  if (_content) _content->setMouseTracking(accepts);
}

std::optional<MonitorToken> X11NativeWindow::addGlobalMonitor(EventMask mask,
                                                              GlobalMonitorHandler handler) {
  if (!_x->display || _x->xiOpcode < 0) return std::nullopt;
  const auto id = _nextToken++;
  _global[id] = {mask, std::move(handler)};
  updateRawEventSelection();
  return MonitorToken{id};
}

std::optional<MonitorToken> X11NativeWindow::addLocalMonitor(EventMask mask,
                                                             LocalMonitorHandler handler) {
  if (!qApp) return std::nullopt;
  const auto id = _nextToken++;
  if (_local.empty()) qApp->installEventFilter(this);
  _local[id] = {mask, std::move(handler)};
  return MonitorToken{id};
}

void X11NativeWindow::removeMonitor(MonitorToken token) {
  _global.erase(token.id);
  if (_local.erase(token.id) && _local.empty() && qApp) qApp->removeEventFilter(this);
  updateRawEventSelection();
}

void X11NativeWindow::updateRawEventSelection() {
  if (!_x->display || _x->xiOpcode < 0) return;
  const bool wanted = !_global.empty();
  if (wanted == _x->rawSelected) return;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  if (wanted) {
    XISetMask(bits, XI_RawMotion);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
  }
  XIEventMask mask;
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = sizeof(bits);
  mask.mask = bits;
  XISelectEvents(_x->display, DefaultRootWindow(_x->display), &mask, 1);
  _x->rawSelected = wanted;
  if (wanted) {
    // Raw events carry no button state: start from the buttons held now.
    int x = 0, y = 0;
    unsigned core = 0;
    _x->rawButtons = _x->queryPointer(x, y, core) ? buttonsFromCoreMask(core) : 0;
  }
  XFlush(_x->display);
  readXEvents();
}

void X11NativeWindow::readXEvents() const {
  // A monitor handler's own pointer query reads from this connection too; the loop below
  // picks up whatever that query queued.
  if (_x->reading || !_x->display) return;
  _x->reading = true;
  while (XPending(_x->display) > 0) {
    XEvent event;
    XNextEvent(_x->display, &event);
    if (_x->fixesEventBase >= 0 && event.type == _x->fixesEventBase + XFixesSelectionNotify) {
      // The owner may already be gone again: ask for the one there is now.
      _x->readCompositor();
      updateShaping();
      continue;
    }
    if (event.type != GenericEvent || event.xcookie.extension != _x->xiOpcode) continue;
    if (!XGetEventData(_x->display, &event.xcookie)) continue;
    const int type = event.xcookie.evtype;
    const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
    if (type == XI_RawButtonPress) {
      _x->rawButtons |= buttonBit(raw->detail);
    } else if (type == XI_RawButtonRelease) {
      _x->rawButtons &= ~buttonBit(raw->detail);
    }
    XFreeEventData(_x->display, &event.xcookie);
    if (type == XI_RawMotion) dispatchGlobal(motionType(_x->rawButtons));
  }
  _x->reading = false;
}

void X11NativeWindow::dispatchGlobal(EventType type) const {
  // Copy: a handler may install or remove monitors.
  auto monitors = _global;
  for (auto& [id, entry] : monitors) {
    if (_global.count(id) && (entry.first & maskOf(type))) entry.second(MouseEvent{type});
  }
}

bool X11NativeWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _widget.get()) {
    // Every show maps the window afresh; the window manager then re-reads its input region.
    if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) {
      refuseFocus();
      readVisual();
      updateShaping();
      applyInputShape();
    } else if (event->type() == QEvent::Move && _movedHandler) {
      auto handler = _movedHandler;  // it may replace itself
      handler();
    }
    return false;
  }
  if (event->type() != QEvent::MouseMove || _local.empty()) return false;
  // Qt hands each pointer event to the QWindow first; the widgets get their own copy next.
  if (!qobject_cast<QWindow*>(watched)) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const EventType type = motionType(buttonsFromQt(mouse->buttons()));
  auto monitors = _local;
  std::optional<MouseEvent> current = MouseEvent{type};
  for (auto& [id, entry] : monitors) {
    if (!current) break;
    if (_local.count(id) && (entry.first & maskOf(current->type))) {
      current = entry.second(*current);
    }
  }
  return !current;  // swallowed by a monitor
}

void X11NativeWindow::setIgnoresMouseEvents(bool ignores) {
  _ignores = ignores;
  applyInputShape();
}

void X11NativeWindow::setClickThroughRegion(std::optional<Rect> region) {
  _clickThroughRegion = region;
  applyInputShape();
}

void X11NativeWindow::setMovedHandler(std::function<void()> handler) {
  _movedHandler = std::move(handler);
}

QRect X11NativeWindow::inputRectangle(const Rect& region, double height, double scale) {
  // Rows counted down from the window's top edge.
  const double top = height - (region.y + region.height);
  const double bottom = height - region.y;
  const double left = std::ceil(region.x * scale);
  const double right = std::floor((region.x + region.width) * scale);
  const double first = std::ceil(top * scale);
  const double last = std::floor(bottom * scale);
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
  if (_clickThroughRegion) {
    const QRect r = inputRectangle(*_clickThroughRegion, _widget->height(), scale());
    XRectangle rect{static_cast<short>(r.x()), static_cast<short>(r.y()),
                    static_cast<unsigned short>(std::min(r.width(), 65535)),
                    static_cast<unsigned short>(std::min(r.height(), 65535))};
    XShapeCombineRectangles(_x->display, window, ShapeInput, 0, 0, &rect, r.isEmpty() ? 0 : 1,
                            ShapeSet, Unsorted);
  } else if (_ignores) {
    XShapeCombineRectangles(_x->display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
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

void X11NativeWindow::refuseFocus() {
  // Qt offers WM_TAKE_FOCUS on every window it creates; a window manager then hands the focus
  // to the window when it is clicked, however the window's WM_HINTS say it takes no input.
  Display* display = qtDisplay();
  if (!display || !_widget->testAttribute(Qt::WA_WState_Created)) return;
  const auto window = static_cast<::Window>(_widget->winId());
  Atom* protocols = nullptr;
  int count = 0;
  if (!XGetWMProtocols(display, window, &protocols, &count)) return;
  const Atom takeFocus = XInternAtom(display, "WM_TAKE_FOCUS", False);
  Atom* end = std::remove(protocols, protocols + count, takeFocus);
  if (end != protocols + count) {
    XSetWMProtocols(display, window, protocols, static_cast<int>(end - protocols));
    XFlush(display);
  }
  XFree(protocols);
}

Point X11NativeWindow::mouseLocation() const {
  int x = 0, y = 0;
  unsigned mask = 0;
  if (!_x->queryPointer(x, y, mask)) {
    const QPoint p = QCursor::pos();
    return Point{double(p.x()), screenHeight() - p.y()};
  }
  readXEvents();
  const double s = scale();
  return Point{x / s, screenHeight() - y / s};
}

Point X11NativeWindow::convertPointFromScreen(Point p) const {
  const Rect f = frame();
  return Point{p.x - f.x, p.y - f.y};
}

unsigned X11NativeWindow::pressedMouseButtons() const {
  int x = 0, y = 0;
  unsigned mask = 0;
  if (!_x->queryPointer(x, y, mask)) {
    return buttonsFromQt(QGuiApplication::mouseButtons());
  }
  readXEvents();
  return buttonsFromCoreMask(mask);
}

void X11NativeWindow::orderFrontRegardless() {
  _widget->show();
  _widget->raise();
  applyInputShape();
}

}  // namespace tuvo::native

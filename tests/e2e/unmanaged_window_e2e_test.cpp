// The host's window on a real X desktop (run_on_desktop.sh: Xvfb, openbox, xcompmgr, trayer): a
// window the window manager does not manage, which the window service keeps above the managed
// windows, closes on the desktop's request and moves itself on a drag; X errors on the host's own
// connection are logged and survived.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/debug_log.h"
#include "engine/platform/in_process_messenger.h"
#include "engine/qt/qt_event_loop.h"
#include "engine/qt/qt_window_service.h"
#include "runner/native/x11_native_window.h"
#include "tests/e2e/desktop_support.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace engine;
using e2e::settle;
using e2e::waitUntil;
using e2e::xGeometry;

namespace {

// A connection of the test's own, as another program would have.
struct OtherClient {
  Display* display = XOpenDisplay(nullptr);
  ~OtherClient() {
    if (display) XCloseDisplay(display);
  }
  ::Window root() const { return DefaultRootWindow(display); }
};

// The root window's children, bottom to top.
std::vector<::Window> stacking(Display* display) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::vector<::Window> order;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    order.assign(children, children + count);
    if (children) XFree(children);
  }
  return order;
}

// The root window's child that holds `window` (itself, or the window manager's frame).
::Window topLevelOf(Display* display, ::Window window) {
  for (;;) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root) return window;
    window = parent;
  }
}

// The stack from the top, for a failure message.
std::string describeStack(Display* display, ::Window host, ::Window other) {
  std::string out;
  const std::vector<::Window> order = stacking(display);
  for (auto w = order.rbegin(); w != order.rend(); ++w) {
    XWindowAttributes a;
    XGetWindowAttributes(display, *w, &a);
    out += std::to_string(*w) +
           (*w == host    ? " host"
            : *w == other ? " other"
                          : "") +
           (a.override_redirect ? " unmanaged" : "") +
           (a.map_state == IsViewable ? " viewable" : "") + "\n";
  }
  return out;
}

bool viewable(Display* display, ::Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// `above` is higher in the stack than `below` (both root children).
bool isAbove(Display* display, ::Window above, ::Window below) {
  const std::vector<::Window> order = stacking(display);
  const auto a = std::find(order.begin(), order.end(), above);
  const auto b = std::find(order.begin(), order.end(), below);
  return a != order.end() && b != order.end() && a > b;
}

struct Host {
  QtEventLoop loop;
  InProcessMessenger messenger;
  tuvo::native::X11NativeWindow native{QRect(100, 50, 300, 300)};
  std::shared_ptr<QtWindowService> service;
  std::vector<WindowEvent> events;
  OtherClient other;

  Host() {
    EventLoop::setCurrent(&loop);
    BinaryMessenger::setCurrent(&messenger);
    service = std::make_shared<QtWindowService>(native.widget());
    service->addListener([this](WindowEvent e) { events.push_back(e); });
    settle(service->setAlwaysOnTop(true));
    native.orderFrontRegardless();
    EXPECT_TRUE(waitUntil([&] { return viewable(other.display, id()); }));
  }
  ~Host() {
    service.reset();
    BinaryMessenger::setCurrent(nullptr);
    EventLoop::setCurrent(nullptr);
  }
  ::Window id() { return static_cast<::Window>(native.widget()->winId()); }
  int count(WindowEvent kind) {
    return static_cast<int>(std::count(events.begin(), events.end(), kind));
  }
};

TEST(UnmanagedWindowE2E, TheHostsWindowIsARootChildNoWindowManagerFramesEvenWhenOneRuns) {
  Host host;
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(host.other.display, host.id(), &attributes));
  EXPECT_TRUE(attributes.override_redirect);
  EXPECT_EQ(topLevelOf(host.other.display, host.id()), host.id());
  const double dpr = host.native.widget()->devicePixelRatioF();
  EXPECT_EQ(xGeometry(host.native.widget()->winId()),
            QRect(QPoint(100, 50) * dpr, QSize(300, 300) * dpr));
}

// Another program's windows go on top when they are mapped and raised: at once where no window
// manager runs, through the manager's own frames where one does (and then a manager such as
// openbox stacks its frames below unmanaged windows anyway).
TEST(UnmanagedWindowE2E, OtherProgramsWindowsMappedRaisedOrFullScreenStayBelowIt) {
  Host host;
  Display* x = host.other.display;
  const int screen = DefaultScreen(x);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(x, screen);
  const ::Window other = XCreateWindow(x, host.other.root(), 100, 100, 500, 400, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWBackPixel, &attributes);
  const auto top = [&] { return topLevelOf(x, other); };
  const auto hostOnTop = [&] {
    return viewable(x, other) && isAbove(x, host.id(), top()) && stacking(x).back() == host.id();
  };
  struct Step {
    const char* name;
    std::function<void()> act;
  };
  const std::vector<Step> steps = {
      {"mapped", [&] { XMapWindow(x, other); }},
      {"raised", [&] { XRaiseWindow(x, top()); }},
      {"made as large as the screen and raised",
       [&] {
         XMoveResizeWindow(x, other, 0, 0, DisplayWidth(x, screen), DisplayHeight(x, screen));
         XRaiseWindow(x, top());
       }},
      {"unmapped and mapped again",
       [&] {
         XUnmapWindow(x, other);
         XSync(x, False);
         XMapRaised(x, other);
       }},
      {"circulated to the top", [&] { XCirculateSubwindowsUp(x, host.other.root()); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    XFlush(x);
    EXPECT_TRUE(waitUntil(hostOnTop, 10000)) << describeStack(x, host.id(), top());
  }
  XDestroyWindow(x, other);
}

TEST(UnmanagedWindowE2E, TheDesktopsCloseRequestArrivesAsTheServicesCloseEvent) {
  Host host;
  settle(host.service->setPreventClose(true));
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = host.id();
  event.xclient.message_type = XInternAtom(host.other.display, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  XSendEvent(host.other.display, host.other.root(), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(host.other.display);
  EXPECT_TRUE(waitUntil([&] { return host.count(WindowEvent::closeRequested) == 1; }));
  EXPECT_TRUE(host.native.widget()->isVisible()) << "closing is the application's to decide";
}

// Presses at `from` (device pixels on the screen), asks for a drag there as the application does
// past its slop, moves the pointer in steps by `by` and lets go.
void drag(Host& host, QPoint from, QPoint by) {
  Display* x = host.other.display;
  const double dpr = host.native.widget()->devicePixelRatioF();
  XTestFakeMotionEvent(x, -1, from.x(), from.y(), 0);
  XTestFakeButtonEvent(x, 1, True, 0);
  XFlush(x);
  ASSERT_TRUE(waitUntil([] { return QGuiApplication::mouseButtons() & Qt::LeftButton; }));
  settle(host.service->startDragging({from.x() / dpr, from.y() / dpr}));
  for (int i = 1; i <= 10; ++i) {
    const QPoint at = from + by * i / 10;
    XTestFakeMotionEvent(x, -1, at.x(), at.y(), 0);
    XFlush(x);
    // Each step is seen before the next: a drag that lags behind still ends where it should.
    waitUntil([&] { return QCursor::pos() == (QPointF(at) / dpr).toPoint(); }, 1000);
  }
  XTestFakeButtonEvent(x, 1, False, 0);
  XFlush(x);
  ASSERT_TRUE(waitUntil([] { return !(QGuiApplication::mouseButtons() & Qt::LeftButton); }));
}

// Also run at two device pixels a logical one, where the window's moves go through Qt.
TEST(UnmanagedWindowE2E, EveryDragOfSeveralInARowMovesTheWindowWithThePointerAndTellsOfItOnce) {
  Host host;
  const WId id = host.native.widget()->winId();
  const double dpr = host.native.widget()->devicePixelRatioF();
  // In device pixels.
  QPoint at = QPoint(100, 50) * dpr;
  const std::vector<QPoint> moves = {{200, 100}, {-150, 50}, {60, -120}, {-110, -30}};
  for (std::size_t i = 0; i < moves.size(); ++i) {
    SCOPED_TRACE("drag " + std::to_string(i + 1));
    host.events.clear();
    // Pressed at the character's body, which keeps its place under the pointer.
    drag(host, at + QPoint(150, 230) * dpr, moves[i]);
    at += moves[i];
    EXPECT_TRUE(waitUntil([&] { return xGeometry(id).topLeft() == at; }))
        << "at " << xGeometry(id).x() << "," << xGeometry(id).y();
    EXPECT_TRUE(waitUntil([&] { return host.count(WindowEvent::moved) >= 1; }));
    EXPECT_EQ(host.count(WindowEvent::moved), 1);
    const Point p = settle(host.service->getPosition());
    EXPECT_EQ(QPointF(p.x, p.y) * dpr, QPointF(at));
    EXPECT_EQ(host.native.widget()->pos() * dpr, at) << "Qt knows where the drag left the window";
  }
  // A drag asked for after the button came up follows nothing.
  host.events.clear();
  settle(host.service->startDragging({at.x() / dpr + 150, at.y() / dpr + 230}));
  XTestFakeMotionEvent(host.other.display, -1, 5, 5, 0);
  XFlush(host.other.display);
  ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == (QPointF(5, 5) / dpr).toPoint(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(xGeometry(id).topLeft(), at);
  EXPECT_EQ(host.count(WindowEvent::moved), 0);
}

TEST(UnmanagedWindowE2E, AnXErrorOnTheHostsOwnConnectionIsLoggedOnceAndTheHostGoesOn) {
  DebugLogCapture log;
  Host host;
  // Another program destroys the window behind the host's back; the host's next requests for it
  // fail.
  XDestroyWindow(host.other.display, host.id());
  XSync(host.other.display, False);
  for (int i = 0; i < 3; ++i) {
    host.native.setInputRegion(tuvo::native::Rect{10, 10, 20, 20 + double(i)});
    QCoreApplication::processEvents();
  }
  const auto failures = [&] {
    return std::count_if(log.lines().begin(), log.lines().end(), [](const std::string& line) {
      return line.starts_with("X11NativeWindow: an X request failed and was ignored: BadWindow");
    });
  };
  EXPECT_TRUE(waitUntil([&] { return failures() >= 1; }));
  // Whatever else still comes in.
  host.native.pressedMouseButtons();
  EXPECT_EQ(failures(), 1);
}

}  // namespace

// A small X client for the host's end-to-end test.
//   x_probe window X Y W H       maps a plain window at that place, kept below the others,
//                                and prints one line
//                                "press <button> <root x> <root y>" per button press on it
//   x_probe input NAME           prints the input region of the window titled NAME: "empty", or
//                                its rectangles as "X,Y WxH", one after the other (a window
//                                titled NAME is looked for among the managed windows first, then
//                                among all, for one the window manager does not manage)
//   x_probe shape NAME           prints "shaped" or "unshaped": whether the window titled NAME
//                                has a bounding region of its own
//   x_probe typing               maps a window titled "x_probe typing", prints "mapped <id>",
//                                then "key <text>" for every key typed into it
//   x_probe close NAME           asks the window manager to close the window titled NAME,
//                                as its close button would (_NET_CLOSE_WINDOW)
//   x_probe expose NAME          paints the window titled NAME over in magenta behind its
//                                owner's back and has the server send it an expose of all of
//                                it, as when a window above it went away: what the owner shows
//                                then comes from what it kept of its picture
//   x_probe above ID OTHER...    succeeds when the window ID is stacked above each OTHER that is
//                                viewable (compared as the root's children that hold them: the
//                                frames of managed windows); otherwise prints the first OTHER
//                                above it
//   x_probe focus                prints the root's child that holds the keyboard focus
//                                (decimal), or "none" or "pointer-root"
//   x_probe toplevel ID          prints the root's child that holds window ID (decimal)
//   x_probe pointer              prints the root's child the pointer is in as the X server
//                                sees it (input regions count), decimal, or "none"
//   x_probe keyboard-grabbed     succeeds when some client holds the keyboard grabbed (an open
//                                menu), as a grab of its own that fails tells
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int runWindow(Display* display, int x, int y, int width, int height) {
  const int screen = DefaultScreen(display);
  const ::Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), x, y, width, height, 0,
                          BlackPixel(display, screen), WhitePixel(display, screen));
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = width;
  hints.height = height;
  XSetWMNormalHints(display, window, &hints);
  XStoreName(display, window, "x_probe below");
  // Kept below other windows: a click on it must not raise it over the window under test.
  const Atom below = XInternAtom(display, "_NET_WM_STATE_BELOW", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&below), 1);
  XSelectInput(display, window, ButtonPressMask | StructureNotifyMask);
  XMapWindow(display, window);
  std::printf("mapped\n");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ButtonPress) {
      std::printf("press %u %d %d\n", event.xbutton.button, event.xbutton.x_root,
                  event.xbutton.y_root);
      std::fflush(stdout);
    }
  }
}

bool isTitled(Display* display, ::Window window, const char* name) {
  char* title = nullptr;
  if (!XFetchName(display, window, &title) || !title) return false;
  const bool same = std::strcmp(title, name) == 0;
  XFree(title);
  return same;
}

// The first window titled `name` under `parent`, depth first, or 0.
::Window findInTree(Display* display, ::Window parent, const char* name) {
  ::Window rootReturn = 0, parentReturn = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &rootReturn, &parentReturn, &children, &count)) return 0;
  ::Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    if (isTitled(display, children[i], name)) {
      found = children[i];
    } else {
      found = findInTree(display, children[i], name);
    }
  }
  if (children) XFree(children);
  return found;
}

// The managed window titled `name`, or else any window so titled, or 0.
::Window findWindow(Display* display, const char* name) {
  const ::Window root = DefaultRootWindow(display);
  const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window target = 0;
  if (XGetWindowProperty(display, root, clientList, 0, 4096, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
      data) {
    const auto* windows = reinterpret_cast<const ::Window*>(data);
    for (unsigned long i = 0; i < count && !target; ++i) {
      if (isTitled(display, windows[i], name)) target = windows[i];
    }
    XFree(data);
  }
  // A window the manager does not manage (override-redirect) is in no client list.
  if (!target) target = findInTree(display, root, name);
  if (!target) std::fprintf(stderr, "x_probe: no window titled \"%s\"\n", name);
  return target;
}

// The child of the root that holds `window` (the window itself when it is one), or 0 when the
// window has gone.
::Window topLevelOf(Display* display, ::Window window) {
  const ::Window root = DefaultRootWindow(display);
  while (window && window != root) {
    ::Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root) return window;
    window = parent;
  }
  return 0;
}

bool isViewable(Display* display, ::Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Windows that go away while being looked at are no errors here.
int ignoreErrors(Display*, XErrorEvent*) {
  return 0;
}

int checkAbove(Display* display, int argc, char** argv) {
  XSetErrorHandler(ignoreErrors);
  const ::Window target = topLevelOf(display, std::strtoul(argv[2], nullptr, 0));
  if (!target) {
    std::printf("no window %s\n", argv[2]);
    return 1;
  }
  ::Window rootReturn = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &rootReturn, &parent, &children, &count)) {
    return 1;
  }
  // The root's children, bottom first.
  auto position = [&](::Window w) {
    for (unsigned i = 0; i < count; ++i) {
      if (children[i] == w) return static_cast<long>(i);
    }
    return -1L;
  };
  const long targetPosition = position(target);
  int result = 0;
  for (int i = 3; i < argc && result == 0; ++i) {
    const ::Window otherWindow = std::strtoul(argv[i], nullptr, 0);
    const ::Window other = topLevelOf(display, otherWindow);
    if (!other || other == target || !isViewable(display, otherWindow)) continue;
    if (position(other) > targetPosition) {
      std::printf("%s is above it\n", argv[i]);
      result = 1;
    }
  }
  if (children) XFree(children);
  return result;
}

int printFocus(Display* display) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None) {
    std::printf("none\n");
  } else if (focus == PointerRoot) {
    std::printf("pointer-root\n");
  } else {
    std::printf("%lu\n", topLevelOf(display, focus));
  }
  return 0;
}

int keyboardGrabbed(Display* display) {
  const int result = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                   GrabModeAsync, CurrentTime);
  if (result == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
  XSync(display, False);
  return result == AlreadyGrabbed ? 0 : 1;
}

int printTopLevel(Display* display, const char* id) {
  XSetErrorHandler(ignoreErrors);
  const ::Window window = topLevelOf(display, std::strtoul(id, nullptr, 0));
  if (!window) return 1;
  std::printf("%lu\n", window);
  return 0;
}

int printPointerWindow(Display* display) {
  ::Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy,
                     &mask)) {
    return 1;
  }
  if (child) {
    std::printf("%lu\n", child);
  } else {
    std::printf("none\n");
  }
  return 0;
}

int printInputRegion(Display* display, const char* name) {
  const ::Window target = findWindow(display, name);
  if (!target) return 1;
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(display, target, ShapeInput, &count, &ordering);
  std::string out = count == 0 ? "empty" : "";
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += " ";
    out += std::to_string(rects[i].x) + "," + std::to_string(rects[i].y) + " " +
           std::to_string(rects[i].width) + "x" + std::to_string(rects[i].height);
  }
  if (rects) XFree(rects);
  std::printf("%s\n", out.c_str());
  return 0;
}

int printShaped(Display* display, const char* name) {
  const ::Window target = findWindow(display, name);
  if (!target) return 1;
  int boundingShaped = 0, clipShaped = 0, xb, yb, xc, yc;
  unsigned wb, hb, wc, hc;
  XShapeQueryExtents(display, target, &boundingShaped, &xb, &yb, &wb, &hb, &clipShaped, &xc, &yc,
                     &wc, &hc);
  std::printf("%s\n", boundingShaped ? "shaped" : "unshaped");
  return 0;
}

int scribbleAndExpose(Display* display, const char* name) {
  const ::Window target = findWindow(display, name);
  if (!target) return 1;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, target, &attributes)) return 1;
  // Opaque magenta in the window's own depth: ARGB on a 32-bit visual, or the visual's masks.
  const Visual* visual = attributes.visual;
  unsigned long pixel = visual->red_mask | visual->blue_mask;
  if (attributes.depth == 32) pixel |= 0xFF000000ul;
  GC gc = XCreateGC(display, target, 0, nullptr);
  XSetForeground(display, gc, pixel);
  XFillRectangle(display, target, gc, 0, 0, attributes.width, attributes.height);
  XFreeGC(display, gc);
  XClearArea(display, target, 0, 0, 0, 0, True);
  XSync(display, False);
  return 0;
}

// A plain application window that takes the keyboard focus and reports what is typed into it.
int runTyping(Display* display) {
  const int screen = DefaultScreen(display);
  const ::Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 40, 40, 240, 120, 0,
                          BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, "x_probe typing");
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(display, window, &hints);
  XSelectInput(display, window, KeyPressMask);
  XMapWindow(display, window);
  XSync(display, False);
  std::printf("mapped %lu\n", window);
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == KeyPress) {
      char text[16] = {};
      KeySym keysym = 0;
      const int length = XLookupString(&event.xkey, text, sizeof(text) - 1, &keysym, nullptr);
      std::printf("key %s\n", length > 0 ? text : XKeysymToString(keysym));
      std::fflush(stdout);
    }
  }
}

int closeWindow(Display* display, const char* name) {
  const ::Window root = DefaultRootWindow(display);
  const ::Window target = findWindow(display, name);
  if (!target) return 1;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // from a pager or the user
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x_probe: cannot open the display\n");
    return 1;
  }
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "window" && argc == 6) {
    return runWindow(display, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                     std::atoi(argv[5]));
  }
  if (command == "close" && argc == 3) return closeWindow(display, argv[2]);
  if (command == "input" && argc == 3) return printInputRegion(display, argv[2]);
  if (command == "shape" && argc == 3) return printShaped(display, argv[2]);
  if (command == "expose" && argc == 3) return scribbleAndExpose(display, argv[2]);
  if (command == "typing" && argc == 2) return runTyping(display);
  if (command == "above" && argc >= 3) return checkAbove(display, argc, argv);
  if (command == "focus" && argc == 2) return printFocus(display);
  if (command == "toplevel" && argc == 3) return printTopLevel(display, argv[2]);
  if (command == "pointer" && argc == 2) return printPointerWindow(display);
  if (command == "keyboard-grabbed" && argc == 2) return keyboardGrabbed(display);
  std::fprintf(
      stderr,
      "usage: x_probe window X Y W H | input NAME | shape NAME | typing | close NAME | "
      "expose NAME | above ID OTHER... | focus | toplevel ID | pointer | keyboard-grabbed\n");
  return 2;
}

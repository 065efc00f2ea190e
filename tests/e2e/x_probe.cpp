// A small X client for the host's end-to-end test.
//   x_probe window X Y W H       maps a plain window at that place, kept below the others,
//                                and prints one line
//                                "press <button> <root x> <root y>" per button press on it
//   x_probe input NAME           prints the input region of the window titled NAME: "empty", or
//                                its rectangles as "X,Y WxH", one after the other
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
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// The window titled `name` among the root's children and their children (a window manager's
// frame holds a managed window; an unmanaged one is a child of the root), or 0.
::Window findWindow(Display* display, const char* name) {
  std::vector<::Window> level{DefaultRootWindow(display)};
  for (int depth = 0; depth < 2; ++depth) {
    std::vector<::Window> next;
    for (const ::Window parent : level) {
      ::Window root = 0, up = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display, parent, &root, &up, &children, &count)) continue;
      // Topmost first.
      for (unsigned i = count; i-- > 0;) {
        char* title = nullptr;
        const bool match =
            XFetchName(display, children[i], &title) && title && std::strcmp(title, name) == 0;
        if (title) XFree(title);
        if (match) {
          const ::Window found = children[i];
          XFree(children);
          return found;
        }
        next.push_back(children[i]);
      }
      if (children) XFree(children);
    }
    level = std::move(next);
  }
  std::fprintf(stderr, "x_probe: no window titled \"%s\"\n", name);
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
  std::fprintf(stderr,
               "usage: x_probe window X Y W H | input NAME | shape NAME | typing | close NAME\n");
  return 2;
}

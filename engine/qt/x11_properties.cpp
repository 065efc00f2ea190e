/*
 * Sets EWMH hints and starts window-manager moves through Xlib on Qt's display. Each public
 * function first fetches Qt's Display and returns at once without one or without a window id. For
 * a hint, an unmapped window gets its property written directly, because the window manager reads
 * it at map time, while a mapped window gets a client message sent to the root for the window
 * manager to act on. startMove checks _NET_SUPPORTED before it asks for a move and lets go of the
 * pointer first.
 */
#include "engine/qt/x11_properties.h"

#include <algorithm>
#include <vector>

#include "engine/qt/x11_moves.h"

// Xlib last: its macros (None, Bool, Status, …) clash with names in Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace engine::x11 {
namespace {

// Action codes of a _NET_WM_STATE request, carried in its first data field.
constexpr long kNetWmStateRemove = 0;
constexpr long kNetWmStateAdd = 1;
// Source indication in EWMH requests: the request comes from an ordinary application.
constexpr long kSourceApplication = 1;
// The _NET_WM_DESKTOP value for every desktop.
constexpr unsigned long kAllDesktops = 0xFFFFFFFFul;

Atom atom(Display* dpy, const char* name) {
  // With only_if_exists False, a name the server lacks is interned anew rather than answered with
  // None.
  return XInternAtom(dpy, name, False);
}

bool isMapped(Display* dpy, Window w) {
  XWindowAttributes attributes;
  // A failed query, such as for a window already gone, counts as unmapped.
  if (!XGetWindowAttributes(dpy, w, &attributes)) return false;
  return attributes.map_state != IsUnmapped;
}

// Asks the window manager to change a managed (mapped) window, as the EWMH prescribes.
void sendToWindowManager(Display* dpy, Window w, Atom type, long d0, long d1, long d2, long d3,
                         long d4 = 0) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = d0;
  event.xclient.data.l[1] = d1;
  event.xclient.data.l[2] = d2;
  event.xclient.data.l[3] = d3;
  event.xclient.data.l[4] = d4;
  // Sent to the root with both substructure masks, where a window manager that redirects the
  // root's children receives it.
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
}

std::vector<Atom> readAtoms(Display* dpy, Window w, Atom property) {
  Atom actualType = None;
  int actualFormat = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::vector<Atom> atoms;
  // At most 1024 items are asked for; a longer list is read only in part.
  if (XGetWindowProperty(dpy, w, property, 0, 1024, False, XA_ATOM, &actualType, &actualFormat,
                         &count, &remaining, &data) == Success &&
      data) {
    // A missing property, or one of another type or format, yields an empty list.
    if (actualType == XA_ATOM && actualFormat == 32) {
      auto* values = reinterpret_cast<Atom*>(data);
      // Xlib returns format-32 data as an array of long, the same size as Atom, so the items copy
      // as they are.
      atoms.assign(values, values + count);
    }
    XFree(data);
  }
  return atoms;
}

}  // namespace

bool available() {
  return qtDisplay() != nullptr;
}

void setSkipTaskbar(std::uintptr_t window, bool skip) {
  Display* dpy = qtDisplay();
  if (!dpy || !window) return;
  const Window w = static_cast<Window>(window);
  const Atom state = atom(dpy, "_NET_WM_STATE");
  const Atom skipTaskbar = atom(dpy, "_NET_WM_STATE_SKIP_TASKBAR");
  // Before the window is mapped the window manager reads the property at map time; afterwards it
  // owns the property and takes requests only.
  std::vector<Atom> atoms = readAtoms(dpy, w, state);
  // Removing before appending keeps at most one copy: turning skip on twice still lists the atom
  // once.
  atoms.erase(std::remove(atoms.begin(), atoms.end(), skipTaskbar), atoms.end());
  if (skip) atoms.push_back(skipTaskbar);
  if (!isMapped(dpy, w)) {
    XChangeProperty(dpy, w, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
  } else {
    // The request names the single atom with add or remove; the window manager merges it into the
    // state it owns.
    sendToWindowManager(dpy, w, state, skip ? kNetWmStateAdd : kNetWmStateRemove,
                        static_cast<long>(skipTaskbar), 0, kSourceApplication);
  }
  XFlush(dpy);
}

void setOnAllDesktops(std::uintptr_t window, bool all) {
  Display* dpy = qtDisplay();
  if (!dpy || !window) return;
  const Window w = static_cast<Window>(window);
  const Atom desktop = atom(dpy, "_NET_WM_DESKTOP");
  unsigned long value = kAllDesktops;
  if (!all) {
    // Back to the desktop in view.
    value = 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), atom(dpy, "_NET_CURRENT_DESKTOP"), 0, 1,
                           False, XA_CARDINAL, &type, &format, &count, &remaining,
                           &data) == Success &&
        data) {
      // Only a single 32-bit cardinal is taken; anything else leaves desktop 0.
      if (count == 1 && format == 32) value = *reinterpret_cast<unsigned long*>(data);
      XFree(data);
    }
  }
  if (!isMapped(dpy, w)) {
    XChangeProperty(dpy, w, desktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
  } else {
    // The desktop number goes in the first field, the source indication in the second.
    sendToWindowManager(dpy, w, desktop, static_cast<long>(value), kSourceApplication, 0, 0);
  }
  XFlush(dpy);
}

bool startMove(std::uintptr_t window, int grabX, int grabY) {
  constexpr long kMoveResizeMove = 8;
  constexpr long kLeftButton = Button1;
  Display* dpy = qtDisplay();
  if (!dpy || !window) return false;
  const Window w = static_cast<Window>(window);
  const Window root = DefaultRootWindow(dpy);
  const Atom moveResize = atom(dpy, "_NET_WM_MOVERESIZE");
  const std::vector<Atom> supported = readAtoms(dpy, root, atom(dpy, "_NET_SUPPORTED"));
  // Without _NET_WM_MOVERESIZE in the supported list, the caller gets false and has to move the
  // window itself.
  if (std::find(supported.begin(), supported.end(), moveResize) == supported.end()) return false;
  int rootX = 0, rootY = 0;
  Window child = None;
  // The message carries root coordinates, so the grab point is translated; false when the window
  // and the root are on different screens.
  if (!XTranslateCoordinates(dpy, w, root, grabX, grabY, &rootX, &rootY, &child)) return false;
  // The press's implicit grab would keep the window manager from taking the pointer.
  XUngrabPointer(dpy, CurrentTime);
  sendToWindowManager(dpy, w, moveResize, rootX, rootY, kMoveResizeMove, kLeftButton,
                      kSourceApplication);
  // Flushed, so the ungrab and the request reach the server before the function returns.
  XFlush(dpy);
  return true;
}

}  // namespace engine::x11

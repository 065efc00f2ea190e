/*
 * Reports the name Xlib resolves even when opening fails; after a successful open, the connected
 * display's own name replaces it.
 */
#include "runner/native/x_display_probe.h"

#include <X11/Xlib.h>

namespace tuvo::native {

XDisplayProbe probeXDisplay(const std::string& name) {
  const char* requested = name.empty() ? nullptr : name.c_str();
  XDisplayProbe probe;
  probe.name = XDisplayName(requested);
  if (Display* display = XOpenDisplay(requested)) {
    probe.opened = true;
    probe.name = DisplayString(display);
    XCloseDisplay(display);
  }
  return probe;
}

}  // namespace tuvo::native

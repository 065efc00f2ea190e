#pragma once

#include <string>

namespace tuvo::native {

// What opening a connection to an X display found.
struct XDisplayProbe {
  bool opened = false;
  // The display's name as Xlib took it (from `name` or else $DISPLAY); empty when there was none.
  std::string name;
};

// Opens and closes one connection to the X display `name` (empty: $DISPLAY). Lets the host tell
// the user that there is no display before Qt, which aborts without one, starts.
XDisplayProbe probeXDisplay(const std::string& name);

}  // namespace tuvo::native

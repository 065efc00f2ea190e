#pragma once

namespace tuvo {

// What the application machinery asks the application's delegate; the defaults are the
// machinery's own.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
};

// The host's delegate: the process outlives its last window, which the companion hides
// rather than closes and shows again from the tray menu.
class AppDelegate : public ApplicationDelegate {
 public:
  bool applicationShouldTerminateAfterLastWindowClosed() const override { return false; }
};

}  // namespace tuvo

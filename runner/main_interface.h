#pragma once

#include <memory>

#include "runner/app_delegate.h"
#include "runner/content_controller.h"
#include "runner/main_overlay_window.h"

namespace tuvo {

// What the host's main interface creates: the application's delegate and its one window.
struct MainInterface {
  std::unique_ptr<AppDelegate> delegate;
  std::shared_ptr<MainOverlayWindow> window;
};

// Creates the delegate and the window and runs the window's set-up. The window starts
// 300 × 300, frameless, at (200, 200); App moves and sizes it itself.
MainInterface loadMainInterface(ContentControllerFactory makeController,
                                PluginRegistration registerPlugins);

}  // namespace tuvo

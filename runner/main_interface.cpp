/*
 * Builds the delegate and the one overlay window on an X11 native window, then runs the window's
 * set-up, which starts the engine, before returning both.
 */
#include "runner/main_interface.h"

#include "runner/native/x11_native_window.h"

namespace tuvo {

MainInterface loadMainInterface(ContentControllerFactory makeController,
                                PluginRegistration registerPlugins) {
  MainInterface interface;
  interface.delegate = std::make_unique<AppDelegate>();
  // The window is made through make_shared because its channel handler relies on weak_from_this.
  interface.window = std::make_shared<MainOverlayWindow>(
      std::make_unique<native::X11NativeWindow>(QRect(200, 200, 300, 300)),
      std::move(makeController), std::move(registerPlugins));
  interface.window->setUp();
  return interface;
}

}  // namespace tuvo

#include "engine/qt/x11_moves.h"

#include <QGuiApplication>

// X last: its macros clash with names in Qt's headers.
#include <xcb/xcb.h>

namespace engine::x11 {

xcb_connection_t* qtConnection() {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return app ? app->connection() : nullptr;
}

bool moveWindow(std::uintptr_t window, DevicePoint to) {
  xcb_connection_t* c = qtConnection();
  if (!c || !window) return false;
  // Signed coordinates travel as their 32-bit pattern.
  const std::uint32_t values[] = {static_cast<std::uint32_t>(to.x),
                                  static_cast<std::uint32_t>(to.y)};
  xcb_configure_window(c, static_cast<xcb_window_t>(window),
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
  xcb_flush(c);
  return true;
}

std::optional<DevicePoint> configuredPosition(const void* event, std::uintptr_t window) {
  const auto* generic = static_cast<const xcb_generic_event_t*>(event);
  // The high bit marks an event another client sent (the window manager's synthetic one).
  if (!generic || (generic->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) return std::nullopt;
  const auto* configure = static_cast<const xcb_configure_notify_event_t*>(event);
  if (configure->window != static_cast<xcb_window_t>(window)) return std::nullopt;
  return DevicePoint{configure->x, configure->y};
}

}  // namespace engine::x11

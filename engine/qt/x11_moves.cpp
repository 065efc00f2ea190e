/*
 * Helpers that talk to the X server over Qt's own xcb connection, taken from Qt's X11 native
 * interface. moveWindow sends a position-only configure request, and selectedEvents and
 * selectEvents read and write the event mask Qt's connection holds on a window.
 * MutedStructureEvents combines the last two: mute records the current mask and selects it without
 * structure notifications, and the destructor writes the recorded mask back unless the window was
 * forgotten or moved out. configuredPosition takes the position out of a ConfigureNotify that a
 * native event filter received.
 */
#include "engine/qt/x11_moves.h"

#include <QGuiApplication>
#include <cstdlib>
#include <utility>

// X last: its macros clash with names in Qt's headers.
#include <xcb/xcb.h>

namespace engine::x11 {

xcb_connection_t* qtConnection() {
  // qGuiApp is null without a QGuiApplication, and the native interface is null off the xcb
  // platform.
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return app ? app->connection() : nullptr;
}

_XDisplay* qtDisplay() {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return app ? app->display() : nullptr;
}

bool moveWindow(std::uintptr_t window, DevicePoint to) {
  xcb_connection_t* c = qtConnection();
  if (!c || !window) return false;
  // Signed coordinates travel as their 32-bit pattern.
  const std::uint32_t values[] = {static_cast<std::uint32_t>(to.x),
                                  static_cast<std::uint32_t>(to.y)};
  // With the X and Y bits set, the server reads exactly two values, in that order.
  xcb_configure_window(c, static_cast<xcb_window_t>(window),
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
  xcb_flush(c);
  return true;
}

std::optional<std::uint32_t> selectedEvents(std::uintptr_t window) {
  xcb_connection_t* c = qtConnection();
  if (!c || !window) return std::nullopt;
  const xcb_get_window_attributes_cookie_t cookie =
      xcb_get_window_attributes(c, static_cast<xcb_window_t>(window));
  xcb_generic_error_t* error = nullptr;
  xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(c, cookie, &error);
  // The error is freed unread: any failure, such as a window that no longer exists, ends as
  // nullopt below.
  std::free(error);
  if (!reply) return std::nullopt;
  const std::uint32_t events = reply->your_event_mask;
  std::free(reply);
  return events;
}

bool selectEvents(std::uintptr_t window, std::uint32_t events) {
  xcb_connection_t* c = qtConnection();
  if (!c || !window) return false;
  const std::uint32_t values[] = {events};
  xcb_change_window_attributes(c, static_cast<xcb_window_t>(window), XCB_CW_EVENT_MASK, values);
  xcb_flush(c);
  return true;
}

std::uint32_t withoutStructureEvents(std::uint32_t events) {
  return events & ~static_cast<std::uint32_t>(XCB_EVENT_MASK_STRUCTURE_NOTIFY);
}

std::optional<MutedStructureEvents> MutedStructureEvents::mute(std::uintptr_t window) {
  // Read as each muting begins, not kept: Qt selects anew when the window's flags change.
  const std::optional<std::uint32_t> events = selectedEvents(window);
  // When the read or the write fails, there is nothing to restore, so no object is made.
  if (!events || !selectEvents(window, withoutStructureEvents(*events))) return std::nullopt;
  return MutedStructureEvents(window, *events);
}

MutedStructureEvents::MutedStructureEvents(MutedStructureEvents&& other) noexcept
    : _window(std::exchange(other._window, 0)), _qtEvents(other._qtEvents) {}

MutedStructureEvents::~MutedStructureEvents() {
  // Zero after forgetWindow or a move; otherwise Qt's recorded mask goes back, structure
  // notifications included.
  if (_window) selectEvents(_window, _qtEvents);
}

std::optional<DevicePoint> configuredPosition(const void* event, std::uintptr_t window) {
  const auto* generic = static_cast<const xcb_generic_event_t*>(event);
  // The high bit marks an event another client sent (the window manager's synthetic one).
  if (!generic || (generic->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) return std::nullopt;
  const auto* configure = static_cast<const xcb_configure_notify_event_t*>(event);
  // Configure events for other windows are not this window's position.
  if (configure->window != static_cast<xcb_window_t>(window)) return std::nullopt;
  // x and y are signed 16-bit in the event and widen to int, so -5 stays -5.
  return DevicePoint{configure->x, configure->y};
}

}  // namespace engine::x11

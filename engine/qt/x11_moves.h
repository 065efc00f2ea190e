#pragma once

// Moves of the window straight through the X connection, past Qt's own geometry handling. Only
// this folder's sources include the X headers; the window is passed as its X id
// (QWidget::winId()), positions in device pixels.

#include <cstdint>
#include <optional>

struct xcb_connection_t;
struct _XDisplay;

namespace engine::x11 {

// Qt's own connection to the X server (requests on it reach the server in order with Qt's);
// none when the application runs on no X server.
xcb_connection_t* qtConnection();
// The same connection as Xlib's Display; none when the application runs on no X server.
_XDisplay* qtDisplay();

struct DevicePoint {
  int x = 0;
  int y = 0;
  bool operator==(const DevicePoint&) const = default;
};

// Asks the X server (or the window manager that redirects it) to put the window's top-left
// corner at `to`: one configure request with the position alone, on the application's own
// connection, flushed at once. Nothing is waited for, and no size hints go with it. False when
// the application runs on no X server.
bool moveWindow(std::uintptr_t window, DevicePoint to);

// The events Qt's connection selects on `window`: one round trip to the X server. None when the
// application runs on no X server or the window does not exist.
std::optional<std::uint32_t> selectedEvents(std::uintptr_t window);

// Selects `events` on `window` for Qt's connection, flushed at once. False when the application
// runs on no X server.
bool selectEvents(std::uintptr_t window, std::uint32_t events);

// `events` without the structure notifications (map, unmap, configure, reparent, destroy,
// gravity, circulate): what the window selects while it steps, so that the window manager's
// answer to every step wakes nobody.
std::uint32_t withoutStructureEvents(std::uint32_t events);

// Qt's selection on a window without the structure notifications, for as long as this lives: its
// end gives Qt's selection back, however the reason for it ended.
class MutedStructureEvents {
 public:
  // Reads what Qt selects on `window` (one round trip) and selects it without the structure
  // notifications. None when that cannot be done.
  static std::optional<MutedStructureEvents> mute(std::uintptr_t window);
  MutedStructureEvents(MutedStructureEvents&& other) noexcept;
  MutedStructureEvents& operator=(MutedStructureEvents&&) = delete;
  MutedStructureEvents(const MutedStructureEvents&) = delete;
  MutedStructureEvents& operator=(const MutedStructureEvents&) = delete;
  ~MutedStructureEvents();

  std::uintptr_t window() const { return _window; }
  // The window is gone (destroyed with its native window): the end selects nothing.
  void forgetWindow() { _window = 0; }

 private:
  MutedStructureEvents(std::uintptr_t window, std::uint32_t qtEvents)
      : _window(window), _qtEvents(qtEvents) {}

  std::uintptr_t _window = 0;
  std::uint32_t _qtEvents = 0;
};

// The position a ConfigureNotify for `window` reports, whether the server or the window manager
// sent it; none for any other event. `event` is what Qt's native event filters get on xcb.
std::optional<DevicePoint> configuredPosition(const void* event, std::uintptr_t window);

}  // namespace engine::x11

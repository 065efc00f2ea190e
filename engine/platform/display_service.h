#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event_listeners.h"
#include "engine/core/future.h"
#include "engine/platform/geometry.h"

namespace engine {

// Name under which the host registers its display service in the PluginRegistry.
inline constexpr const char* kDisplayServiceName = "display_info";

// One display (monitor). The visible area is the part not taken by panels and docks; a platform
// that cannot tell leaves it out.
struct Display {
  std::string id;
  std::string name;
  Size size;
  std::optional<Point> visiblePosition;
  std::optional<Size> visibleSize;
  double scaleFactor = 1.0;
};

enum class DisplayEvent {
  // A display came or went, another one became primary, or one changed its size, its place or
  // its visible area.
  screensChanged,
};

class DisplayService {
 public:
  using Listener = std::function<void(DisplayEvent)>;
  using ListenerId = EventListeners<DisplayEvent>::ListenerId;

  virtual ~DisplayService() = default;

  virtual Future<Display> getPrimaryDisplay() = 0;
  // Every display, the primary one first.
  virtual Future<std::vector<Display>> getAllDisplays() = 0;
  virtual Future<Point> getCursorScreenPoint() = 0;

  ListenerId addListener(Listener listener);
  void removeListener(ListenerId id);

 protected:
  // Tells the listeners, in registration order; a listener removed meanwhile is skipped.
  void dispatch(DisplayEvent event);

 private:
  EventListeners<DisplayEvent> _listeners;
};

}  // namespace engine

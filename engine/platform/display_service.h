#pragma once

#include <optional>
#include <string>
#include <vector>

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

class DisplayService {
 public:
  virtual ~DisplayService() = default;

  virtual Future<Display> getPrimaryDisplay() = 0;
  // Every display, the primary one first.
  virtual Future<std::vector<Display>> getAllDisplays() = 0;
  virtual Future<Point> getCursorScreenPoint() = 0;
};

}  // namespace engine

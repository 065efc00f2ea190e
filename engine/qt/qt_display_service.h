#pragma once

#include "engine/platform/display_service.h"

namespace engine {

// Displays as Qt's screens report them, in logical pixels: the size is the screen's geometry,
// the visible area its available geometry (without panels that reserve space).
class QtDisplayService : public DisplayService {
 public:
  Future<Display> getPrimaryDisplay() override;
  Future<std::vector<Display>> getAllDisplays() override;
  Future<Point> getCursorScreenPoint() override;
};

}  // namespace engine

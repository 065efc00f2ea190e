#pragma once

#include <vector>

#include "engine/platform/display_service.h"
#include "engine/testing/fake_call_log.h"

namespace engine::test {

// Displays as the test sets them; one 1440 × 900 display with a 25 px menu bar by default.
class FakeDisplayService : public DisplayService, public FakeCallLog {
 public:
  FakeDisplayService();

  // A display of the given size whose visible area is `visible` (absent parts left out).
  static Display makeDisplay(std::string id, Size size, std::optional<Point> visiblePosition,
                             std::optional<Size> visibleSize);

  Display primary;
  std::vector<Display> displays;
  Point cursor{0, 0};

  // Platform event: the displays changed (set `primary` and `displays` first).
  void simulateScreensChanged();

  Future<Display> getPrimaryDisplay() override;
  Future<std::vector<Display>> getAllDisplays() override;
  Future<Point> getCursorScreenPoint() override;
};

}  // namespace engine::test

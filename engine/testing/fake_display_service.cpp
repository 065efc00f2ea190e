/*
 * Serves the test-set primary display, display list and cursor through the shared call log, so
 * each query is recorded and can be failed or held like any other fake call.
 */
#include "engine/testing/fake_display_service.h"

namespace engine::test {

// The default primary display is 1440 × 900, and its visible area starts 25 px down and is 875
// high; `displays` starts as a one-element copy of it.
FakeDisplayService::FakeDisplayService()
    : primary(makeDisplay("1", {1440, 900}, Point{0, 25}, Size{1440, 875})), displays{primary} {}

Display FakeDisplayService::makeDisplay(std::string id, Size size,
                                        std::optional<Point> visiblePosition,
                                        std::optional<Size> visibleSize) {
  Display d;
  d.id = id;
  d.name = "Display " + id;
  d.size = size;
  d.visiblePosition = visiblePosition;
  d.visibleSize = visibleSize;
  return d;
}

void FakeDisplayService::simulateScreensChanged() {
  dispatch(DisplayEvent::screensChanged);
}

Future<Display> FakeDisplayService::getPrimaryDisplay() {
  // The lambda reads `primary` when the call is made, so a held reply still carries the value as
  // it was then.
  return record<Display>("getPrimaryDisplay", [this] { return primary; });
}

Future<std::vector<Display>> FakeDisplayService::getAllDisplays() {
  return record<std::vector<Display>>("getAllDisplays", [this] { return displays; });
}

Future<Point> FakeDisplayService::getCursorScreenPoint() {
  return record<Point>("getCursorScreenPoint", [this] { return cursor; });
}

}  // namespace engine::test

#pragma once

#include <QObject>

#include "engine/platform/display_service.h"

class QScreen;

namespace engine {

// Displays as Qt's screens report them, in logical pixels: the size is the screen's geometry,
// the visible area its available geometry (without panels that reserve space). Tells its
// listeners `screensChanged` when a screen comes or goes, the primary screen changes, or a
// screen's geometry or available geometry changes (a new mode set with xrandr, a panel that
// reserves space).
class QtDisplayService : public QObject, public DisplayService {
  Q_OBJECT
 public:
  QtDisplayService();

  Future<Display> getPrimaryDisplay() override;
  Future<std::vector<Display>> getAllDisplays() override;
  Future<Point> getCursorScreenPoint() override;

 private:
  void watch(QScreen* screen);
};

}  // namespace engine

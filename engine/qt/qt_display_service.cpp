/*
 * Turns Qt's screens into Display values and tells listeners when they change. The constructor
 * connects the application's screen-added, screen-removed and primary-changed signals, and watch()
 * connects one screen's geometry signals; screens present at construction are watched at once,
 * later ones as they are added. Every such signal dispatches screensChanged. Queries read Qt's
 * screens at call time and return futures already settled.
 */
#include "engine/qt/qt_display_service.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace engine {
namespace {

// A screen with an empty model name is named by its id; the size is the full geometry, while the
// visible position and size come from the available geometry.
Display displayOf(const QScreen& screen) {
  const QRect area = screen.availableGeometry();
  Display d;
  d.id = screen.name().toStdString();
  d.name = screen.model().isEmpty() ? d.id : screen.model().toStdString();
  d.size = {static_cast<double>(screen.geometry().width()),
            static_cast<double>(screen.geometry().height())};
  d.visiblePosition = Point{static_cast<double>(area.x()), static_cast<double>(area.y())};
  d.visibleSize = Size{static_cast<double>(area.width()), static_cast<double>(area.height())};
  d.scaleFactor = screen.devicePixelRatio();
  return d;
}

}  // namespace

QtDisplayService::QtDisplayService() {
  auto changed = [this] { dispatch(DisplayEvent::screensChanged); };
  // The new screen is watched before listeners hear of it.
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, changed](QScreen* screen) {
    watch(screen);
    changed();
  });
  // A screen that goes takes its own connections with it.
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, changed);
  connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, changed);
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
}

void QtDisplayService::watch(QScreen* screen) {
  auto changed = [this] { dispatch(DisplayEvent::screensChanged); };
  connect(screen, &QScreen::geometryChanged, this, changed);
  connect(screen, &QScreen::availableGeometryChanged, this, changed);
}

Future<Display> QtDisplayService::getPrimaryDisplay() {
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return Future<Display>::error(StateError("There is no display"));
  return Future<Display>::value(displayOf(*primary));
}

// The primary screen comes first, then the rest in Qt's order with the primary skipped; with no
// primary screen, all screens keep Qt's order.
Future<std::vector<Display>> QtDisplayService::getAllDisplays() {
  std::vector<Display> displays;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) displays.push_back(displayOf(*primary));
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) displays.push_back(displayOf(*screen));
  }
  return Future<std::vector<Display>>::value(std::move(displays));
}

Future<Point> QtDisplayService::getCursorScreenPoint() {
  const QPoint p = QCursor::pos();
  return Future<Point>::value({static_cast<double>(p.x()), static_cast<double>(p.y())});
}

}  // namespace engine

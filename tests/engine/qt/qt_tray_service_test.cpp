#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include "engine/core/asset_bundle.h"
#include "engine/core/debug_log.h"
#include "engine/qt/qt_tray_service.h"
#include "engine/testing/fake_runtime.h"

using namespace engine;

namespace {

// The offscreen platform has no tray, like a desktop whose panel has not started yet.
TEST(QtTrayServiceTest, WithoutATrayTheIconIsStillShownSoALaterTrayTakesItUp) {
  test::FakeRuntime rt;
  QTemporaryDir assets;
  ASSERT_TRUE(QDir(assets.path()).mkpath("assets/icon"));
  QImage image(18, 18, QImage::Format_ARGB32);
  image.fill(Qt::darkGreen);
  ASSERT_TRUE(image.save(assets.path() + "/assets/icon/tray.png"));
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());

  DebugLogCapture log;
  QtTrayService tray(AssetBundle(assets.path().toStdString()));
  EXPECT_FALSE(tray.setIcon("assets/icon/tray.png").isFailed());
  EXPECT_FALSE(tray.setToolTip("Desktop Tuvo").isFailed());

  auto* icon = tray.findChild<QSystemTrayIcon*>();
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->isVisible());
  EXPECT_FALSE(icon->icon().isNull());
  EXPECT_EQ(icon->toolTip(), "Desktop Tuvo");
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{
                "QtTrayService: no system tray on this desktop; the tray icon shows once "
                "one appears"});
  // Meanwhile the user cannot reach it, and the application must know.
  const Future<bool> shown = tray.isIconShown();
  ASSERT_TRUE(shown.isCompleted() && !shown.isFailed());
  EXPECT_FALSE(shown.state()->slot().get());
}

TEST(QtTrayServiceTest, TheMenuOpensNextToTheIconAndStaysOnTheScreen) {
  const QRect screen(0, 0, 1280, 800);
  const QSize menu(150, 200);
  struct Case {
    const char* where;
    QRect icon;
    QPoint expected;
  };
  for (const Case& c : {
           // Below the icon, left-aligned with it.
           Case{"tray at the top left", QRect(10, 0, 22, 22), QPoint(10, 22)},
           // Right-aligned with the icon: left-aligned it would run off the right edge.
           Case{"tray at the top right", QRect(1250, 1, 22, 22), QPoint(1122, 23)},
           // Above the icon: below it there is no room.
           Case{"tray at the bottom left", QRect(0, 778, 22, 22), QPoint(0, 578)},
           Case{"tray at the bottom right", QRect(1258, 778, 22, 22), QPoint(1130, 578)},
       }) {
    SCOPED_TRACE(c.where);
    const QPoint at = trayMenuPosition(c.icon, menu, screen);
    EXPECT_EQ(at, c.expected);
    EXPECT_TRUE(screen.contains(QRect(at, menu)));
    EXPECT_FALSE(QRect(at, menu).intersects(c.icon)) << "the menu leaves the icon visible";
  }
}

}  // namespace

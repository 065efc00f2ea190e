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
  const std::string previousRoot = AssetBundle::root().directory();
  AssetBundle::setRootDirectory(assets.path().toStdString());
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());

  DebugLogCapture log;
  QtTrayService tray;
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
  AssetBundle::setRootDirectory(previousRoot);
}

}  // namespace

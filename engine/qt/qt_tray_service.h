#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>

#include "engine/core/asset_bundle.h"
#include "engine/platform/tray_service.h"

class QMenu;
class QSystemTrayIcon;

namespace engine {

// Where a menu of `menuSize` opens next to a tray icon at `icon` on a screen with `screen`'s
// geometry: below the icon when it fits there, else above it; left-aligned with the icon unless
// that runs off the screen's right edge, then right-aligned with it.
QPoint trayMenuPosition(const QRect& icon, const QSize& menuSize, const QRect& screen);

// The tray icon as a QSystemTrayIcon (a StatusNotifierItem when a D-Bus tray host runs, else an
// XEmbed icon) with a QMenu. The host creates it after the QApplication and registers it under
// kTrayServiceName. Icons are read from `assets`.
//
// Qt reports a click on the icon, not a press and a release; the service reports a click as the
// press followed by the release.
//
// The menu is also the tray icon's context menu: a StatusNotifier host gets it over D-Bus and
// shows it at the icon itself (the application never learns where the icon is there), and Qt
// opens it at the pointer on a right press on an XEmbed icon. `popUpContextMenu` opens it, or
// moves it, next to an XEmbed icon and, where the icon's place is unknown, opens it at the
// pointer, which is on the icon right after the click that asked for the menu.
class QtTrayService : public QObject, public TrayService {
  Q_OBJECT
 public:
  explicit QtTrayService(AssetBundle assets);
  ~QtTrayService() override;

  Future<void> setIcon(const std::string& assetPath) override;
  Future<void> setToolTip(const std::string& toolTip) override;
  Future<void> setContextMenu(const std::vector<MenuItem>& items) override;
  Future<void> popUpContextMenu() override;
  Future<void> destroy() override;
  Future<bool> isIconShown() override;

 private:
  // Whether a tray host is there now; says once in the log when there is none.
  bool trayAvailable();

  AssetBundle _assets;
  // The menu outlives the icon: a StatusNotifier icon keeps pointing at the menu it exports.
  std::unique_ptr<QMenu> _menu;
  std::unique_ptr<QSystemTrayIcon> _icon;
  bool _reportedMissingTray = false;
  bool _destroyed = false;
};

}  // namespace engine

#pragma once

#include <QObject>
#include <memory>

#include "engine/platform/tray_service.h"

class QMenu;
class QSystemTrayIcon;

namespace engine {

// The tray icon as a QSystemTrayIcon (a StatusNotifierItem when a D-Bus tray host runs, else an
// XEmbed icon) with a QMenu. The host creates it after the QApplication and registers it under
// kTrayServiceName.
//
// Qt reports a click on the icon, not a press and a release; the service reports a click as the
// press followed by the release. The menu is not handed to the tray as its context menu, so the
// application decides when it pops up.
class QtTrayService : public QObject, public TrayService {
  Q_OBJECT
 public:
  QtTrayService();
  ~QtTrayService() override;

  Future<void> setIcon(const std::string& assetPath) override;
  Future<void> setToolTip(const std::string& toolTip) override;
  Future<void> setContextMenu(const std::vector<MenuItem>& items) override;
  Future<void> popUpContextMenu() override;
  Future<void> destroy() override;

 private:
  // Whether a tray host is there now; says once in the log when there is none.
  bool trayAvailable();

  std::unique_ptr<QSystemTrayIcon> _icon;
  std::unique_ptr<QMenu> _menu;
  bool _reportedMissingTray = false;
  bool _destroyed = false;
};

}  // namespace engine
